#pragma once
// Writing an installation: folders with their parents, the payload files through replacing writes,
// the chapter store only where none is, and the folder opened to the computer's users.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "installer/install_folder.hpp"

namespace setup {

struct StepFailure {
    StepError error;
    std::filesystem::path path;  // the folder or file the step could not make
    unsigned long systemCode = 0;
};

// The system's error code for a step on `path`, in the terms the author is told.
[[nodiscard]] StepError classifyError(DWORD code, const std::filesystem::path& path);

// The bytes of each payload file; an empty view means the installer itself is damaged.
using PayloadBytes = std::function<std::string_view(Payload)>;
// The payload compiled into this executable.
[[nodiscard]] std::string_view builtInPayload(Payload what);
// A gzip stream unpacked whole; nothing when it is damaged, cut short or followed by anything.
[[nodiscard]] std::optional<std::string> gunzip(std::string_view packed);

// Writes the installation into `folder` (already checked by checkInstallFolder); stops at the first failure.
[[nodiscard]] std::optional<StepFailure> writeInstallation(const std::filesystem::path& folder, const PayloadBytes& bytes);

// Gives the built-in Users group modify rights on the folder, inherited by everything in it, so that
// Penloom started without elevation can save into a folder under Program Files.
[[nodiscard]] bool grantUsersModify(const std::filesystem::path& folder);
// The access list it sets: `current` with the Users entry added; nullptr on failure, else free with LocalFree.
[[nodiscard]] PACL withUsersModify(PACL current);

}  // namespace setup
