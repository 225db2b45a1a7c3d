#pragma once
// The progress window: a short count to 100 after the files are written, then the desktop shortcut.
#include <filesystem>
#include <optional>

#include "runtime/win/window.hpp"

namespace setup {

class InstallerWindow;

class ProgressWindow : public rt::Window {
public:
    explicit ProgressWindow(InstallerWindow& installer);

    void ProgressStep();
    void FinishInstallation();

private:
    InstallerWindow& installer_;
    // Asked for when the count ends, so that the completion message can say when there is none.
    bool desktopAsked_ = false;
    std::optional<std::filesystem::path> desktop_;
};

}  // namespace setup
