// The whole book as one text file, byte for byte in each encoding, and the refusals. Built natively and
// for Windows (run under Wine), so both builds are held to the same bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/writing/writing_logic.hpp"
#include "app/writing/book_export.hpp"
#include "runtime/charsets.hpp"
#include "runtime/text.hpp"

namespace {

using core::ExportChapter;
using core::ExportEncoding;
using core::ExportProblem;
using core::UnicodeChapter;
using core::CountRule;
using rt::gbk;

// Copies the bytes of a UTF-8 literal into a std::string unchanged, so they can be compared with
// the exported bytes.
std::string utf8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

// One chapter as the store holds it: name and text in stored bytes, and a flag for text the
// database could not read back.
struct Stored {
    std::string name, text;
    bool damaged = false;
};

// Keeps the chapters in order and passes the count rule through; NonBlank is the default, as most
// tests leave the rule alone.
core::BookExport exportStored(const std::vector<Stored>& book, ExportEncoding e, CountRule rule = CountRule::NonBlank) {
    std::vector<ExportChapter> chapters;
    for (const Stored& s : book) chapters.push_back({s.name, s.text, s.damaged});
    return core::exportBook(chapters, e, rule);
}

// Three chapters: one holding ① and a kana with CR LF inside, one named in Latin letters, one empty.
const std::vector<Stored>& threeChapters() {
    // Static, so the returned reference stays valid after the function returns and the book is
    // built only once.
    static const std::vector<Stored> book = {
        {gbk(u8"第一章 起"), gbk(u8"    ①号あ\r\n    中")},
        {"Chapter 2: Latin", "abc"},
        {gbk(u8"空"), ""},
    };
    return book;
}

// Each chapter is written as its name line, a blank line, then its text lines, each ended by CR
// LF, with one CR LF between chapters. An empty text adds no line, so the last chapter ends with
// just "空\r\n\r\n".
TEST(BookExport, GbkIsTheStoredBytesWithNamesBlankLinesAndCrLf) {
    const auto r = exportStored(threeChapters(), ExportEncoding::Gbk);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.bytes, gbk(u8"第一章 起\r\n\r\n    ①号あ\r\n    中\r\n"
                           u8"\r\n"
                           u8"Chapter 2: Latin\r\n\r\nabc\r\n"
                           u8"\r\n"
                           u8"空\r\n\r\n"));
    // The bytes themselves: 第一章 起, ① A2D9, 号, あ A4A2.
    EXPECT_EQ(r.bytes.substr(0, 9), "\xB5\xDA\xD2\xBB\xD5\xC2\x20\xC6\xF0");
    // Offset 17 is the name (6 + 1 + 2 = 9 bytes), two CR LF (13), then four spaces (17); the six
    // bytes after that are ①, 号 and あ.
    EXPECT_EQ(r.bytes.substr(17, 6), "\xA2\xD9\xBA\xC5\xA4\xA2");
    EXPECT_EQ(r.chapters, 3u);
    // Names are not counted. The first text gives ①, 号, あ and 中 (4), "abc" gives 3 and the empty
    // text 0.
    EXPECT_EQ(r.characters, 4u + 3u + 0u) << "spaces and CR LF do not count";
}

TEST(BookExport, Gb18030KeepsTheBytesOfGbkCharacters) {
    const auto r = exportStored(threeChapters(), ExportEncoding::Gb18030);
    ASSERT_TRUE(r.ok());
    // Every character here is in GBK, so GB18030 must give exactly the same bytes.
    EXPECT_EQ(r.bytes, exportStored(threeChapters(), ExportEncoding::Gbk).bytes);
}

TEST(BookExport, Utf8BeginsWithItsByteOrderMark) {
    const auto r = exportStored(threeChapters(), ExportEncoding::Utf8Bom);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.bytes, "\xEF\xBB\xBF" + utf8(u8"第一章 起\r\n\r\n    ①号あ\r\n    中\r\n"
                                             u8"\r\n"
                                             u8"Chapter 2: Latin\r\n\r\nabc\r\n"
                                             u8"\r\n"
                                             u8"空\r\n\r\n"));
    // The three mark bytes come first, then the first three bytes of 第.
    EXPECT_EQ(r.bytes.substr(0, 6), "\xEF\xBB\xBF\xE7\xAC\xAC");
    // The count is the same 7 as in GBK, so it does not depend on the encoding written.
    EXPECT_EQ(r.characters, 7u);
}

TEST(BookExport, NothingToExportIsAnEmptyFileOrTheMarkAlone) {
    EXPECT_EQ(exportStored({}, ExportEncoding::Gbk).bytes, "");
    EXPECT_EQ(exportStored({}, ExportEncoding::Gb18030).bytes, "");
    // The byte order mark is written even when there is no chapter at all.
    EXPECT_EQ(exportStored({}, ExportEncoding::Utf8Bom).bytes, "\xEF\xBB\xBF");
    EXPECT_EQ(exportStored({}, ExportEncoding::Gbk).chapters, 0u);
}

TEST(BookExport, TheEuroSignOfCodePage936IsWrittenAsEachEncodingHasIt) {
    // A single stored byte 0x80 comes out as one byte in GBK, two in GB18030 and three in UTF-8.
    const std::vector<Stored> book = {{"E", "\x80"}};
    EXPECT_EQ(exportStored(book, ExportEncoding::Gbk).bytes, "E\r\n\r\n\x80\r\n");
    EXPECT_EQ(exportStored(book, ExportEncoding::Gb18030).bytes, "E\r\n\r\n\xA2\xE3\r\n");
    EXPECT_EQ(exportStored(book, ExportEncoding::Utf8Bom).bytes, "\xEF\xBB\xBF" "E\r\n\r\n\xE2\x82\xAC\r\n");
}

TEST(BookExport, LoneLineEndsBecomeCrLfAndEveryTextEndsItsLastLine) {
    struct Case {
        std::string text, written;
    };
    // A lone CR or a lone LF becomes CR LF, and a text without a final break gets one. In
    // "a\r\r\nb" the CR and the CR LF are two line ends, and in "a\n\rb" LF then CR are also two,
    // never one pair.
    const Case cases[] = {
        {"a\nb", "a\r\nb\r\n"},
        {"a\rb", "a\r\nb\r\n"},
        {"a\r\n", "a\r\n"},
        {"a\r", "a\r\n"},
        {"a\n\n", "a\r\n\r\n"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"a\r\r\nb", "a\r\n\r\nb\r\n"},
        {"a\n\rb", "a\r\n\r\nb\r\n"},
    };
    for (const auto& c : cases) {
        // "N\r\n\r\n" is the name line and the blank line after it; both encodings must handle
        // line ends the same way.
        EXPECT_EQ(exportStored({{"N", c.text}}, ExportEncoding::Gbk).bytes, "N\r\n\r\n" + c.written) << c.text;
        EXPECT_EQ(exportStored({{"N", c.text}}, ExportEncoding::Utf8Bom).bytes, "\xEF\xBB\xBF" "N\r\n\r\n" + c.written);
    }
}

TEST(BookExport, NamesLoseTheirLeadingSpacesAsTheListShowsThem) {
    // Leading ASCII and full-width spaces are dropped from the name, but the trailing space is
    // kept.
    const auto r = exportStored({{gbk(u8" 　 第二章 "), "x"}}, ExportEncoding::Gbk);
    EXPECT_EQ(r.bytes, gbk(u8"第二章 \r\n\r\nx\r\n"));
}

TEST(BookExport, TheGbkExportOfAnyStoredTextIsItsBytesAsTheyAre) {
    // A literal re-statement: name line, blank line, the text, a blank line between chapters.
    std::mt19937 rng(20140105);
    for (int round = 0; round < 50; ++round) {
        // Between one and six chapters.
        std::vector<Stored> book(1 + rng() % 6);
        std::string expected;
        for (std::size_t i = 0; i < book.size(); ++i) {
            auto piece = [&](std::size_t n) {
                std::string s;
                for (std::size_t k = 0; k < n; ++k) {
                    const unsigned r = rng() % 10;
                    if (r < 6) {
                        // A lead byte from 0x81 to 0xFE (0x81 + 125).
                        s += static_cast<char>(0x81 + rng() % 126);
                        const unsigned t = 0x40 + rng() % 190;
                        // t runs from 0x40 to 0xFD; values from 0x7F up are moved up by one, so
                        // 0x7F is skipped and 0xFE is reached. Every pair is therefore a
                        // well-formed two-byte character.
                        s += static_cast<char>(t < 0x7F ? t : t + 1);
                    } else if (r < 8) {
                        s += static_cast<char>('A' + rng() % 26);
                    } else if (r < 9) {
                        // Only CR LF pairs are used as breaks, so the export has no line ends to
                        // rewrite.
                        s += "\r\n";
                    } else {
                        s += ' ';
                    }
                }
                return s;
            };
            // The "N" prefix means a name never starts with a space, so the trimming of leading
            // spaces cannot change it.
            book[i].name = "N" + piece(rng() % 8);
            // The trailing "z" means the text never ends in CR LF, so the export always appends
            // exactly one.
            book[i].text = piece(rng() % 200) + "z";
            // The blank separator goes only between chapters, never before the first.
            if (i > 0) expected += "\r\n";
            expected += book[i].name + "\r\n\r\n" + book[i].text + "\r\n";
        }
        const auto r = exportStored(book, ExportEncoding::Gbk);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.bytes, expected);
        // For every rule, the summary equals the sum of countStored over the texts alone; names
        // add nothing.
        for (CountRule rule : core::kCountRules) {
            std::size_t count = 0;
            for (const Stored& s : book) count += core::countStored(rule, s.text);
            EXPECT_EQ(exportStored(book, ExportEncoding::Gbk, rule).characters, count) << int(rule);
        }
    }
}

TEST(BookExport, TheSummaryCountsByTheRuleChosen) {
    // 他说：Don't panic😀 and 3.14 元, as the store holds them (the emoji in four bytes).
    const std::vector<Stored> book = {{"A", rt::utf16ToStored(u"他说：Don't panic😀")}, {"B", rt::utf16ToStored(u"3.14 元\r\n")}};
    const struct {
        CountRule rule;
        std::size_t characters;
    } cases[] = {{CountRule::NonBlank, 14 + 5}, {CountRule::ChineseOnly, 2 + 1}, {CountRule::WordsAsOne, 6 + 2}};
    for (const auto& c : cases) {
        // GBK is left out because it cannot hold the emoji and would refuse the book.
        for (ExportEncoding e : {ExportEncoding::Gb18030, ExportEncoding::Utf8Bom}) {
            const auto r = exportStored(book, e, c.rule);
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(r.characters, c.characters) << int(c.rule);
            EXPECT_EQ(r.characters, core::countStored(c.rule, book[0].text) + core::countStored(c.rule, book[1].text));
        }
    }
}

TEST(BookExport, ACharacterGbkCannotHoldIsReportedPerChapterAndNothingIsWritten) {
    const std::u32string a = U"\u7532", b = U"\u4E59", c = U"\u4E19\U00020000";  // 甲 乙 丙𠀀
    // The first chapter is all in GBK. The second text holds two characters GBK lacks, and only
    // the first is reported. The third has one in its name.
    const std::vector<UnicodeChapter> book = {{a, U"\u4E00"}, {b, U"x\U00020000y\U00020001"}, {c, U"z"}};
    const auto r = core::exportBook(book, ExportEncoding::Gbk, CountRule::NonBlank);
    EXPECT_FALSE(r.ok());
    // One problem is enough for no byte to be written.
    EXPECT_EQ(r.bytes, "");
    ASSERT_EQ(r.problems.size(), 2u);
    EXPECT_EQ(r.problems[0].kind, ExportProblem::Kind::Unmappable);
    // Chapter numbers start at 0, so 1 is the second chapter.
    EXPECT_EQ(r.problems[0].chapter, 1u);
    // The reported name is in stored GBK bytes, not in UTF-32.
    EXPECT_EQ(r.problems[0].name, gbk(u8"乙"));
    EXPECT_FALSE(r.problems[0].inName);
    EXPECT_EQ(r.problems[0].character, U'\U00020000') << "the first such character";
    EXPECT_EQ(r.problems[1].chapter, 2u);
    EXPECT_EQ(r.problems[1].name, gbk(u8"丙𠀀")) << "the report names the chapter as the list shows it";
    EXPECT_TRUE(r.problems[1].inName);

    const std::string report = core::problemReport(r, ExportEncoding::Gbk);
    EXPECT_NE(report.find(gbk(u8"没有导出")), std::string::npos);
    EXPECT_NE(report.find(gbk(u8"乙：正文里有 GBK 编码存不下的字符，第一个是 U+20000")), std::string::npos) << rt::toUtf8(report);
    EXPECT_NE(report.find(gbk(u8"章节名里有")), std::string::npos);
    EXPECT_NE(report.find(gbk(u8"请改选 GB18030 或 UTF-8 编码再导出")), std::string::npos);
    // A chapter with no problem is not named in the report.
    EXPECT_EQ(report.find(gbk(u8"甲")), std::string::npos);
}

TEST(BookExport, Gb18030WritesWhatGbkLacksInFourBytesAndUtf8InItsOwn) {
    const std::vector<UnicodeChapter> book = {{U"\u4E59", U"x\U00020000y"}};
    const auto gb = core::exportBook(book, ExportEncoding::Gb18030, CountRule::NonBlank);
    ASSERT_TRUE(gb.ok());
    // U+20000 takes four bytes in GB18030; 乙 and the ASCII letters keep their usual bytes.
    EXPECT_EQ(gb.bytes, "\xD2\xD2\r\n\r\nx\x95\x32\x82\x36y\r\n");
    const auto u = core::exportBook(book, ExportEncoding::Utf8Bom, CountRule::NonBlank);
    ASSERT_TRUE(u.ok());
    EXPECT_EQ(u.bytes, "\xEF\xBB\xBF\xE4\xB9\x99\r\n\r\nx\xF0\xA0\x80\x80y\r\n");
    // x, the four-byte character and y make 3; the name is not counted.
    EXPECT_EQ(u.characters, 3u);
}

TEST(BookExport, AStoredFourByteCharacterGoesOutAsItselfAndGbkNamesIt) {
    // 한😀 as the store holds them since every typed character is kept, in a chapter named 𠮷.
    const std::string name = "\x95\x34\xB2\x35", text = "a\x83\x36\x84\x33\x94\x39\xFC\x36";
    const std::vector<Stored> book = {{name, text}};
    const auto gb = exportStored(book, ExportEncoding::Gb18030);
    ASSERT_TRUE(gb.ok());
    // GB18030 writes the stored bytes unchanged, adding only the line ends.
    EXPECT_EQ(gb.bytes, name + "\r\n\r\n" + text + "\r\n");
    const auto u = exportStored(book, ExportEncoding::Utf8Bom);
    ASSERT_TRUE(u.ok());
    EXPECT_EQ(u.bytes, "\xEF\xBB\xBF\xF0\xA0\xAE\xB7\r\n\r\na\xED\x95\x9C\xF0\x9F\x98\x80\r\n");
    // a, 한 and 😀 count once each, whatever their byte length.
    EXPECT_EQ(u.characters, 3u) << "one each";
    const auto g = exportStored(book, ExportEncoding::Gbk);
    // The text also holds characters GBK lacks, yet the chapter gives a single problem, and it is
    // the name's.
    ASSERT_EQ(g.problems.size(), 1u);
    EXPECT_EQ(g.problems[0].kind, ExportProblem::Kind::Unmappable);
    EXPECT_TRUE(g.problems[0].inName);
    EXPECT_EQ(g.problems[0].character, U'\U00020BB7');
    EXPECT_EQ(g.problems[0].name, name);
}

TEST(BookExport, BytesThatAreNoGbkAndDamagedTextsAreRefusedInEveryEncoding) {
    // The first chapter is sound; each of the other four gives one problem.
    const std::vector<Stored> book = {
        {gbk(u8"好"), gbk(u8"正常")},
        {gbk(u8"坏"), "ab\xFF" "cd"},
        {gbk(u8"断"), gbk(u8"半个") + "\xB0"},
        {"\x81\x20" "x", "fine"},
        {gbk(u8"损"), "", true},
    };
    // Bytes that cannot be decoded block the export in every encoding, since each one reads the
    // stored text first.
    for (auto e : {ExportEncoding::Gbk, ExportEncoding::Gb18030, ExportEncoding::Utf8Bom}) {
        const auto r = exportStored(book, e);
        EXPECT_EQ(r.bytes, "");
        ASSERT_EQ(r.problems.size(), 4u);
        using K = ExportProblem::Kind;
        EXPECT_EQ(r.problems[0].kind, K::Undecodable);
        EXPECT_EQ(r.problems[0].chapter, 1u);
        // Offsets start at 0, while the report counts from 1 ("第 3 个字节"). The byte after 0xFF is
        // shown with it, as "FF 63".
        EXPECT_EQ(r.problems[0].offset, 2u);
        EXPECT_EQ(r.problems[0].bytes, "\xFF" "c");
        // "半个" is four bytes, so the lone lead byte at offset 4 ends the text and is shown alone.
        EXPECT_EQ(r.problems[1].offset, 4u);
        EXPECT_EQ(r.problems[1].bytes, "\xB0");
        EXPECT_TRUE(r.problems[2].inName);
        // A lead byte 0x81 followed by a space is no GBK character, and the problem is in the
        // name.
        EXPECT_EQ(r.problems[2].bytes, "\x81\x20");
        EXPECT_EQ(r.problems[3].kind, K::Damaged);
        EXPECT_EQ(r.problems[3].chapter, 4u);
        // All five chapters are counted, even though nothing is written.
        EXPECT_EQ(r.chapters, 5u);
        const std::string report = core::problemReport(r, e);
        EXPECT_NE(report.find(gbk(u8"坏：正文第 3 个字节起有认不出的字节（FF 63）")), std::string::npos) << rt::toUtf8(report);
        EXPECT_NE(report.find(gbk(u8"断：正文第 5 个字节起有认不出的字节（B0）")), std::string::npos);
        EXPECT_NE(report.find(gbk(u8"章节名第 1 个字节起有认不出的字节（81 20）")), std::string::npos);
        EXPECT_NE(report.find(gbk(u8"损：正文在章节数据库里已损坏，读不出来")), std::string::npos);
        EXPECT_NE(report.find(gbk(u8"“选中的章节”")), std::string::npos);
        // Advice to switch encoding is given only for unmappable characters.
        EXPECT_EQ(report.find(gbk(u8"请改选")), std::string::npos) << "another encoding would not help";
    }
}

TEST(BookExport, TheReportNamesTenChaptersAndCountsTheRest) {
    std::vector<Stored> book;
    // Every chapter fails on its single 0xFF byte.
    for (int i = 0; i < 13; ++i) book.push_back({"c" + std::to_string(i), "\xFF"});
    // An empty name is shown in the report with a placeholder label.
    book[0].name = "";
    const std::string report = core::problemReport(exportStored(book, ExportEncoding::Gbk), ExportEncoding::Gbk);
    EXPECT_NE(report.find(gbk(u8"（没有名称的章节）：")), std::string::npos);
    // The placeholder and c1 to c9 make the ten chapters listed; c10 to c12 are only counted, as
    // "另有 3 章".
    EXPECT_NE(report.find("c9"), std::string::npos);
    EXPECT_EQ(report.find("c10"), std::string::npos);
    EXPECT_NE(report.find(gbk(u8"……另有 3 章")), std::string::npos);
    // A book without problems gives an empty report.
    EXPECT_EQ(core::problemReport(exportStored({{"a", "b"}}, ExportEncoding::Gbk), ExportEncoding::Gbk), "");
}

TEST(BookExport, TheProposedFileIsTheFirstChaptersNameMadeSafeOrTheWholeBook) {
    EXPECT_EQ(core::exportFileName(gbk(u8"第一章 起")), gbk(u8"第一章 起.txt"));
    // Leading spaces are dropped, and * and ? become their full-width forms.
    EXPECT_EQ(core::exportFileName(gbk(u8"  问：何*来?")), gbk(u8"问：何＊来？.txt"));
    EXPECT_EQ(core::exportFileName("a/b\\c"), gbk(u8"a／b＼c.txt"));
    // A reserved device name gets a full-width underscore in front of it.
    EXPECT_EQ(core::exportFileName("CON"), gbk(u8"＿CON.txt"));
    EXPECT_EQ(core::exportFileName(""), gbk(u8"全书.txt"));
    // An empty or all-blank first name falls back to the whole-book file name.
    EXPECT_EQ(core::exportFileName(gbk(u8" 　 ")), gbk(u8"全书.txt"));
}

}  // namespace
