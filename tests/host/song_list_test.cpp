// The song list file: lines, the list's order, and what opening a song writes.
#include <gtest/gtest.h>

#include <random>

#include "app/pages/song_list.hpp"

namespace {

using Lines = std::vector<std::string>;

Lines items(std::string_view file) { return core::songListItems(file); }

TEST(SongList, ItemsAreTheLinesNewestFirst) {
    struct Case {
        std::string file;
        Lines items;
    } cases[] = {
        {"", {}},
        {"A\r\nB\r\nC\r\n", {"C", "B", "A"}},
        {"A\r\nB\r\nC", {"C", "B", "A"}},    // no final CR LF: the last line still counts once
        {"\r\n", {""}},                      // one empty line
        {"A\r\n\r\nB\r\n", {"B", "", "A"}},  // an empty line inside gives an empty item
        {"A\r\n\r\n", {"", "A"}},
        {"A\nB\r\n", {"A\nB"}},              // a lone LF is part of its line
        {"A\r\rB\r\n", {"A\r\rB"}},
        {"A\r", {"A\r"}},
        {"D:\\音乐\\晴天.mp3\r\n", {"D:\\音乐\\晴天.mp3"}},
    };
    for (const Case& c : cases) EXPECT_EQ(items(c.file), c.items) << "[" << c.file << "]";
}

TEST(SongList, AListSavedAsUtf8IsToldFromOurGbk) {
    using core::SongListCharset;
    struct Case {
        std::string file;
        SongListCharset charset;
        const char* why;
    } cases[] = {
        {"", SongListCharset::Stored, "no file"},
        {"D:\\a.mp3\r\n", SongListCharset::Stored, "ASCII reads the same either way"},
        {"D:\\\xD2\xF4\xC0\xD6\\\xC7\xE7\xCC\xEC.mp3\r\n", SongListCharset::Stored, "GBK 音乐\\晴天"},
        {"D:\\\xC2\xB7.mp3\r\n", SongListCharset::Stored, "GBK 路, which is also UTF-8 for a middle dot"},
        {"D:\\\xC1\xAA\xCD\xA8.mp3\r\n", SongListCharset::Stored, "GBK 联通"},
        {"D:\\\xE4\xB8\xAD\xE6\x96\x87.mp3\r\n", SongListCharset::Utf8, "UTF-8 中文"},
        {"D:\\\xEB\x85\xB8\xEB\x9E\x98.mp3\r\nD:\\\xF0\x9F\x8E\xB5.mp3\r\n", SongListCharset::Utf8, "Hangul and an emoji"},
        {"D:\\\xE4\xB8\xAD\xC3\xA9.mp3\r\n", SongListCharset::Stored, "a two-byte character among them"},
        {"D:\\\xE4\xB8.mp3\r\n", SongListCharset::Stored, "a character cut short"},
        {"D:\\\xE0\x80\xAF.mp3\r\n", SongListCharset::Stored, "an overlong form"},
        {"D:\\\xED\xA0\x80.mp3\r\n", SongListCharset::Stored, "a surrogate"},
        {"\xEF\xBB\xBF", SongListCharset::Utf8WithBom, "a byte-order mark alone"},
        {"\xEF\xBB\xBF" "D:\\a.mp3\r\n", SongListCharset::Utf8WithBom, "a byte-order mark"},
    };
    for (const Case& c : cases) EXPECT_EQ(core::songListCharset(c.file), c.charset) << c.why;
    EXPECT_EQ(core::withoutByteOrderMark("\xEF\xBB\xBF" "A\r\n"), "A\r\n");
    EXPECT_EQ(core::withoutByteOrderMark("A\r\n"), "A\r\n");
}

TEST(SongList, OpeningAppendsThePathAndCrLfToTheBytesAsTheyAre) {
    EXPECT_EQ(core::appendSong("", "X"), "X\r\n");
    EXPECT_EQ(core::appendSong("A\r\nB\r\nC\r\n", "X"), "A\r\nB\r\nC\r\nX\r\n");
    EXPECT_EQ(items(core::appendSong("A\r\nB\r\nC\r\n", "X")), (Lines{"X", "C", "B", "A"}));
    // The same file twice is two entries.
    EXPECT_EQ(core::appendSong(core::appendSong("", "X"), "X"), "X\r\nX\r\n");
    // An edit that dropped the final CR LF makes the new path join the last line.
    EXPECT_EQ(core::appendSong("A\r\nB", "X"), "A\r\nBX\r\n");
    EXPECT_EQ(items(core::appendSong("A\r\nB", "X")), (Lines{"BX", "A"}));
}

// The lines joined again with CR LF give back the file, less a final CR LF: nothing is lost or invented.
TEST(SongList, LinesJoinBackIntoTheFile) {
    std::mt19937 rng(7);
    const char alphabet[] = {'a', '\r', '\n', '\xB0', '\xA1'};
    for (int round = 0; round < 2000; ++round) {
        std::string file;
        const int n = static_cast<int>(rng() % 24);
        for (int i = 0; i < n; ++i) file += alphabet[rng() % sizeof alphabet];
        std::string joined;
        const auto lines = core::songListLines(file);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i) joined += "\r\n";
            joined += lines[i];
        }
        std::string want = file;
        if (want.ends_with("\r\n")) want.resize(want.size() - 2);
        ASSERT_EQ(joined, want) << "[" << file << "]";
    }
}

}  // namespace
