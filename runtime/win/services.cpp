#include "runtime/win/services.hpp"

#include "runtime/text.hpp"
#include "runtime/win/handle.hpp"
#include "runtime/win/window.hpp"

namespace rt {

namespace {

std::function<void(int)>& endHookSlot() {
    static std::function<void(int)> hook;
    return hook;
}

}  // namespace

int Win32Ui::messageBox(const std::string& text, const std::string& caption, int flags) {
    UINT type = MB_OK;
    switch (flags) {
        case kMbOkExclamation: type = MB_OK | MB_ICONEXCLAMATION; break;
        case kMbOkCancelExclamation: type = MB_OKCANCEL | MB_ICONEXCLAMATION; break;
        case kMbYesNoExclamation: type = MB_YESNO | MB_ICONEXCLAMATION; break;
        default: break;
    }
    // Owned by the active window unless that window is about to go: destroying an owner closes its box.
    // A window that stays takes over the box (the main window under a closing writing window): it gets the
    // activation back when the box goes, where an ownerless box would leave no window taking keys.
    HWND owner = GetActiveWindow();
    if (owner && isDestroyPending(owner)) owner = stayingWindow(owner);
    if (!owner) type |= MB_TASKMODAL;
    std::wstring wtext = toWide(text);
    std::wstring wcaption = toWide(caption.empty() ? gbk(u8"信息：") : caption);
    // The caller acts on the answer: the program must not end inside the box's loop.
    ProgramHold hold;
    switch (MessageBoxW(owner, wtext.c_str(), wcaption.c_str(), type)) {
        case IDCANCEL: return kAnswerCancel;
        case IDYES: return kAnswerYes;
        case IDNO: return kAnswerNo;
        default: return kAnswerOk;
    }
}

void Win32Ui::endProgram(int exitCode) {
    if (endHookSlot()) {
        endHookSlot()(exitCode);
        return;
    }
    ExitProcess(static_cast<UINT>(exitCode));
}

void Win32Ui::setEndHook(std::function<void(int)> hook) { endHookSlot() = std::move(hook); }

namespace {

struct PumpedJob {
    const std::function<void()>* work = nullptr;
    bool ok = false;
};

DWORD WINAPI runPumpedJob(void* parameter) {
    auto* job = static_cast<PumpedJob*>(parameter);
    try {
        (*job->work)();
        job->ok = true;
    } catch (...) {
        job->ok = false;
    }
    return 0;
}

}  // namespace

bool runPumping(const std::function<void()>& work) {
    PumpedJob job{&work};
    UniqueKernelHandle thread(CreateThread(nullptr, 0, runPumpedJob, &job, 0, nullptr));
    if (!thread) return false;
    HANDLE h = thread.get();
    bool quit = false;
    int quitCode = 0;
    // The work holds references to its caller's frame: it is waited for to its end, even past WM_QUIT.
    for (;;) {
        const DWORD r = quit ? WaitForSingleObject(h, INFINITE) : MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_ALLINPUT);
        if (r != WAIT_OBJECT_0 + 1) {
            if (r != WAIT_OBJECT_0) (void)WaitForSingleObject(h, INFINITE);
            break;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = static_cast<int>(msg.wParam);
                break;
            }
            if (translateDialogKey(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (quit) PostQuitMessage(quitCode);
    return job.ok;
}

bool waitPumping(HANDLE process, int timeoutMs) {
    if (!process) return true;
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    for (;;) {
        ULONGLONG now = GetTickCount64();
        if (now >= end) return false;
        DWORD r = MsgWaitForMultipleObjects(1, &process, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) return true;
        if (r != WAIT_OBJECT_0 + 1) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return false;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

}  // namespace rt
