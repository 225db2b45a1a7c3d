#pragma once
// The progress window: a short count to 100 after the files are written, then the desktop shortcut.
#include <filesystem>
#include <functional>
#include <optional>

#include "runtime/ui.hpp"
#include "runtime/win/window.hpp"

namespace setup {

class ProgressWindow : public rt::Window {
public:
    // `folder`: where Penloom was installed; `finished`: run when the window goes, its shortcut made.
    ProgressWindow(rt::Ui& ui, std::filesystem::path folder, std::function<void()> finished);

    void ProgressStep();
    void FinishInstallation();

private:
    rt::Ui& ui_;
    std::filesystem::path folder_;
    std::function<void()> finished_;
    // Asked for when the count ends, so that the completion message can say when there is none.
    bool desktopAsked_ = false;
    std::optional<std::filesystem::path> desktop_;
};

}  // namespace setup
