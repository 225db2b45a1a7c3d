#include "installer/installer_window.hpp"

#include "app/context/web_settings.hpp"
#include "installer/forms.hpp"
#include "installer/progress_window.hpp"
#include "runtime/text.hpp"
#include "runtime/win/dialogs.hpp"
#include "runtime/win/system.hpp"

namespace setup {

InstallerWindow::InstallerWindow(rt::Ui& ui, PayloadBytes payload)
    : rt::Window(forms::kInstallerWindow),
      ui_(ui),
      payload_(std::move(payload)),
      // The built-in address: the installer reads no settings file.
      forumAddress_(core::WebSettings().address(core::Site::Forum)) {
    onCreated([this] { created(); });
    onCanClose([this] { return canClose(); });
    on(u8"编辑框2", rt::Event::FocusLost, [this] { NormaliseInstallFolder(); });
    onKey(u8"编辑框2", rt::Event::KeyDown, [this](rt::KeyInfo key) {
        if (key.key != 13) return;
        if (key.swallow) *key.swallow = true;  // no beep from the box
        RunInstallation();
    });
    on(u8"超级按钮1", rt::Event::Clicked, [this] { browseFolder(); });
    on(u8"安装", rt::Event::Clicked, [this] { RunInstallation(); });
    on(u8"标签1", rt::Event::Clicked, [this] { openForum(); });
}

void InstallerWindow::created() {
    rt::setVisualStyle(1);
    control(u8"标签1").setText(forumAddress_ + "  " + rt::gbk(forms::kCreditLine));
}

bool InstallerWindow::canClose() {
    return ui_.messageBox(rt::gbk(u8"是否退出安装？\r\n点击‘是’退出，点击‘否’继续安装。"), rt::gbk(u8"是否退出安装"),
                          rt::kMbYesNoExclamation) == rt::kAnswerYes;
}

std::wstring InstallerWindow::folderText() const {
    HWND box = const_cast<InstallerWindow*>(this)->control(u8"编辑框2").hwnd();
    const int n = GetWindowTextLengthW(box);
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(box, text.data(), n + 1)));
    return text;
}

void InstallerWindow::NormaliseInstallFolder() {
    rt::Control& box = control(u8"编辑框2");
    const std::string text = box.text();
    const std::string result = setup::NormaliseInstallFolder(text);
    // Only a matching row changes the box: a text outside GBK must not pass through a conversion.
    if (result != text) box.setText(result);
}

void InstallerWindow::browseFolder() {
    const std::wstring chosen =
        rt::browseForFolder(hwnd(), rt::toWide(rt::gbk(forms::kBrowsePrompt)), std::filesystem::path(folderText()).parent_path());
    std::wstring text = chosen + L"\\Penloom";
    SetWindowTextW(control(u8"编辑框2").hwnd(), text.c_str());
    NormaliseInstallFolder();
}

void InstallerWindow::openForum() { (void)rt::shellOpenAddress(rt::toWide(forumAddress_)); }

void InstallerWindow::RunInstallation() {
    // Enter held down, or a click queued behind it, must not start a second run.
    if (installing_) return;
    installing_ = true;
    const std::wstring folder = folderText();
    const std::string shown = rt::fromWide(folder);
    if (const FolderFault fault = checkInstallFolder(folder); fault != FolderFault::None) {
        ui_.messageBox(refusalMessage(fault, shown), rt::gbk(u8"警告"), rt::kMbOkExclamation);
        installing_ = false;
        control(u8"编辑框2").focus();
        return;
    }
    if (const auto failure = writeInstallation(std::filesystem::path(folder), payload_)) {
        ui_.messageBox(failureMessage(failure->error, rt::fromWide(failure->path.wstring()), failure->systemCode),
                       rt::gbk(u8"警告"), rt::kMbOkExclamation);
        installing_ = false;
        return;
    }
    // Best effort: where the folder is the author's own already this changes nothing, and Penloom
    // itself warns at start when it cannot save there.
    (void)grantUsersModify(std::filesystem::path(folder));
    setVisible(false);
    ProgressWindow progress(ui_, std::filesystem::path(folder), [this] { requestDestroy(); });
    progress.runModal();
    // The progress window's end has asked for this window to go: nothing more happens here.
}

}  // namespace setup
