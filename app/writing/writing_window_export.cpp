// Export of the book from the writing window: what the author sees goes into the store first, then the
// export dialog reads the chapters from the store.
#include "app/store/chapter_store.hpp"
#include "app/writing/writing_window.hpp"

namespace app {

void WritingWindow::exportBook() {
    saveNow();
    auto& list = control(u8"目录框");
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(list.itemCount()));
    for (int i = 0; i < list.itemCount(); ++i) names.push_back(list.itemText(i));
    ExportDialog dialog(app_, std::move(names), [this](std::span<const int> items) { return readForExport(items); });
    dialog.countBy(stats_.rule());
    std::optional<ChapterSpan> check;
    dialog.offerCheck(publishTools_->hitCounter(), [&check](int first, int last) { check = ChapterSpan{first, last}; });
    dialog.runModal(hwnd());
    if (alive() && visible()) SetForegroundWindow(hwnd());
    if (check && alive()) publishTools_->openCheck(check);
}

// Each slice is read in one go, never across a message: every save writes the record under the cursor,
// which must be back on the chapter on screen before the next tick (and other readers put it back too).
std::vector<StoredChapter> WritingWindow::readForExport(std::span<const int> items) {
    std::vector<StoredChapter> out;
    out.reserve(items.size());
    auto& store = app_.store();
    auto& list = control(u8"目录框");
    store.GoFirst();
    int item = 0;
    for (std::size_t next = 0; next < items.size() && !store.IsPastEnd(); store.Skip(1)) {
        if (store.IsDeleted()) continue;
        if (item++ != items[next]) continue;
        StoredChapter c;
        c.name = store.ReadField(core::nameFieldName());
        c.text = store.ReadField(core::contentFieldName());
        c.damaged = store.lastReadDamaged();
        out.push_back(std::move(c));
        ++next;
    }
    // An item without its record (never seen) is told as a chapter that cannot be read, not left out.
    for (std::size_t k = out.size(); k < items.size(); ++k) out.push_back({list.itemText(items[k]), "", true});
    const int shown = list.position();
    if (shown >= 0) (void)core::seekLiveRecordOrEnd(store, shown + 1, app_.ui());
    return out;
}

}  // namespace app
