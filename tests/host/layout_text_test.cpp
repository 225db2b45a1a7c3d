/*
 * These tests exercise layoutText, which rewrites prose according to LayoutRules. It turns
 * half-width marks beside Chinese into full-width ones, pairs quotes within a line, evens out
 * ellipses and dashes, and sets indents, blank lines and trailing blanks. Table cases go through
 * checkAll, which also requires a second pass to change nothing. A corpus of chapters is then run
 * under every rule combination, checking that only blanks and layout marks ever change and that
 * listed Latin fragments survive intact. The utf8 and words helpers turn results into printable or
 * comparable text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/writing/layout_text.hpp"

using namespace core;

namespace {

// Encodes UTF-16 as UTF-8 only so that failures print readably. CR and LF are written as visible
// escapes so that line-end differences show. A valid surrogate pair is joined first. For example,
// D840 DC00 gives 0x10000 + (0x40 << 10) = 0x20000, written as F0 A0 80 80. A lone surrogate is
// not joined and falls through to the three-byte branch.
std::string utf8(std::u16string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // The bound check comes before s[i + 1] is read, and ++i inside the join consumes the low
        // unit so it is not encoded a second time.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c == u'\r') out += "\\r";
        else if (c == u'\n') out += "\\n";
        else if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) out += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            out += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        else
            out += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                    static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

// The text itself: what is left when every blank and every mark layout may touch is taken out.
std::u16string words(std::u16string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        std::size_t units = 1;
        // A pair is classified as one code point but both units are copied. An unpaired surrogate
        // is classified alone and, being neither blank nor mark, is kept as text.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            units = 2;
        }
        if (!isLayoutBlank(c) && !isLayoutPunctuation(c)) out += s.substr(i, units);
        // Skips the low surrogate after a joined pair; for a single unit this adds zero.
        i += units - 1;
    }
    return out;
}

// Marks only: no indent or line changes, so a case shows just what happens to its punctuation.
constexpr LayoutRules kMarks{.indent = Indent::Keep};

// expected may be null until a test fills it in, as the Latin test does from the input.
struct Case {
    const char16_t* input;
    LayoutRules rules;
    const char16_t* expected;
};

// Besides the expected result, each case must be a fixed point: laying out the output again has to
// return it unchanged. Both comparisons go through utf8 so a mismatch prints readable text.
template <std::size_t N>
void checkAll(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        const std::u16string out = layoutText(c.input, c.rules);
        EXPECT_EQ(utf8(out), utf8(c.expected)) << "input: " << utf8(c.input);
        EXPECT_EQ(layoutText(out, c.rules), out) << "input: " << utf8(c.input);
    }
}

// r is taken by value, so the lambda edits a copy and the shared kMarks stays constant.
LayoutRules with(LayoutRules r, auto change) {
    change(r);
    return r;
}

}  // namespace

// A half-width mark touching Chinese becomes full-width, and spaces around it are dropped because
// the full-width form carries its own spacing. Ideographs beyond the BMP count as Chinese, and
// emoji are skipped when looking for a neighbour. Only the outer parentheses in 函数(f(x)) convert;
// the Latin pair inside keeps its half width.
TEST(LayoutText, HalfWidthMarksBesideChineseBecomeFullWidth) {
    const Case cases[] = {
        {u"他说,你好", kMarks, u"他说，你好"},
        {u"你好.", kMarks, u"你好。"},
        {u"他走了.她来了!真的?好:走;", kMarks, u"他走了。她来了！真的？好：走；"},
        {u",你好", kMarks, u"，你好"},
        {u"第3章.", kMarks, u"第3章。"},
        {u"你好, 他说", kMarks, u"你好，他说"},  // the full-width mark has its own space
        {u"你好 , 他说 .", kMarks, u"你好，他说。"},
        {u"你好?!", kMarks, u"你好？！"},
        {u"你好..", kMarks, u"你好。。"},
        {u"见(注)。", kMarks, u"见（注）。"},
        {u"(注)", kMarks, u"（注）"},
        {u"他说(Hello)很好", kMarks, u"他说（Hello）很好"},
        {u"他 (x) 她", kMarks, u"他（x）她"},
        {u"函数(f(x))", kMarks, u"函数（f(x)）"},
        {u"一)第一条", kMarks, u"一）第一条"},
        {u"𠀀,你", kMarks, u"𠀀，你"},  // an ideograph beyond the BMP is Chinese too
        {u"支持!😀😀今天", kMarks, u"支持！😀😀今天"},  // emoji are looked through
        {u"不知道😂.", kMarks, u"不知道😂。"},
        {u"Hi!😀", kMarks, u"Hi!😀"},
        {u"你好，world", kMarks, u"你好，world"},
        {u"你好 ，world", kMarks, u"你好，world"},
        {u"他说，  Hello", kMarks, u"他说，  Hello"},
    };
    checkAll(cases);
}

TEST(LayoutText, MarksBesideLatinKeepTheirHalfWidth) {
    Case cases[] = {
        {u"Hello, world. Mr. Smith said: \"Don't!\" (see above); ok?", kMarks, nullptr},
        {u"网址http://a.com/x?y=1,然后", kMarks, nullptr},
        {u"圆周率3.14,约1,000人", kMarks, nullptr},
        {u"在10:30到了", kMarks, nullptr},
        {u"用了iPhone.", kMarks, nullptr},
        {u"函数f(x)的值", kMarks, nullptr},
        {u"iPhone(苹果)", kMarks, nullptr},
        {u"他的e-mail地址", kMarks, nullptr},
        {u"2024-01-01出发", kMarks, nullptr},
        {u"中-英", kMarks, nullptr},  // one hyphen is no dash
        {u"Wait...你好", kMarks, nullptr},
        {u"他说--Hello", kMarks, nullptr},
        {u"Hello, 世界", kMarks, nullptr},
        {u"好\xD800,好", kMarks, nullptr},  // a lone surrogate is no Chinese
        {u"(x)", kMarks, nullptr},
        {u"......", kMarks, nullptr},
        {u"--------", kMarks, nullptr},
        {u"“Hello,” she said.", kMarks, nullptr},
    };
    // Every case here must come back unchanged, so the expected text is filled in from the input
    // rather than written twice.
    for (Case& c : cases) c.expected = c.input;
    checkAll(cases);
}

// Straight quotes are paired within a line, and only when Chinese is beside them. A lone quote
// takes its direction from where it sits, and the feet-and-inches marks in 5'10" stay as typed.
// Corner style maps double quotes to 「」 and single quotes to 『』. With curly style, corner brackets
// are turned back into curly quotes, while quotes around English text keep their form.
TEST(LayoutText, QuotesPairWithinTheLine) {
    const LayoutRules corner{.indent = Indent::Keep, .quoteStyle = QuoteStyle::Corner};
    const Case cases[] = {
        {u"他说:\"你好.\"", kMarks, u"他说：“你好。”"},
        {u"\"你好,\"他说.\"走吧.\"", kMarks, u"“你好，”他说。“走吧。”"},
        {u"他说 \"Hello\" 然后", kMarks, u"他说“Hello”然后"},
        {u"I said \"你好\" twice", kMarks, u"I said \"你好\" twice"},  // Latin outside: an English sentence's quotes
        {u"\"Hello\" she said.", kMarks, u"\"Hello\" she said."},
        {u"他说'I don't know'", kMarks, u"他说‘I don't know’"},
        {u"\"他说'好'\"", kMarks, u"“他说‘好’”"},
        {u"“你好\"", kMarks, u"“你好”"},
        {u"\"第一段没有完", kMarks, u"“第一段没有完"},
        {u"第二段才结束\"", kMarks, u"第二段才结束”"},
        {u"\"多了一个\"引号\"", kMarks, u"“多了一个”引号”"},
        {u"身高5'10\"", kMarks, u"身高5'10\""},
        {u"他说\"你好\"", corner, u"他说「你好」"},
        {u"\"他说'好'\"", corner, u"「他说『好』」"},
        {u"“你好”‘他’", corner, u"「你好」『他』"},
        {u"「你好」『他』", kMarks, u"“你好”‘他’"},
        {u"“Hello,” she said.", corner, u"“Hello,” she said."},
    };
    checkAll(cases);
}

// Any run of dots, ideographic full stops or ellipsis characters beside Chinese becomes exactly
// two ellipsis characters, and hyphen or dash runs become a double dash. Whether Chinese is
// present is judged over the whole text, not only the same line. A quoted run of marks on its own
// line converts once the text has Chinese, while bare separator lines of dashes or dots stay as
// typed.
TEST(LayoutText, EllipsesAndDashesBesideChinese) {
    const Case cases[] = {
        {u"你好...", kMarks, u"你好……"},
        {u"你好。。。", kMarks, u"你好……"},
        {u"你好…", kMarks, u"你好……"},
        {u"你好......", kMarks, u"你好……"},
        {u"你好... ...", kMarks, u"你好……"},
        {u"你好………", kMarks, u"你好……"},
        {u"...你好", kMarks, u"……你好"},
        {u"他说--好", kMarks, u"他说——好"},
        {u"他说—好", kMarks, u"他说——好"},
        {u"他说---", kMarks, u"他说——"},
        {u"\"......\"", kMarks, u"\"......\""},  // no Chinese in the text to go by
        {u"他问：\r\n\"......\"\r\n\"!!\"", kMarks, u"他问：\r\n“……”\r\n“！！”"},
        {u"他走了。\r\n--------\r\n......", kMarks, u"他走了。\r\n--------\r\n......"},
    };
    checkAll(cases);
}

// Turning a rule off leaves only its own marks alone. With ellipsis off, dots stay as dots rather
// than becoming ideographic full stops. With pairQuotes off, the colon still goes full-width while
// the quote keeps its form.
TEST(LayoutText, EachRuleCanBeOff) {
    const Case cases[] = {
        {u"他说,你好(注)", with(kMarks, [](auto& r) { r.fullWidthPunctuation = false; }), u"他说,你好(注)"},
        {u"你好, 他说...", with(kMarks, [](auto& r) { r.fullWidthPunctuation = false; }), u"你好, 他说……"},
        {u"你好...", with(kMarks, [](auto& r) { r.ellipsis = false; }), u"你好..."},  // never 。。。
        {u"你好。。。", with(kMarks, [](auto& r) { r.ellipsis = false; }), u"你好。。。"},
        {u"他说--好", with(kMarks, [](auto& r) { r.dash = false; }), u"他说--好"},
        {u"他说:\"好\"", with(kMarks, [](auto& r) { r.pairQuotes = false; }), u"他说：\"好\""},
        {u"「好」", with(kMarks, [](auto& r) { r.pairQuotes = false; }), u"「好」"},
    };
    checkAll(cases);
}

// The default rules give a four-space indent, keep blank lines, drop trailing blanks and keep the
// final line end. BlankLines::None removes empty and blank-only lines along with the final line
// end. BlankLines::One leaves exactly one blank line between paragraphs and none at either end.
// Lone LF and CR both become CRLF. Indent::None strips the leading blanks that form the indent
// even when trimming is off.
TEST(LayoutText, IndentsBlankLinesAndTrailingBlanks) {
    const LayoutRules four{};
    const auto rules = [](Indent indent, BlankLines blank, bool trim) {
        return LayoutRules{.indent = indent, .blankLines = blank, .trimBlanks = trim};
    };
    const Case cases[] = {
        {u"  第一章\r\n\r\n\r\n　　风起。  \r\n", four, u"    第一章\r\n\r\n\r\n    风起。\r\n"},
        {u"  第一章\r\n \t\r\n\r\n　　风起。  \r\n", rules(Indent::FourSpaces, BlankLines::None, true),
         u"    第一章\r\n    风起。"},
        {u"\r\n  第一章\r\n\r\n\r\n　　风起。\r\n云涌。\r\n\r\n", rules(Indent::FourSpaces, BlankLines::One, true),
         u"    第一章\r\n\r\n    风起。\r\n\r\n    云涌。"},
        {u"\r\n\r\n甲\r\n\r\n", four, u"\r\n\r\n    甲\r\n\r\n"},
        {u"甲\n乙\r丙\r\n\n丁", rules(Indent::None, BlankLines::Keep, true), u"甲\r\n乙\r\n丙\r\n\r\n丁"},
        {u"\t甲 \r\n \t \r\n\u00A0乙", rules(Indent::TwoIdeographicSpaces, BlankLines::Keep, true),
         u"\u3000\u3000甲\r\n\r\n\u3000\u3000乙"},
        {u"  甲  \r\n   \r\n\t乙", rules(Indent::Keep, BlankLines::Keep, true), u"  甲\r\n\r\n\t乙"},
        {u"  甲  \r\n   ", rules(Indent::Keep, BlankLines::Keep, false), u"  甲  \r\n   "},
        {u" 甲 \r\n  ", rules(Indent::None, BlankLines::Keep, false), u"甲 \r\n"},
        {u"  甲  \r\n   \r\n乙", rules(Indent::Keep, BlankLines::One, false), u"  甲  \r\n\r\n乙"},
        {u"", four, u""},
        {u" \r\n\t\r\n", rules(Indent::FourSpaces, BlankLines::One, true), u""},
        {u"  “ 你好”", four, u"    “你好”"},  // the blank after the quote goes, the indent is the rule's
    };
    checkAll(cases);
}

// Range-for over a char32_t string literal also visits the terminating zero, which the if (c) test
// skips. The blank set includes the ideographic space and the no-break space.
TEST(LayoutText, OnlyBlanksAndMarksAreLayoutCharacters) {
    for (char32_t c : {U' ', U'\t', U'\r', U'\n', char32_t{0x3000}, char32_t{0xA0}})
        EXPECT_TRUE(isLayoutBlank(c)) << static_cast<unsigned>(c);
    for (char32_t c : U",.!?:;()\"'-，。！？：；（）“”‘’「」『』…—")
        if (c) EXPECT_TRUE(isLayoutPunctuation(c)) << static_cast<unsigned>(c);
    // The text itself: letters, digits, ideographs, and the signs layout never touches.
    for (char32_t c : U"aZ09中𠀀、《》/@#*_~·．＃")
        if (c) EXPECT_FALSE(isLayoutBlank(c) || isLayoutPunctuation(c)) << static_cast<unsigned>(c);
}

// ---------------------------------------------------------------------------------------------
// The promises over chapters as authors type them, under every combination of rules.

namespace {

// Each chapter mixes typing habits that the rule combinations must handle: English-mode marks,
// text that is already laid out, URLs and code, poems, lists, mixed line ends, lines of marks
// alone, numbers, unbalanced quotes, English letters, emoji and lone surrogates.
const char16_t* const kChapters[] = {
    // Dialogue typed with the input method in English mode.
    u"第一章 雨夜\r\n"
    u"\r\n"
    u"    雨下了一整夜,街上没有一个人.\r\n"
    u"    \"你来了?\"老陈头也不抬,手里的茶杯冒着热气.\r\n"
    u"    \"来了.\"林默把伞靠在门边,\"外面雨大,路上耽搁了.\"\r\n"
    u"    老陈笑了笑:\"坐吧,我等你很久了...\"\r\n"
    u"    窗外的雨声--哗哗地,一刻也没停.\r\n",
    // Already laid out: full-width marks, curly quotes, ideographic indent.
    u"第二章　旧友\r\n"
    u"　　“你还记得那年冬天吗？”她问。\r\n"
    u"　　“记得。”他说，“那天下着大雪，我们在车站等了三个小时……”\r\n"
    u"　　她没有回答，只是望着窗外——远处的山已经白了。\r\n",
    // A programmer hero: URLs, code, English.
    u"第三章 代码\r\n"
    u"    他打开浏览器,输入http://a.com/x?y=1,页面一片空白.\r\n"
    u"    \"又是404.\"他嘟囔着,在终端里敲下git commit -m \"fix: login, again\".\r\n"
    u"    屏幕上跳出一行字: Hello, world. 他愣住了.\r\n"
    u"    函数f(x)的值是3.14,可服务器说是1,000.\r\n"
    u"    He said: \"Don't panic, it's fine.\" 然后挂了电话.\r\n",
    // A poem: blanks inside lines, blank lines between stanzas.
    u"第四章 诗\r\n"
    u"\r\n"
    u"\t床前明月光 疑是地上霜\r\n"
    u"\t举头望明月 低头思故乡\r\n"
    u"\r\n"
    u"\r\n"
    u"\t春眠不觉晓,处处闻啼鸟.\r\n"
    u"\t夜来风雨声,花落知多少?\r\n",
    // Lists of every kind.
    u"第五章 清单\r\n"
    u"1. 第一条: 不许迟到\r\n"
    u"2. 第二条: 不许早退\r\n"
    u"(1)带好证件\r\n"
    u"(2)带好钱(至少100元)\r\n"
    u"一、准备\r\n"
    u"- 条目甲\r\n"
    u"- 条目乙\r\n"
    u"a) apples, b) pears\r\n",
    // Mixed indents, trailing blanks and every line end.
    u"第六章 乱\r\n"
    u"  两个空格开头.\t\r\n"
    u"\t制表符开头,\u3000\r\n"
    u"\u3000\u3000全角空格开头。\n"
    u"\u00A0不换行空格开头!\r"
    u"没有缩进的一行   \r\n"
    u"   \t  \r\n"
    u"\r\n"
    u"        八个空格开头\r\n",
    // Lines of marks alone, separators.
    u"第七章 沉默\r\n"
    u"    \"......\"\r\n"
    u"    \"!!!\"\r\n"
    u"    \"?\"\r\n"
    u"    ***\r\n"
    u"    --------\r\n"
    u"    他终于开口:\"我……不知道.\"\r\n"
    u"    ......\r\n",
    // Numbers, times and dates.
    u"第八章 数字\r\n"
    u"    第3章.\r\n"
    u"    早上10:30,他到了公司.\r\n"
    u"    今天是2024-01-01,气温-5度.\r\n"
    u"    账上还有1,000,000元,利率3.5%.\r\n"
    u"    他用了iPhone.又换了Mr. Smith的e-mail.\r\n",
    // Quotes in every style, nested and unbalanced.
    u"第九章 引号\r\n"
    u"    「你说『算了』是什么意思?」\r\n"
    u"    \"他说'走吧',我就走了.\"\r\n"
    u"    “半个引号\"\r\n"
    u"    \"没有结束的引号\r\n"
    u"    多出来的结束\"\r\n"
    u"    他在书里写:'It's over.'\r\n"
    u"    ‘单引号’和”反着的“\r\n",
    // An English letter inside the story.
    u"Chapter 10: The Letter\r\n"
    u"Dear John,\r\n"
    u"  I hope this letter finds you well. It's been a long time -- too long, really...\r\n"
    u"  \"We'll meet again,\" you said. (I still remember.)\r\n"
    u"Yours, Mary\r\n"
    u"他把信读了三遍,才放下.\r\n",
    // The author's note: emoji, an ideograph beyond the BMP, Japanese.
    u"作者有话说:\r\n"
    u"    谢谢大家的支持!😀😀今天加更...\r\n"
    u"    有读者问\"𠀀\"字怎么读,其实我也不知道😂.\r\n"
    u"    日本語のセリフ:\"ありがとう!\"\r\n"
    u"    下章预告:(神秘人物登场)--敬请期待!\r\n",
    // Blanks around marks, mixed dots, dashes and parentheses.
    u"第十二章 乱码\r\n"
    u"    他说 , 好 . 然后 ( 笑 ) 了\r\n"
    u"    等等。。。你说什么…\r\n"
    u"    这——不可能—绝对不可能---\r\n"
    u"    （括号）和(括号）和（括号)\r\n"
    u"    ((()))\r\n"
    u"    好 . . . 吧\r\n"
    u"\xD800孤立的代理\xDC00,还有\r\n",
};

// Latin fragments of the chapters that every layout must leave as they are.
const char16_t* const kLatin[] = {
    u"http://a.com/x?y=1", u"git commit -m \"fix: login, again\"", u"Hello, world.", u"f(x)", u"3.14", u"1,000",
    u"\"Don't panic, it's fine.\"", u"10:30", u"2024-01-01", u"1,000,000", u"3.5%", u"Mr. Smith", u"e-mail",
    u"It's over.", u"It's been a long time -- too long, really...", u"\"We'll meet again,\" you said. (I still remember.)",
    u"Yours, Mary", u"a) apples, b) pears", u"Dear John,",
};

// 4 indents × 3 blank-line settings × 64 bit patterns gives 768 rule sets. Each of the six bits
// switches one boolean or the quote style.
std::vector<LayoutRules> everyRules() {
    std::vector<LayoutRules> all;
    for (Indent indent : {Indent::Keep, Indent::None, Indent::FourSpaces, Indent::TwoIdeographicSpaces})
        for (BlankLines blank : {BlankLines::Keep, BlankLines::None, BlankLines::One})
            for (int bits = 0; bits < 64; ++bits)
                all.push_back({.indent = indent,
                               .blankLines = blank,
                               .trimBlanks = (bits & 1) != 0,
                               .fullWidthPunctuation = (bits & 2) != 0,
                               .pairQuotes = (bits & 4) != 0,
                               .quoteStyle = (bits & 8) != 0 ? QuoteStyle::Corner : QuoteStyle::Curly,
                               .ellipsis = (bits & 16) != 0,
                               .dash = (bits & 32) != 0});
    return all;
}

// Prints enums as their integer values and booleans as 0 or 1, so a failure names exactly which
// combination broke.
std::string describe(const LayoutRules& r) {
    return "indent " + std::to_string(static_cast<int>(r.indent)) + ", blank lines " +
           std::to_string(static_cast<int>(r.blankLines)) + ", trim " + std::to_string(r.trimBlanks) + ", full width " +
           std::to_string(r.fullWidthPunctuation) + ", quotes " + std::to_string(r.pairQuotes) + "/" +
           std::to_string(static_cast<int>(r.quoteStyle)) + ", ellipsis " + std::to_string(r.ellipsis) + ", dash " +
           std::to_string(r.dash);
}

}  // namespace

// For each chapter under each rule set: a second pass must change nothing, the words with blanks
// and marks removed must match the input, and every Latin fragment found in the input must still
// appear verbatim in the output.
TEST(LayoutText, EveryRuleKeepsTheTextAndIsDoneInOnePass) {
    const std::vector<LayoutRules> all = everyRules();
    int failures = 0;
    for (const char16_t* chapter : kChapters) {
        const std::u16string_view text = chapter;
        for (const LayoutRules& rules : all) {
            const std::u16string once = layoutText(text, rules);
            const std::u16string twice = layoutText(once, rules);
            const bool ok = twice == once && words(once) == words(text);
            EXPECT_EQ(utf8(twice), utf8(once)) << describe(rules);
            EXPECT_EQ(utf8(words(once)), utf8(words(text))) << describe(rules);
            for (const char16_t* latin : kLatin)
                if (text.find(latin) != std::u16string_view::npos)
                    EXPECT_NE(once.find(latin), std::u16string::npos) << utf8(latin) << ", " << describe(rules);
            // ok tracks only the first two checks, so Latin-fragment failures do not count here.
            // The loop stops after the sixth failing combination to keep the output readable.
            if (!ok && ++failures > 5) return;  // enough to go by
        }
    }
}

TEST(LayoutText, TheCorpusChangesAsAnAuthorExpects) {
    // The first chapter under the default rules, whole: a check that the corpus above is laid out at all.
    EXPECT_EQ(utf8(layoutText(kChapters[0], LayoutRules{})),
              utf8(u"    第一章 雨夜\r\n"
                   u"\r\n"
                   u"    雨下了一整夜，街上没有一个人。\r\n"
                   u"    “你来了？”老陈头也不抬，手里的茶杯冒着热气。\r\n"
                   u"    “来了。”林默把伞靠在门边，“外面雨大，路上耽搁了。”\r\n"
                   u"    老陈笑了笑：“坐吧，我等你很久了……”\r\n"
                   u"    窗外的雨声——哗哗地，一刻也没停。\r\n"));
    // Already laid out, it stays as it is but for the indent the rules ask for.
    const LayoutRules ideographic{.indent = Indent::TwoIdeographicSpaces};
    const std::u16string second = kChapters[1];
    // The second chapter's body lines already start with two ideographic spaces, so only its
    // heading line gains the indent. The whole expected result is therefore those two spaces
    // prepended to the input.
    EXPECT_EQ(utf8(layoutText(second, ideographic)), utf8(u"\u3000\u3000" + second));
}
