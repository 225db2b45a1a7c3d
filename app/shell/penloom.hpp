#pragma once
// The running application: the context every window is handed, and the two windows it owns and wires
// together.
#include <filesystem>
#include <memory>

#include "app/context/context.hpp"
#include "runtime/ui.hpp"

namespace app {

class MainWindow;
class WritingWindow;

class Penloom : public Context {
public:
    Penloom(std::filesystem::path programDir, rt::Ui& ui);
    ~Penloom();

    // Program start, step 1: the main window, whose creation runs the start-up sequence.
    void start();

    // Opens the writing window beside the main window, or brings the open one to the front.
    void openWritingWindow();

    [[nodiscard]] MainWindow* mainWindow() { return main_.get(); }
    [[nodiscard]] WritingWindow* writingWindow() { return writing_.get(); }

    // Windows is ending the session: the chapter on screen goes into the store and the store to the disk,
    // before the process may be ended without any further message.
    void saveForSessionEnd();

    // Start-up steps the main window runs (see startup.hpp), for tests that run them alone.
    void checkFolderWritable();
    void openChapterStore();

private:
    bool folderWritable_ = true;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<WritingWindow> writing_;
    std::unique_ptr<WritingWindow> retired_;  // a destroyed window is freed on the next opening, never inside its own events
};

}  // namespace app
