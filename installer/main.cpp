#include <windows.h>

#include <objbase.h>

#include "installer/installer_window.hpp"
#include "runtime/win/handle.hpp"
#include "runtime/win/services.hpp"
#include "runtime/win/system.hpp"
#include "runtime/win/window.hpp"

namespace {

// A second installer would race the first over the same files: it brings the first one forward instead.
bool anotherInstallerRuns(rt::UniqueKernelHandle& mark) {
    mark.reset(CreateMutexW(nullptr, FALSE, L"Local\\PLMsetup-Penloom"));
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    // The first may still be starting, or counting with its window hidden.
    for (int attempt = 0; attempt < 30; ++attempt) {
        HWND w = FindWindowW(nullptr, L"PLMsetup1.0.1.4安装文件");
        if (w && !IsWindowVisible(w)) w = FindWindowW(nullptr, L"PLMsetup");
        if (w) {
            SetForegroundWindow(rt::windowTakingInput(w));
            break;
        }
        Sleep(100);
    }
    return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    rt::enablePerMonitorDpi();
    rt::UniqueKernelHandle mark;
    if (anotherInstallerRuns(mark)) return 0;
    // The folder dialog and the shortcut are shell objects of this thread.
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    rt::registerClasses(instance);
    rt::Win32Ui ui;
    int code = 0;
    {
        setup::InstallerWindow window(ui);
        window.create();
        code = rt::runMessageLoop();
    }
    CoUninitialize();
    return code;
}
