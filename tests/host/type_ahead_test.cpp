/*
 * Tests rt type-ahead: typesAhead decides which keys take part, TypeAhead joins keystrokes into
 * one beginning until a pause, and findByBeginning picks the item whose name starts with that
 * beginning. The search starts after the current item and goes round, so the current item is
 * reached last unless stay keeps it while it still matches. Names are compared after leading
 * blanks such as a tab, a no-break space or an ideographic space are skipped, and Latin and
 * full-width letters match in either case.
 */
#include "runtime/type_ahead.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rt::findByBeginning;

// The cases below refer to these items by index: 1, 2 and 6 begin with 第; 3 is half-width "beta"
// and 5 full-width; 4 and 7 begin with blanks.
const std::vector<std::wstring> kChapters = {
    L"序章 风起", L"第一章 Alpha", L"第二章 归来", L"beta 番外", L"\t插曲", L"Ｂｅｔａ 全角", L"第三章", L"\u00A0\u3000Ärger",
};

TEST(FindByBeginning, LooksAfterTheCurrentItemGoingRoundAndSkipsLeadingBlanks) {
    struct Case {
        const char* what;
        int current;
        std::wstring beginning;
        bool stay;
        int expected;
    };
    // Each case gives the current index (-1 for none), the typed beginning, the stay flag and the
    // expected index, or -1 for no match.
    const Case cases[] = {
        {"nothing selected: from the top", -1, L"第", false, 1},
        {"the next after the current one", 1, L"第", false, 2},
        {"past the last it goes round", 6, L"第", false, 1},
        {"the current one is the only match: it stays", 2, L"第二", false, 2},
        {"a longer beginning may keep the current one", 2, L"第二", true, 2},
        {"a longer beginning moves on from it when it no longer matches", 1, L"第二", true, 2},
        {"Latin letters in either case", 0, L"B", false, 3},
        {"full-width letters in either case", 3, L"ｂ", false, 5},
        {"a half-width letter is not a full-width one", 3, L"b", false, 3},
        {"a tab before the name", 0, L"插", false, 4},
        {"no-break and ideographic spaces before the name; Latin-1 capitals", 0, L"ä", false, 7},
        {"no match", 0, L"x", false, -1},
        {"longer than every name", 0, L"第一章 Alpha!", false, -1},
        {"nothing typed", 0, L"", false, -1},
        {"a current item past the end counts as none", 99, L"序", false, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(findByBeginning(kChapters, c.current, c.beginning, c.stay), c.expected) << c.what;
    // An empty list, and a name of blanks only, both find nothing.
    EXPECT_EQ(findByBeginning({}, -1, L"a", false), -1);
    EXPECT_EQ(findByBeginning({L"   "}, -1, L"a", false), -1) << "a name of blanks only";
}

TEST(FindByBeginning, CapitalAndSmallLatinLettersMatchEachOtherAndNothingElse) {
    struct Pair {
        wchar_t capital, small;
    };
    // Pairs are taken from each run that maps case differently: capital on the even code point
    // (0x100/0x101) and on the odd one (0x139/0x13A), 0x178 paired with 0xFF in another block, and
    // the full-width letters.
    const Pair pairs[] = {
        {L'A', L'a'},   {L'Z', L'z'},   {0xC0, 0xE0},   {0xDE, 0xFE},   {0x100, 0x101}, {0x12E, 0x12F}, {0x132, 0x133},
        {0x139, 0x13A}, {0x147, 0x148}, {0x14A, 0x14B}, {0x176, 0x177}, {0x178, 0xFF},  {0x179, 0x17A}, {0x17D, 0x17E},
        {0x1CD, 0x1CE}, {0x1DB, 0x1DC}, {0xFF21, 0xFF41}, {0xFF3A, 0xFF5A},
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(findByBeginning({std::wstring(1, p.capital)}, -1, std::wstring(1, p.small), false), 0) << int(p.capital);
        EXPECT_EQ(findByBeginning({std::wstring(1, p.small)}, -1, std::wstring(1, p.capital), false), 0) << int(p.capital);
    }
    // Neighbours that are not a letter's other case.
    const Pair strangers[] = {{L'@', L'`'}, {L'[', L'{'}, {0xD7, 0xF7}, {0x138, 0x139}, {0x1CE, 0x1CF}, {L'一', L'丁'}};
    for (const Pair& p : strangers) {
        EXPECT_EQ(findByBeginning({std::wstring(1, p.capital)}, -1, std::wstring(1, p.small), false), -1) << int(p.capital);
        EXPECT_EQ(findByBeginning({std::wstring(1, p.small)}, -1, std::wstring(1, p.capital), false), -1) << int(p.capital);
    }
}

TEST(TypesAhead, PrintableCharactersDoBlanksAndControlCharactersDoNot) {
    // CJK characters, punctuation and full-width letters count as typing.
    for (wchar_t c : {L'a', L'Z', L'1', L'第', L'。', L'！', wchar_t(0xFF41)}) EXPECT_TRUE(rt::typesAhead(c)) << int(c);
    // Blanks, C0 and C1 controls, DEL, the no-break and ideographic spaces and U+FEFF do not.
    for (wchar_t c : {L' ', L'\t', L'\r', L'\n', wchar_t(0x1B), wchar_t(0x08), wchar_t(0x01), wchar_t(0x7F), wchar_t(0x85),
                      wchar_t(0xA0), wchar_t(0x3000), wchar_t(0xFEFF)}) {
        EXPECT_FALSE(rt::typesAhead(c)) << int(c);
    }
}

TEST(TypeAhead, CharactersWithinTheIntervalMakeOneBeginningAndAPauseStartsANewOne) {
    // The interval is in the same unit as the step times below.
    constexpr std::uint64_t kInterval = 2000;
    struct Step {
        const char* what;
        wchar_t c;  // 0: the selection moved some other way
        std::uint64_t at;
        std::wstring beginning;
        bool continued;
    };
    // 3100 - 1100 is exactly 2000, so the beginning continues; 5101 - 3100 is 2001, so it starts
    // anew; a time earlier than the last also starts anew.
    const Step steps[] = {
        {"the first character", L'a', 1000, L"a", false},
        {"soon after", L'b', 1100, L"ab", true},
        {"exactly the interval after", L'c', 3100, L"abc", true},
        {"a pause", L'x', 5101, L"x", false},
        {"moved by an arrow key or a click", 0, 5300, L"", false},
        {"after the move, anew", L'y', 5400, L"y", false},
        {"then continued", L'z', 5500, L"yz", true},
        {"a clock that went back starts anew", L'q', 10, L"q", false},
    };
    rt::TypeAhead typing;
    for (const Step& s : steps) {
        if (s.c == 0) {
            // reset stands for the selection moving by other means: the beginning is cleared and
            // the next key starts afresh.
            typing.reset();
        } else {
            typing.type(s.c, s.at, kInterval);
        }
        // The result of beginning() is copied into a std::wstring before it is compared.
        EXPECT_EQ(std::wstring(typing.beginning()), s.beginning) << s.what;
        EXPECT_EQ(typing.continued(), s.continued) << s.what;
        // As the list does after each character.
        if (s.c != 0) typing.lookedFor();
    }
}

}  // namespace
