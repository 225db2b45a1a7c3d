#include "app/writing/chapter_history_window.hpp"

namespace app {

// The windows themselves are still to come; the tools open nothing yet.
class ChapterHistoryWindow : public rt::Window {};
class DeletedChaptersWindow : public rt::Window {};

HistoryTools::HistoryTools(HistoryHost& host, Context& app) : host_(host), app_(app) {}
HistoryTools::~HistoryTools() = default;
void HistoryTools::openHistory() {}
void HistoryTools::openDeleted() {}
bool HistoryTools::shortcut(rt::KeyInfo) { return false; }
void HistoryTools::chapterShown() {}
ChapterHistoryWindow* HistoryTools::historyWindow() { return nullptr; }
DeletedChaptersWindow* HistoryTools::deletedWindow() { return nullptr; }

}  // namespace app
