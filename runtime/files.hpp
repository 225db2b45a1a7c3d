#pragma once
// Whole-file operations. Callers that deliberately ignore failure say so with (void).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

namespace fs = std::filesystem;

// A missing or unreadable file reads as empty.
[[nodiscard]] std::string readFile(const fs::path& path);
// Nothing when the file is missing or cannot be read, so a caller can tell that from an empty file.
[[nodiscard]] std::optional<std::string> readFileChecked(const fs::path& path);
// Creates or replaces the file with exactly these bytes.
[[nodiscard]] bool writeFile(const fs::path& path, std::string_view bytes);
// The same for a file a person relies on: the bytes go to a temporary file beside it, reach the disk,
// and then replace the file in one step, so a kill or a full disk leaves the old file or the new one,
// never a piece. The temporary file is named after the target with kReplacingSuffix.
[[nodiscard]] bool writeFileReplacing(const fs::path& path, std::string_view bytes);
// The same without waiting for the disk: a kill still leaves the old or the new file, a power cut may
// not. For a file rewritten at every keystroke, where a flush each time would stall the typing.
[[nodiscard]] bool writeFileReplacingUnflushed(const fs::path& path, std::string_view bytes);
// A byte-for-byte copy made the same way; false when the source cannot be read.
[[nodiscard]] bool copyFileReplacing(const fs::path& from, const fs::path& to);
inline constexpr std::string_view kReplacingSuffix = ".penloom-new";
// Each platform's part of the two above: temporary file, optional flush, one replace. On failure the
// system's error (GetLastError, errno) says why.
[[nodiscard]] bool replaceFileWith(const fs::path& path, std::string_view bytes, bool flush);
[[nodiscard]] bool copyFile(const fs::path& from, const fs::path& to);
[[nodiscard]] bool deleteFile(const fs::path& path);
// Whether a new file can be made in the folder: tried with a file that goes again at once.
[[nodiscard]] bool folderWritable(const fs::path& folder);
// One level only: the parent must exist. An existing folder counts as success.
[[nodiscard]] bool createFolder(const fs::path& path);

// Program directory followed by a literal that begins with a backslash ("\小说数据\data.edb").
[[nodiscard]] fs::path programPath(const fs::path& programDir, std::string_view utf8Literal);

}  // namespace rt
