#pragma once
// The song list's paths as the music page and 历史管理 put them in and take them out.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// A song's path as the song list keeps it (stored text, every character kept); the short form where
// the name holds half a surrogate pair, which is no character; nothing when neither will do.
[[nodiscard]] std::optional<std::string> listableSongPath(const std::wstring& path);
// The song list's items, top to bottom, as the list and the player take them (stored text): a list
// saved as UTF-8 is converted line by line.
[[nodiscard]] std::vector<std::string> songListItems(std::string_view fileBytes);

}  // namespace app
