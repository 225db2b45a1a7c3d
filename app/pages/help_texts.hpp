#pragma once
// The texts of the help page that come from the files of this installation: the release history and
// the checksum lists, built from what the files say about themselves. GBK, lines ended by CR LF.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/pages/checksums.hpp"
#include "runtime/datetime.hpp"

namespace core {

// What one file of the installation shows.
struct FileFacts {
    std::string name;     // as shown, e.g. "Penloom.exe" or "小说数据\DATA.EDB"
    std::string version;  // empty for files without one
    std::uint64_t size = 0;
    rt::LocalDateTime modified;
    std::optional<FileSums> sums;
    std::string note;  // said in place of the sums while they are missing
};

// The line between entries.
inline constexpr std::string_view kEntrySeparator = "========================";

// 2025年3月4日 09:05:07: the whole time, for comparing with what a file manager shows.
[[nodiscard]] std::string fileTimeText(const rt::LocalDateTime& t);

// The checksum list of group md5: name, version, size in bytes, modification time, then MD5, SHA1 and
// CRC32 in hexadecimal (or the note), entries separated by kEntrySeparator; `none` when the list is empty.
[[nodiscard]] std::string checksumText(std::span<const FileFacts> files, std::string_view none);

// 历史版本: the running program's own entry, and the installer's, of which only the version is known here.
[[nodiscard]] std::string programHistoryText(const FileFacts& program);
[[nodiscard]] std::string installerHistoryText(std::string_view version);

// 透明标签7: the forum's address, a blank, and the forum's motto.
[[nodiscard]] std::string forumLinkText(std::string_view forumAddress);

}  // namespace core
