#pragma once
// Services that keep our windows working while they wait: message boxes, and work or a process waited for.
#include <windows.h>

#include <functional>
#include <string>

#include "runtime/ui.hpp"

namespace rt {

// Message boxes through the system, and the immediate end through ExitProcess.
class Win32Ui : public Ui {
public:
    int messageBox(const std::string& text, const std::string& caption, int flags) override;
    void endProgram(int exitCode) override;
    // Tests observe the end instead of the process ending.
    static void setEndHook(std::function<void(int)> hook);
};

// Runs work on a thread of its own while this thread's windows keep working, their keys too, and returns
// once it has ended, however long that takes; false when it could not start or ended by an exception.
[[nodiscard]] bool runPumping(const std::function<void()>& work);
// Waits for a process while the program's windows keep working; false on time-out.
bool waitPumping(HANDLE process, int timeoutMs);

}  // namespace rt
