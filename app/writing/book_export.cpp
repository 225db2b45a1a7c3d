/*
 * Turns a list of chapters into the bytes of one export file, or into a list of problems. Each
 * exportBook overload trims names, decodes stored chapters where needed and counts characters by
 * the author's rule. It then passes each name and text to a Builder, which encodes them into the
 * chosen charset with CR LF separators and records at most one problem per chapter. Every chapter
 * is tried even after a failure, so the report can name them all, and finish then empties the
 * bytes. problemReport turns the problems into the GBK message, and exportFileName proposes the
 * file name.
 */
#include "app/writing/book_export.hpp"

#include <cstdio>

#include "app/writing/writing_logic.hpp"
#include "app/writing/count_rules.hpp"
#include "runtime/charsets.hpp"
#include "runtime/text.hpp"

namespace core {

namespace {

// This many problems are listed chapter by chapter in the report; the rest are only counted.
constexpr std::size_t kReportedChapters = 10;

// UTF-8 with BOM encodes as plain UTF-8, because the Builder puts the BOM in front itself. A value
// outside the switch falls through to GBK.
rt::Charset charsetOf(ExportEncoding e) {
    switch (e) {
        case ExportEncoding::Gb18030: return rt::Charset::Gb18030;
        case ExportEncoding::Utf8Bom: return rt::Charset::Utf8;
        case ExportEncoding::Gbk: break;
    }
    return rt::Charset::Gbk;
}

// True when a CR or LF is not part of a CR LF pair. For example, "a\r\nb" gives false, while
// "a\nb" and a trailing "a\r" give true.
bool hasLoneLineEnd(std::u32string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\n') return true;  // a CR LF is stepped over whole below
        if (text[i] == U'\r') {
            if (i + 1 >= text.size() || text[i + 1] != U'\n') return true;
            ++i;
        }
    }
    return false;
}

// Each lone CR, lone LF and CR LF becomes exactly one CR LF, so "a\rb\nc\r\n" gives
// "a\r\nb\r\nc\r\n". The reserve allows one added CR per 16 characters.
void normaliseLineEnds(std::u32string_view text, std::u32string& out) {
    out.clear();
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'\r' || c == U'\n') {
            out += U"\r\n";
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
        } else {
            out.push_back(c);
        }
    }
}

// Drops ASCII spaces and ideographic spaces (U+3000), from the front only.
std::u32string_view trimLeadingSpaces(std::u32string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == U' ' || s[i] == U'\u3000')) ++i;
    return s.substr(i);
}

// Stored text for the report; only what is no character at all (a surrogate) shows as U+FFFD.
std::string shownName(std::u32string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Encoding one character at a time lets a bad one be replaced without losing the rest of
        // the name.
        if (rt::encodeText(rt::Charset::Stored, name.substr(i, 1), out) != rt::kAllConverted) {
            (void)rt::encodeText(rt::Charset::Stored, U"\uFFFD", out);
        }
    }
    return out;
}

class Builder {
public:
    // `size`: the bytes of the chapters as given, so the file grows in one step.
    Builder(ExportEncoding encoding, std::size_t size) : charset_(charsetOf(encoding)) {
        // A two-byte character takes three in UTF-8, and CR LF pairs are added around every chapter.
        result_.bytes.reserve((encoding == ExportEncoding::Utf8Bom ? size + size / 2 : size) + 64);
        if (encoding == ExportEncoding::Utf8Bom) result_.bytes = "\xEF\xBB\xBF";
    }

    // One chapter in Unicode; false, with the problem noted, when a character cannot be encoded.
    bool add(const std::string& shown, std::u32string_view name, std::u32string_view text) {
        // The chapter's place is taken before anything can fail, so a failed chapter still counts
        // and the next one gets the following index.
        const std::size_t index = result_.chapters++;
        std::string& out = result_.bytes;
        // Chapters after the first begin with CR LF. Since each nonempty text ends with a line
        // end, this leaves one blank line between chapters.
        if (index > 0) out += "\r\n";
        if (!encode(index, shown, name, true)) return false;
        // Ends the name's line and adds the blank line before the text.
        out += "\r\n\r\n";
        // A text already in CR LF is encoded straight from the view it came in. Only other texts
        // are copied into the buffer, which is reused across chapters.
        if (hasLoneLineEnd(text)) {
            normaliseLineEnds(text, normalised_);
            text = normalised_;
        }
        if (!encode(index, shown, text, false)) return false;
        // After the check above, a text can end in LF only as part of CR LF, so this test is
        // enough to add a missing line end. An empty text adds none.
        if (!text.empty() && text.back() != U'\n') out += "\r\n";
        return true;
    }

    void problem(ExportProblem p) {
        // Chapters skipped before add (damaged or undecodable) raise the count here, so next()
        // still moves past them.
        if (p.chapter + 1 > result_.chapters) result_.chapters = p.chapter + 1;
        result_.problems.push_back(std::move(p));
    }

    void count(std::size_t characters) { result_.characters += characters; }
    [[nodiscard]] std::size_t next() const { return result_.chapters; }

    BookExport finish() {
        // Any problem empties the bytes, so the caller gets a whole file or none.
        if (!result_.ok()) result_.bytes.clear();
        return std::move(result_);
    }

private:
    bool encode(std::size_t index, const std::string& shown, std::u32string_view text, bool inName) {
        // encodeText appends what it converts and returns the position of the first character it
        // cannot convert, or kAllConverted. Bytes left behind by a failed chapter are dropped at
        // finish.
        const std::size_t bad = rt::encodeText(charset_, text, result_.bytes);
        if (bad == rt::kAllConverted) return true;
        problem({.kind = ExportProblem::Kind::Unmappable, .chapter = index, .name = shown, .inName = inName,
                 .character = text[bad]});
        return false;
    }

    rt::Charset charset_;
    BookExport result_;
    std::u32string normalised_;
};

// Bytes become two-digit uppercase hex separated by spaces: 0x81 0x30 gives "81 30".
std::string hex(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        char buf[4];
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", b);
        out += buf;
    }
    return out;
}

// Always at least four hex digits, for example U+3000 or U+1F600.
std::string codePoint(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

}  // namespace

BookExport exportBook(std::span<const ExportChapter> chapters, ExportEncoding encoding, CountRule rule) {
    std::size_t size = 0;
    // The 8 bytes per chapter allow for the CR LF pairs around it.
    for (const ExportChapter& c : chapters) size += c.name.size() + c.text.size() + 8;
    Builder book(encoding, size);
    std::u32string name, text;
    for (const ExportChapter& c : chapters) {
        // The trimmed copy's length marks where the trimmed part starts, so trimmed stays a view
        // into the chapter's own name.
        const std::string_view trimmed = c.name.substr(c.name.size() - rt::trimLeadingSpaces(c.name).size());
        const std::string shown(trimmed);
        // The index is taken before any problem is recorded, so skipped chapters keep their place
        // in the numbering.
        const std::size_t index = book.next();
        if (c.damaged) {
            book.problem({.kind = ExportProblem::Kind::Damaged, .chapter = index, .name = shown});
            continue;
        }
        name.clear();
        text.clear();
        // The text is decoded only when the name decoded, so a chapter reports at most one
        // problem.
        std::size_t bad = rt::decodeStored(trimmed, name);
        const bool badName = bad != rt::kAllConverted;
        if (!badName) bad = rt::decodeStored(c.text, text);
        if (bad != rt::kAllConverted) {
            const std::string_view where = badName ? trimmed : c.text;
            book.problem({.kind = ExportProblem::Kind::Undecodable, .chapter = index, .name = shown, .inName = badName,
                          .offset = bad, .bytes = std::string(where.substr(bad, 2))});
            continue;
        }
        // Counted before encoding, so a chapter that cannot be encoded still adds to characters.
        book.count(countScalars(rule, text));
        (void)book.add(shown, name, text);
    }
    return book.finish();
}

BookExport exportBook(std::span<const UnicodeChapter> chapters, ExportEncoding encoding, CountRule rule) {
    std::size_t size = 0;
    // An encoded character may take two bytes or more, hence twice the characters.
    for (const UnicodeChapter& c : chapters) size += 2 * (c.name.size() + c.text.size()) + 8;
    Builder book(encoding, size);
    for (const UnicodeChapter& c : chapters) {
        const std::u32string_view trimmed = trimLeadingSpaces(c.name);
        book.count(countScalars(rule, c.text));
        (void)book.add(shownName(trimmed), trimmed, c.text);
    }
    return book.finish();
}

std::string encodingName(ExportEncoding encoding) {
    switch (encoding) {
        case ExportEncoding::Gb18030: return "GB18030";
        case ExportEncoding::Utf8Bom: return "UTF-8";
        case ExportEncoding::Gbk: break;
    }
    return "GBK";
}

std::string problemReport(const BookExport& result, ExportEncoding encoding) {
    // An export without problems has no report.
    if (result.ok()) return {};
    using K = ExportProblem::Kind;
    std::string out = rt::gbk(u8"没有导出，什么也没有写入：下面这些章节导出后会丢字。\r\n\r\n");
    // The flags are set for every problem, even those past the tenth, so the advice also covers
    // chapters left out of the list.
    bool unmappable = false, unreadable = false;
    for (std::size_t i = 0; i < result.problems.size(); ++i) {
        const ExportProblem& p = result.problems[i];
        (p.kind == K::Unmappable ? unmappable : unreadable) = true;
        if (i >= kReportedChapters) continue;
        out += "    ";
        out += p.name.empty() ? rt::gbk(u8"（没有名称的章节）") : p.name;
        out += rt::gbk(u8"：");
        const std::string part = rt::gbk(p.inName ? u8"章节名" : u8"正文");
        switch (p.kind) {
            case K::Unmappable:
                out += part + rt::gbk(u8"里有 ") + encodingName(encoding) + rt::gbk(u8" 编码存不下的字符，第一个是 ") +
                       codePoint(p.character);
                break;
            case K::Undecodable:
                // The offset counts from 0, but the author reads it counted from 1.
                out += part + rt::gbk(u8"第 ") + rt::numberText(static_cast<long long>(p.offset + 1)) +
                       rt::gbk(u8" 个字节起有认不出的字节（") + hex(p.bytes) + rt::gbk(u8"）");
                break;
            case K::Damaged: out += rt::gbk(u8"正文在章节数据库里已损坏，读不出来"); break;
        }
        out += "\r\n";
    }
    if (result.problems.size() > kReportedChapters) {
        out += rt::gbk(u8"    ……另有 ") + rt::numberText(static_cast<long long>(result.problems.size() - kReportedChapters)) +
               rt::gbk(u8" 章\r\n");
    }
    // Under GBK the advice is to choose GB18030 or UTF-8. Under those two encodings, an unmappable
    // character is one no encoding can hold, and the report says so.
    if (unmappable && encoding == ExportEncoding::Gbk) {
        out += rt::gbk(u8"\r\n请改选 GB18030 或 UTF-8 编码再导出：这两种编码存得下所有的字符。");
    } else if (unmappable) {
        out += rt::gbk(u8"\r\n这些字符不是有效的 Unicode 字符，任何编码都存不下。");
    }
    if (unreadable) {
        out += rt::gbk(u8"\r\n认不出或读不出的内容可能来自损坏的文件或别的程序。请先在码字窗口里打开这些章节查看、改好，"
                       u8"或者改选“选中的章节”，不选它们再导出。");
    }
    return out;
}

std::string exportFileName(std::string_view firstChapterName) {
    const std::string name = rt::trimLeadingSpaces(firstChapterName);
    // A first name that is empty, or only spaces, gives the default whole-book name.
    if (name.empty()) return rt::gbk(u8"全书.txt");
    return chapterFileName(name);
}

}  // namespace core
