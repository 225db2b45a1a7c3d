#include "app/tools/history_window.hpp"

#include "app/forms/forms.hpp"
#include "runtime/files.hpp"

namespace app {

HistoryWindow::HistoryWindow(Penloom& app, std::function<void(const std::string&)> save)
    : rt::Window(forms::k历史管理), app_(app), save_(std::move(save)) {
    onCreated([this] { created(); });
    onDestroying([this] { destroying(); });
}

void HistoryWindow::created() {
    loaded_ = rt::readFile(app_.path("\\歌曲目录.gq"));
    control(u8"编辑框1").setText(loaded_);
}

void HistoryWindow::destroying() { writeBack(); }

LRESULT HistoryWindow::handleMessage(UINT msg, WPARAM wp, LPARAM, bool& handled) {
    handled = false;
    // Windows can end without closing this window: what was typed in the box is written as a close would.
    if (msg == WM_QUERYENDSESSION || (msg == WM_ENDSESSION && wp)) {
        writeBack();
        handled = true;
        return msg == WM_QUERYENDSESSION ? TRUE : 0;
    }
    return 0;
}

void HistoryWindow::writeBack() {
    HWND box = control(u8"编辑框1").hwnd();
    // Unchanged, the file goes back byte for byte, even where its bytes are no text the box can hold.
    const bool edited = SendMessageW(box, EM_GETMODIFY, 0, 0) != 0;
    save_(edited ? control(u8"编辑框1").text() : loaded_);
}

}  // namespace app
