#include "installer/progress_window.hpp"

#include <charconv>
#include <string>

#include "installer/forms.hpp"
#include "installer/install_folder.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "runtime/win/shell_links.hpp"

namespace setup {

namespace {
constexpr UINT kNeverSent = WM_APP + 0x3FFF;
}  // namespace

ProgressWindow::ProgressWindow(rt::Ui& ui, std::filesystem::path folder, std::function<void()> finished)
    : rt::Window(forms::kProgressWindow), ui_(ui), folder_(std::move(folder)), finished_(std::move(finished)) {
    on(u8"时钟1", rt::Event::Tick, [this] { ProgressStep(); });
    onDestroying([this] { FinishInstallation(); });
    // No close box and a short count: Alt+F4 must not cut the installation's end short.
    onCanClose([] { return false; });
}

void ProgressWindow::ProgressStep() {
    rt::Control& counter = control(u8"透明标签1");
    const std::string text = counter.text();
    int value = 0;
    (void)std::from_chars(text.data(), text.data() + text.size(), value);
    // A tick already queued when the count ended changes nothing.
    if (value >= 100) return;
    ++value;
    counter.setText(std::to_string(value));
    if (value == 30) {
        control(u8"时钟1").setTimerPeriod(1);
        control(u8"透明标签3").setText(rt::gbk(forms::kExtractingText));
    }
    // Drawn now, not when the queue is next empty: the completion box opens within this tick, and until
    // the box's own loop painted them the labels still showed 99 (seen under Wine).
    RedrawWindow(hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (value == 100) {
        control(u8"时钟1").setTimerPeriod(0);
        // Wine hands a window's drawing to the X server only once its thread finds no message waiting, so the
        // box showed on screen over a 99 for a moment; a look for a message never sent gets it there first.
        MSG none{};
        PeekMessageW(&none, hwnd(), kNeverSent, kNeverSent, PM_NOREMOVE);
        desktop_ = rt::desktopFolder();
        desktopAsked_ = true;
        ui_.messageBox(completionMessage(desktop_.has_value()), std::string(), rt::kMbOk);
        requestDestroy();
    }
}

void ProgressWindow::FinishInstallation() {
    if (!desktopAsked_) desktop_ = rt::desktopFolder();
    if (desktop_) {
        const std::filesystem::path link = *desktop_ / L"Penloom.lnk";
        const std::filesystem::path target = rt::programPath(folder_, "\\Penloom.exe");
        if (FAILED(rt::createShortcut(link, target, SW_SHOW))) {
            ui_.messageBox(shortcutFailureMessage(rt::fromWide(link.wstring()), rt::fromWide(target.wstring())),
                                       rt::gbk(u8"警告"), rt::kMbOkExclamation);
        }
    }
    if (finished_) finished_();
}

}  // namespace setup
