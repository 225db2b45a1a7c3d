/*
 * Shows the start-up splash. On creation it creates the data folders and writes the offline page,
 * ignoring failures. Each timer tick then advances its progress bar.
 */
#include "app/shell/splash.hpp"

#include "app/forms/forms.hpp"
#include "app/forms/resources.hpp"
#include "runtime/files.hpp"
#include "runtime/win/system.hpp"

namespace app {

namespace {
constexpr int kBarEnd = 50;
}

Splash::Splash(Context& app) : rt::Window(forms::k启动界面), app_(app) {
    onCreated([this] { created(); });
    on(u8"时钟1", rt::Event::Tick, [this] { tick(); });
}

void Splash::created() {
    auto& bar = control(u8"进度条1");
    bar.setPosition(bar.position() + 1);
    for (const char* folder : {"\\小说文件", "\\小说文件备份", "\\自动保存", "\\自动保存备份", "\\小说大纲"}) {
        (void)rt::createFolder(app_.path(folder));
    }
    (void)rt::writeFileReplacing(app_.path("\\index.htm"), rt::resourceBytes(res::kOfflinePage));
}

void Splash::tick() {
    auto& bar = control(u8"进度条1");
    if (visible()) bar.setPosition(bar.position() + 1);
    // The bar starts one step in from created and gains a step per tick only while visible. At
    // kBarEnd the timer period is set to 0 and the splash asks to be destroyed.
    if (bar.position() == kBarEnd) {
        control(u8"时钟1").setTimerPeriod(0);
        requestDestroy();
    }
}

}  // namespace app
