#pragma once
// The whole book, or some of its chapters, as one text file in the encoding the author chooses. Each
// chapter is its name on a line of its own, a blank line, then its text; a blank line separates the
// chapters; every line ends with CR LF. A character the encoding cannot hold, bytes that are no stored
// character and a text the store could not read are never written as something else or left out:
// the export then holds no bytes and says which chapters hold what.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/writing/count_rules.hpp"

namespace core {

enum class ExportEncoding { Gbk, Gb18030, Utf8Bom };

// A chapter as the store holds it: stored bytes (GB18030). `damaged`: the store could not read its text.
struct ExportChapter {
    std::string_view name, text;
    bool damaged = false;
};
// A chapter already in Unicode, from elsewhere than the store (and tests of what GBK lacks).
struct UnicodeChapter {
    std::u32string_view name, text;
};

struct ExportProblem {
    enum class Kind {
        Unmappable,   // a character the encoding cannot hold
        Undecodable,  // bytes that begin no stored character
        Damaged,      // the store could not read the text
    };
    Kind kind = Kind::Unmappable;
    std::size_t chapter = 0;  // place in the export, from 0
    std::string name{};       // stored text, as the chapter list shows it
    bool inName = false;      // in the chapter's name rather than its text
    char32_t character = 0;   // Unmappable: the first such character
    std::size_t offset = 0;   // Undecodable: where the bytes begin, in the name or the text
    std::string bytes{};      // Undecodable: the bytes there (the lead byte and what follows it)
};

struct BookExport {
    std::string bytes;  // the file; empty whenever there is a problem
    std::size_t chapters = 0;
    // Of the chapters' texts, by the author's count rule.
    std::size_t characters = 0;
    std::vector<ExportProblem> problems;  // at most one per chapter, in order
    [[nodiscard]] bool ok() const { return problems.empty(); }
};

// Names lose their leading spaces, as the chapter list shows them. A text keeps its bytes; a lone CR or
// LF becomes CR LF, and a last line without its line end gets one.
[[nodiscard]] BookExport exportBook(std::span<const ExportChapter> chapters, ExportEncoding encoding, CountRule rule);
[[nodiscard]] BookExport exportBook(std::span<const UnicodeChapter> chapters, ExportEncoding encoding, CountRule rule);

// What the author reads when the export holds problems (GBK): the chapters (ten at most, then how many
// more) with what is wrong in each, and what to do: another encoding for characters it cannot hold,
// a look at the chapter for bytes or a text that cannot be read.
[[nodiscard]] std::string problemReport(const BookExport& result, ExportEncoding encoding);

// The file name the save dialog proposes (GBK): the first chapter's name as a safe file name, or 全书.txt.
[[nodiscard]] std::string exportFileName(std::string_view firstChapterName);

// The encoding's name as the dialog shows it (GBK).
[[nodiscard]] std::string encodingName(ExportEncoding encoding);

}  // namespace core
