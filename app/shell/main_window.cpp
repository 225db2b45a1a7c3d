#include "app/shell/main_window.hpp"

#include "app/shell/splash.hpp"
#include "app/shell/startup.hpp"
#include "app/writing/backup.hpp"
#include "app/forms/forms.hpp"
#include "app/forms/resources.hpp"
#include "runtime/win/system.hpp"

namespace app {

MainWindow::MainWindow(Context& app, Shell shell) : rt::Window(forms::k软件主界面), app_(app), shell_(std::move(shell)) {
    onCreated([this] { created(); });
    onDestroying([this] {
        app_.flushStore();
        app_.trace("BackupChapterFiles");
        BackupChapterFiles(app_);
    });
    onTray([this](int argument) { trayEvent(argument); });
    on(u8"按钮_码字", rt::Event::Clicked, [this] { 按钮_码字_clicked(); });
    on(u8"按钮_大纲", rt::Event::Clicked, [this] { showPage(1); });
    on(u8"按钮_音乐", rt::Event::Clicked, [this] {
        showPage(2);
        reloadSongList();
    });
    on(u8"按钮_搜索", rt::Event::Clicked, [this] { showPage(3); });
    on(u8"按钮_帮助", rt::Event::Clicked, [this] {
        showPage(4);
        app_.trace("HelpPageStep");
        help_.step();
    });
    on(u8"按钮_托盘", rt::Event::Clicked, [this] { 按钮_托盘_clicked(); });
    on(u8"按钮_最小化", rt::Event::Clicked, [this] { setState(2); });
    on(u8"按钮_关闭", rt::Event::Clicked, [this] { requestDestroy(); });
    on(u8"按钮_开始码字", rt::Event::Clicked, [this] { shell_.openWritingWindow(); });
    onShortcut([this](rt::KeyInfo key) { return switchPageByKey(key); });
}

bool MainWindow::switchPageByKey(rt::KeyInfo key) {
    // Ctrl+Tab and Ctrl+PageDown go on to the next page, with Shift (or PageUp) back, as tabbed windows do;
    // each goes through its navigation button, so the music list and the help page are as a click leaves them.
    static constexpr std::u8string_view kNavigation[] = {u8"按钮_码字", u8"按钮_大纲", u8"按钮_音乐", u8"按钮_搜索",
                                                         u8"按钮_帮助"};
    int step = 0;
    if (key.key == VK_TAB && (key.modifiers == 1 || key.modifiers == 3)) step = key.modifiers == 1 ? 1 : -1;
    if ((key.key == VK_NEXT || key.key == VK_PRIOR) && key.modifiers == 1) step = key.key == VK_NEXT ? 1 : -1;
    if (step == 0) return false;
    rt::Control& pages = control(u8"选择夹1");
    const int count = static_cast<int>(std::size(kNavigation));
    const int next = ((pages.currentPage() + step) % count + count) % count;
    SendMessageW(control(kNavigation[next]).hwnd(), BM_CLICK, 0, 0);
    if (!alive()) return true;
    if (!focusFirstWithin(pages.pageWindow(pages.currentPage()))) control(kNavigation[next]).focus();
    return true;
}

void MainWindow::created() {
    rt::tagWindowForFolder(hwnd(), app_.programDir(), true);
    browser_.created();
    help_.created();
    music_.created();
    {
        Splash splash(app_);
        splash.runModal();
    }
    app_.trace("SplashClosed");
    rt::setVisualStyle(2);
    folderWritable_ = checkFolderWritable(app_);
    reloadSongList();
    app_.trace("OpenChapterStore");
    openChapterStore(app_, folderWritable_);
    setEnabled(true);
    app_.trace("MainWindowEnabled");
}

LRESULT MainWindow::handleMessage(UINT msg, WPARAM wp, LPARAM, bool& handled) {
    handled = false;
    if (msg == WM_QUERYENDSESSION || (msg == WM_ENDSESSION && wp)) {
        // With the writing window open it saves too; the second of the two costs one compare.
        shell_.saveForSessionEnd();
        handled = true;
        return msg == WM_QUERYENDSESSION ? TRUE : 0;
    }
    return 0;
}

void MainWindow::showPage(int page) { control(u8"选择夹1").setCurrentPage(page); }

void MainWindow::reloadSongList() {
    app_.trace("ReloadSongList");
    music_.ReloadSongList();
}

void MainWindow::按钮_码字_clicked() { showPage(0); }

void MainWindow::按钮_托盘_clicked() {
    showTrayIcon(res::kTrayIcon);
    setVisible(false);
}

void MainWindow::trayEvent(int argument) {
    if (argument != 1) return;
    int s = state();
    if (s == 2 || s == 3) {
        setState(0);
        return;
    }
    // A state request while hidden is not applied, so a window hidden to the tray comes back normal.
    setState(2);
    setVisible(true);
}

}  // namespace app
