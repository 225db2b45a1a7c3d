#include <gtest/gtest.h>

#include <random>
#include <string>

#include "runtime/media_file.hpp"

using namespace rt;

namespace {

// Layer III frames with the given header; each frame's length follows from its header.
std::string frames(std::string_view header, std::size_t length, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += header;
        out += std::string(length - header.size(), '\x55');
    }
    return out;
}

const std::string kMpeg1 = "\xFF\xFB\x90\x64";     // MPEG-1, 128 kbit/s, 44.1 kHz: 417 bytes
const std::string kMpeg1Pad = "\xFF\xFB\x92\x64";  // the same with a padding byte: 418
const std::string kMpeg2 = "\xFF\xF3\x80\x64";     // MPEG-2, 64 kbit/s, 22.05 kHz: 208 bytes
const std::string kMpeg25 = "\xFF\xE3\x40\x64";    // MPEG-2.5, 32 kbit/s, 11.025 kHz: 208 bytes
const std::string kMpeg1At48 = "\xFF\xFB\x94\x64";  // MPEG-1, 128 kbit/s, 48 kHz: 384 bytes

std::string id3(std::size_t body) {
    std::string tag = "ID3\x04";
    tag += '\0';
    tag += '\0';
    for (int shift = 21; shift >= 0; shift -= 7) tag += static_cast<char>((body >> shift) & 0x7F);
    return tag + std::string(body, '\0');
}

}  // namespace

TEST(LooksLikeMp3, FramesThatLeadFromOneToTheNext) {
    struct Case {
        const char* what;
        std::string file;
        bool mp3;
    };
    const std::string three = frames(kMpeg1, 417, 3);
    const Case cases[] = {
        {"three MPEG-1 frames", three, true},
        {"padded frames are a byte longer", frames(kMpeg1Pad, 418, 3), true},
        {"MPEG-2", frames(kMpeg2, 208, 3), true},
        {"MPEG-2.5", frames(kMpeg25, 208, 3), true},
        {"behind an ID3v2 tag", id3(3000) + three, true},
        {"behind a tag and some junk", id3(20) + std::string(700, '\x01') + three, true},
        {"a tag larger than the search window", id3(200000) + three, true},
        {"two frames are not enough", frames(kMpeg1, 417, 2), false},
        {"a frame one byte short breaks the chain", frames(kMpeg1, 416, 5), false},
        {"the sample rate changes inside the chain", frames(kMpeg1, 417, 2) + frames(kMpeg1At48, 384, 1), false},
        {"layer II", frames("\xFF\xFD\x90\x64", 417, 3), false},
        {"junk longer than the search window", std::string(kMp3SearchBytes, '\x01') + three, false},
        {"a tag and nothing behind it", id3(100), false},
        {"a wave file", std::string("RIFF\x24\x08\0\0WAVEfmt ", 16) + std::string(4000, '\0'), false},
        {"text", "not music at all\r\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(looksLikeMp3(c.file), c.mp3) << c.what;
        // As the player reads a file: the head, then a window behind the tag it announces.
        const std::string_view file = c.file;
        const std::size_t tag = id3TagSize(file.substr(0, 10));
        EXPECT_EQ(tag < file.size() && looksLikeMp3Audio(file.substr(tag, kMp3AudioBytes)), c.mp3) << c.what << " in pieces";
    }
}

TEST(LooksLikeMp3, RandomBytesAreNotMusic) {
    // Random bytes are what MCI under Wine was seen to accept and "play" for a moment.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        std::string file(kMp3SearchBytes, '\0');
        for (char& c : file) c = static_cast<char>(rng());
        EXPECT_FALSE(looksLikeMp3(file)) << "seed " << seed;
    }
}

TEST(PlayTimeText, MinutesAndSecondsThenHours) {
    struct Case {
        int ms;
        const char* text;
    };
    for (const auto& c : {Case{0, "0:00"}, Case{999, "0:00"}, Case{7000, "0:07"}, Case{205900, "3:25"},
                          Case{600000, "10:00"}, Case{3599999, "59:59"}, Case{3600000, "1:00:00"},
                          Case{3723000, "1:02:03"}, Case{-5, "0:00"}}) {
        EXPECT_EQ(playTimeText(c.ms), c.text) << c.ms;
    }
}
