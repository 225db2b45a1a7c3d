// The writing window's 导入TXT: the dialog over it, and the chapters it brings appended to the book.
#include <system_error>

#include "app/writing/import_window.hpp"
#include "app/writing/writing_window.hpp"
#include "runtime/charsets.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"

namespace app {

int WritingWindow::chapterCount() { return control(u8"目录框").itemCount(); }

std::size_t WritingWindow::countOf(std::string_view stored) { return stats_.countOf(stored); }

void WritingWindow::openImport() {
    if (auto* open = importDialog(); open && !open->destroyPending()) {
        open->bringToFront();
        return;
    }
    retiredImport_ = std::move(import_);
    import_ = std::make_unique<ImportDialog>(*this, app_);
    import_->create(hwnd());
    import_->control(u8"选择文件").focus();
}

bool WritingWindow::appendImported(std::span<const std::pair<std::string, std::string>> chapters) {
    if (chapters.empty() || !alive()) return false;
    auto& list = control(u8"目录框");
    const int shown = list.position();
    if (!saveChapter(shown)) {
        tellStoreRefused(u8"无法导入：本章内容未能写入章节数据库，书中没有增加任何章节。");
        return false;
    }
    // A new book's one blank chapter gives way to the book brought in, rather than standing before it.
    const bool blankBook = list.itemCount() == 1 && shown == 0 && control(u8"名称").text().empty() &&
                           rt::trimLeadingSpaces(editorText_).empty();
    if (!blankBook) leavingChapter();
    auto& store = app_.store();
    // One step: a kill leaves the book as it was or with every chapter of the file.
    const bool appended = store.appendChapters(chapters);
    if (!appended) {
        (void)core::seekLiveRecordOrEnd(store, shown + 1, app_.ui());
        tellStoreRefused(u8"无法导入：章节数据库写入失败，书中没有增加任何章节。章节数据库最多能放 200000 章。");
        return false;
    }
    std::vector<core::HistoryStore::NewChapter> versions;
    versions.reserve(chapters.size());
    for (const auto& [name, text] : chapters)
        versions.push_back({name, text, static_cast<std::uint32_t>(core::countCharacters(text))});
    if (!app_.history().chaptersAppended(versions, core::VersionReason::Imported, historyNow())) historyFailed();
    // Taken out after the import, never before: a kill between leaves it as it was, beside every chapter.
    bool blankGone = false;
    if (blankBook && core::seekLiveRecordOrEnd(store, 1, app_.ui()) && store.DeleteCurrent()) {
        blankGone = true;
        if (!app_.history().blankChapterDropped(0, historyNow())) historyFailed();
        stats_.chapterRemoved();
        shownItem_ = -1;
    }
    app_.flushStore();

    const int first = blankGone ? 0 : list.itemCount();
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(first) + chapters.size());
    for (int i = 0; i < first; ++i) names.push_back(list.itemText(i));
    for (const auto& chapter : chapters) names.push_back(rt::trimLeadingSpaces(chapter.first));
    list.setItems(names);
    stats_.chaptersImported(chapters);

    // The text files 新章 writes, one a chapter; the store holds the chapters whatever happens here.
    const std::filesystem::path folder = app_.path("\\小说文件");
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) (void)rt::createFolder(folder);
    std::size_t unwritten = 0;
    for (const auto& [name, text] : chapters)
        if (!rt::writeFileReplacing(folder / rt::toWide(core::chapterFileName(name)), text)) ++unwritten;

    list.setPosition(first);
    loadSelectedChapter();
    if (unwritten > 0 && alive()) {
        (void)app_.ui().messageBox(rt::gbk(u8"章节已全部导入，但有 ") + rt::numberText(static_cast<long long>(unwritten)) +
                                       rt::gbk(u8" 章的文本文件没能写入：\r\n") + rt::fromWide(folder.wstring()) +
                                       rt::gbk(u8"\r\n\r\n章节内容保存在章节数据库中，不受影响。请检查磁盘空间和文件夹权限。"),
                                   rt::gbk(u8"导入TXT"), rt::kMbOkExclamation);
    }
    return true;
}

}  // namespace app
