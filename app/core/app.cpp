#include "app/core/app.hpp"

#include <system_error>

#include "app/core/main_window.hpp"
#include "app/core/store_startup.hpp"
#include "app/core/writing_window.hpp"
#include "app/forms/resources.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "runtime/win/services.hpp"

namespace app {

Penloom::Penloom(std::filesystem::path programDir, rt::Ui& ui)
    : programDir_(std::move(programDir)),
      ui_(ui),
      // Read once; a missing file reads as empty and leaves the built-in addresses.
      web_(core::WebSettings::fromIni(rt::readFile(programDir_ / "Penloom.ini"))) {}

Penloom::~Penloom() = default;

std::filesystem::path Penloom::path(std::string_view utf8Literal) const {
    return rt::programPath(programDir_, utf8Literal);
}

void Penloom::start() {
    main_ = std::make_unique<MainWindow>(*this);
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
    if (writing_ && writing_->alive()) writing_->saveNow();
    flushStore();
}

void Penloom::flushStore() { (void)store_.Flush(); }

void Penloom::checkFolderWritable() {
    folderWritable_ = rt::folderWritable(programDir_);
    if (folderWritable_) return;
    ui_.messageBox(core::folderNotWritableMessage(programDir_), rt::gbk(u8"警告"), rt::kMbOkExclamation);
}

void Penloom::openChapterStore() {
    const std::filesystem::path folder = path("\\小说数据");
    if (!core::anyStoreFilePresent(folder)) {
        // A copied Penloom.exe without its data gets the blank store the installer would have written.
        (void)rt::createFolder(folder);
        (void)rt::writeFileReplacing(folder / "DATA.EDB", rt::resourceBytes(res::kBlankStoreMain));
        (void)rt::writeFileReplacing(folder / "DATA.edt", rt::resourceBytes(res::kBlankStoreCompanion));
    }
    if (store_.Open(path("\\小说数据\\data.edb"))) return;
    // A folder that takes no writes cannot have its store opened for writing either, and the author was
    // told so; a damaged or missing file is still worth its own word.
    const core::OpenFailure why = store_.openFailure();
    if (!folderWritable_ && why != core::OpenFailure::Damaged && why != core::OpenFailure::Missing) return;
    ui_.messageBox(core::openFailureMessage(store_), rt::gbk(u8"警告"), rt::kMbOkExclamation);
}

}  // namespace app
