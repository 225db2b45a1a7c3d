#pragma once
// The desktop folder and shell shortcuts (.lnk).
#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace rt {

// The file-system folder of the current user's desktop; nothing when the system cannot say.
[[nodiscard]] std::optional<std::filesystem::path> desktopFolder();
// Tests: the hook answers in place of the system; an empty hook restores it.
void setDesktopFolderHook(std::function<std::optional<std::filesystem::path>()> hook);

// Creates or replaces a shortcut that records only the target and the show command. COM must be initialised.
[[nodiscard]] HRESULT createShortcut(const std::filesystem::path& link, const std::filesystem::path& target, int showCommand);

struct ShortcutInfo {
    std::filesystem::path target;
    int showCommand = 0;
    std::wstring arguments, workingFolder, description;
};
// Reads a shortcut back through the shell, as Explorer would; nothing when it cannot be read.
[[nodiscard]] std::optional<ShortcutInfo> readShortcut(const std::filesystem::path& link);

}  // namespace rt
