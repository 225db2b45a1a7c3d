/*
 * Runs the application as the context every window gets. start builds the main window with two
 * callbacks that lead back into Penloom, and creating that window runs start-up. Only one writing
 * window is kept open at a time. A replaced window is parked in retired_ and freed on the
 * following opening. Session end saves the open writing window's text, then flushes the store.
 */
#include "app/shell/penloom.hpp"

#include "app/shell/main_window.hpp"
#include "app/shell/startup.hpp"
#include "app/writing/writing_window.hpp"

namespace app {

Penloom::Penloom(std::filesystem::path programDir, rt::Ui& ui) : Context(std::move(programDir), ui) {}

Penloom::~Penloom() = default;

void Penloom::start() {
    // The lambdas capture this, and Penloom owns main_ through unique_ptr, so the callbacks are
    // destroyed with it.
    main_ = std::make_unique<MainWindow>(*this, MainWindow::Shell{
                                                    .openWritingWindow = [this] { openWritingWindow(); },
                                                    .saveForSessionEnd = [this] { saveForSessionEnd(); },
                                                });
    main_->create();
}

void Penloom::openWritingWindow() {
    // Two writing windows would share the store's single cursor: bring the open one forward instead.
    if (writing_ && writing_->alive()) {
        writing_->bringToFront();
        return;
    }
    retired_ = std::move(writing_);
    writing_ = std::make_unique<WritingWindow>(*this);
    writing_->create();
}

void Penloom::saveForSessionEnd() {
    // A closed window has nothing to save, but flushStore runs either way.
    if (writing_ && writing_->alive()) writing_->saveNow();
    flushStore();
}

void Penloom::checkFolderWritable() { folderWritable_ = app::checkFolderWritable(*this); }

void Penloom::openChapterStore() { app::openChapterStore(*this, folderWritable_); }

}  // namespace app
