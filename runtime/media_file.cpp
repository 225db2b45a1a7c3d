/*
 * Checks whether bytes hold MPEG layer III audio and formats play times. id3TagSize finds where
 * the audio starts past an ID3v2 tag; looksLikeMp3Audio scans candidate offsets with frameAt,
 * which parses one four-byte frame header into its version, sample rate and frame length. A
 * candidate is accepted only when the lengths chain to two more headers with the same version and
 * sample rate. playTimeText is independent and only turns milliseconds into text.
 */
#include "runtime/media_file.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace rt {

namespace {

// One parsed header: enough to compare neighbouring frames and to find where the next one starts.
struct FrameHeader {
    int version = 0;  // bits 19-20: 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
    int sampleRate = 0;
    std::size_t length = 0;
};

// ISO/IEC 11172-3 and 13818-3: layer III bit rates (kbit/s) by index, and sample rates.
constexpr std::array<int, 16> kMpeg1Rates{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
// Shared by MPEG-2 and MPEG-2.5, which frameAt tells apart only by the sample-rate divisor.
constexpr std::array<int, 16> kMpeg2Rates{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
constexpr std::array<int, 3> kMpeg1SampleRates{44100, 48000, 32000};

// Returns nothing unless the four bytes at `at` fit in the view and form a layer III header with a
// usable rate.
std::optional<FrameHeader> frameAt(std::string_view bytes, std::size_t at) {
    if (at + 4 > bytes.size()) return std::nullopt;
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
    // The sync pattern: eleven set bits across the first two bytes.
    if (b(0) != 0xFF || (b(1) & 0xE0) != 0xE0) return std::nullopt;
    const int version = (b(1) >> 3) & 3;
    const int layer = (b(1) >> 1) & 3;
    const int rateIndex = b(2) >> 4;
    const int sampleIndex = (b(2) >> 2) & 3;
    // Version value 1 is reserved, layer bits 01 mean layer III, and sample index 3 is reserved.
    if (version == 1 || layer != 1 || sampleIndex == 3) return std::nullopt;
    const int kbits = (version == 3 ? kMpeg1Rates : kMpeg2Rates)[static_cast<std::size_t>(rateIndex)];
    if (kbits == 0) return std::nullopt;  // free format or a forbidden index
    // MPEG-2 halves and MPEG-2.5 quarters the MPEG-1 sample rates, e.g. index 0 gives 44100, 22050
    // or 11025.
    const int divisor = version == 3 ? 1 : version == 2 ? 2 : 4;
    const int sampleRate = kMpeg1SampleRates[static_cast<std::size_t>(sampleIndex)] / divisor;
    const int padding = (b(2) >> 1) & 1;
    const int perFrame = version == 3 ? 144 : 72;
    // Integer division rounds down: MPEG-1 at 128 kbit/s and 44100 Hz gives 144*128000/44100 =
    // 417, or 418 with padding.
    return FrameHeader{version, sampleRate, static_cast<std::size_t>(perFrame * kbits * 1000 / sampleRate + padding)};
}

}  // namespace

// Needs the first 10 bytes; anything shorter, without the "ID3" mark or with a high bit set in the
// size bytes gives 0, the same as no tag.
std::size_t id3TagSize(std::string_view head) {
    if (head.size() < 10 || head.substr(0, 3) != "ID3") return 0;
    std::size_t body = 0;
    for (int i = 6; i < 10; ++i) {
        const auto byte = static_cast<std::uint8_t>(head[static_cast<std::size_t>(i)]);
        if (byte & 0x80) return 0;  // sizes are synchsafe
        // Each size byte carries 7 bits: bytes 00 00 02 01 give 2<<7 | 1 = 257 body bytes, so 267
        // in all without a footer.
        body = body << 7 | byte;
    }
    // A footer flag adds a second 10-byte block after the body.
    const bool footer = (static_cast<std::uint8_t>(head[5]) & 0x10) != 0;
    return 10 + body + (footer ? 10 : 0);
}

bool looksLikeMp3(std::string_view file) {
    const std::size_t start = id3TagSize(file);
    // A tag that claims the whole file or more leaves no audio and fails.
    return start < file.size() && looksLikeMp3Audio(file.substr(start));
}

bool looksLikeMp3Audio(std::string_view audio) {
    const std::size_t end = std::min(audio.size(), kMp3SearchBytes);
    constexpr int kFramesInARow = 3;
    // Only starting offsets are limited to the search window; the frames chained from one may run
    // past it up to the view's end.
    for (std::size_t at = 0; at < end; ++at) {
        const auto first = frameAt(audio, at);
        if (!first) continue;
        // The candidate is accepted only if its own length lands exactly on the next header.
        std::size_t next = at + first->length;
        int chained = 1;
        while (chained < kFramesInARow) {
            const auto frame = frameAt(audio, next);
            // A header of another version or sample rate breaks the chain, so a stray sync pattern
            // rarely passes.
            if (!frame || frame->version != first->version || frame->sampleRate != first->sampleRate) break;
            next += frame->length;
            ++chained;
        }
        if (chained == kFramesInARow) return true;
    }
    return false;
}

// Negative or zero times show as 0:00; 3725000 ms gives 1:02:05 and 65000 ms gives 1:05.
std::string playTimeText(int ms) {
    const int total = ms > 0 ? ms / 1000 : 0;
    const int hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
    // Two digits with a leading zero, enough for minutes and seconds, which stay below 60 here.
    const auto two = [](int v) { return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10); };
    if (hours > 0) return std::to_string(hours) + ":" + two(minutes) + ":" + two(seconds);
    return std::to_string(minutes) + ":" + two(seconds);
}

}  // namespace rt
