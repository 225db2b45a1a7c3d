#pragma once
// What the media player decides from a file's bytes and shows as text, on any platform.
#include <string>
#include <string_view>

namespace rt {

// Whether a whole file holds MPEG-1/2/2.5 audio layer III: past an ID3v2 tag, within its first
// kMp3SearchBytes, three frames in a row whose headers agree and whose lengths lead from one to the next.
// Random bytes and other formats fail; MCI alone was seen to "play" random bytes under Wine.
[[nodiscard]] bool looksLikeMp3(std::string_view file);
inline constexpr std::size_t kMp3SearchBytes = 64 * 1024;
// The same decided from pieces of a file: the size of the ID3v2 tag its first 10 bytes announce (0 for
// none), and the kMp3AudioBytes behind the tag.
[[nodiscard]] std::size_t id3TagSize(std::string_view head);
[[nodiscard]] bool looksLikeMp3Audio(std::string_view audio);
inline constexpr std::size_t kMp3AudioBytes = kMp3SearchBytes + 3 * 1441;  // three of the longest frames more

// A play time as players show it: m:ss, from an hour on h:mm:ss; whole seconds, rounded down.
[[nodiscard]] std::string playTimeText(int ms);

}  // namespace rt
