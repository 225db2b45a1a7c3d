/*
 * Declares the main window: an rt::Window whose messages reach handleMessage and which holds four
 * page objects, each built from the window and the application.
 */
#pragma once
#include "app/core/app.hpp"
#include "app/tools/browser_page.hpp"
#include "app/tools/help_page.hpp"
#include "app/tools/music_page.hpp"
#include "app/tools/novel_settings_page.hpp"
#include "runtime/win/window.hpp"

namespace app {

// 软件主界面: navigation buttons, the five pages, tray, minimise and close.
class MainWindow : public rt::Window {
public:
    explicit MainWindow(Penloom& app);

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
    Penloom& app_;
    // Members are built in declaration order, so app_ must stay above every page that is handed
    // it.
    NovelSettingsPage novelSettings_{*this, app_};
    BrowserPage browser_{*this, app_};
    HelpPage help_{*this, app_};
    MusicPage music_{*this, app_};
};

}  // namespace app
