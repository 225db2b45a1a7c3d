#include <windows.h>

#include <objbase.h>

#include "installer/installer_window.hpp"
#include "runtime/win/services.hpp"
#include "runtime/win/window.hpp"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    rt::enablePerMonitorDpi();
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
