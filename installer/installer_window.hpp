#pragma once
// The installer window: the install folder typed or picked, the close question, the forum link.
#include <filesystem>
#include <string>

#include "installer/install_run.hpp"
#include "runtime/ui.hpp"
#include "runtime/win/window.hpp"

namespace setup {

class InstallerWindow : public rt::Window {
public:
    // `payload` gives the bytes to install; tests may hand in their own.
    InstallerWindow(rt::Ui& ui, PayloadBytes payload = builtInPayload);

    // Started by 安装 or by Enter in the folder box.
    void RunInstallation();
    void NormaliseInstallFolder();
    // The folder box's text as the system holds it, so names outside GBK survive.
    [[nodiscard]] std::wstring folderText() const;
    [[nodiscard]] rt::Ui& ui() { return ui_; }

private:
    void created();
    [[nodiscard]] bool canClose();
    void browseFolder();
    void openForum();

    rt::Ui& ui_;
    PayloadBytes payload_;
    std::string forumAddress_;
    bool installing_ = false;
};

}  // namespace setup
