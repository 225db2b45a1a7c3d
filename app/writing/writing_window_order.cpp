// Chapter order in the writing window: the selected chapter one place up or down.
#include "app/store/chapter_store.hpp"
#include "app/writing/writing_window.hpp"
#include "runtime/text.hpp"

namespace app {

bool WritingWindow::orderShortcut(rt::KeyInfo key) {
    if (key.modifiers != 4 || (key.key != VK_UP && key.key != VK_DOWN)) return false;
    // Taken even where the chapter cannot move: an Alt key left to the system beeps or opens its menu.
    moveChapter(key.key == VK_UP ? -1 : 1);
    return true;
}

void WritingWindow::moveChapter(int places) {
    auto& list = control(u8"目录框");
    const int item = list.position();
    const int to = item + places;
    if (item < 0 || to < 0 || to >= list.itemCount()) return;
    auto& ui = app_.ui();
    // What was typed goes with the chapter; moved without it, a failed save would be retried elsewhere.
    if (!saveChapter(item)) {
        (void)ui.messageBox(rt::gbk(u8"无法移动章节：本章内容未能写入章节数据库。\r\n\r\n章节顺序没有改变，本章内容仍在编辑框中。"),
                            rt::gbk(u8"警告"), rt::kMbOkExclamation);
        return;
    }
    auto& store = app_.store();
    if (!core::seekLiveRecordOrEnd(store, item + 1, ui)) return;
    if (!store.moveCurrent(places)) {
        (void)ui.messageBox(rt::gbk(u8"无法移动章节：章节数据库写入失败。\r\n\r\n章节顺序没有改变。"), rt::gbk(u8"警告"),
                            rt::kMbOkExclamation);
        return;
    }
    const std::string moved = list.itemText(item);
    list.setItemText(item, list.itemText(to));
    list.setItemText(to, moved);
    if (!app_.history().chapterMoved(static_cast<std::size_t>(item), static_cast<std::size_t>(to), historyNow()))
        historyFailed();
    // The chapter on screen stays: only its place in the list changes.
    if (loadedItem_ == item) loadedItem_ = to;
    shownItem_ = to;
    list.setPosition(to);
}

}  // namespace app
