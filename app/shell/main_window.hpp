#pragma once
// 软件主界面: navigation buttons, the five pages, tray, minimise and close; its creation runs start-up.
#include <functional>

#include "app/context/context.hpp"
#include "app/pages/browser_page.hpp"
#include "app/pages/help_page.hpp"
#include "app/pages/music_page.hpp"
#include "app/pages/novel_settings_page.hpp"
#include "runtime/win/window.hpp"

namespace app {

class MainWindow : public rt::Window {
public:
    // What the main window asks of the program that owns it.
    struct Shell {
        std::function<void()> openWritingWindow;
        std::function<void()> saveForSessionEnd;
    };
    MainWindow(Context& app, Shell shell);

    void 按钮_码字_clicked();
    void 按钮_托盘_clicked();
    void trayEvent(int argument);
    [[nodiscard]] HelpPage& helpPage() { return help_; }
    [[nodiscard]] MusicPage& musicPage() { return music_; }

protected:
    LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;

private:
    void created();
    void showPage(int page);
    bool switchPageByKey(rt::KeyInfo key);
    void reloadSongList();
    Context& app_;
    Shell shell_;
    bool folderWritable_ = true;
    NovelSettingsPage novelSettings_{*this, app_};
    BrowserPage browser_{*this, app_};
    HelpPage help_{*this, app_};
    MusicPage music_{*this, app_};
};

}  // namespace app
