/*
 * Implements the export dialog. Each change of the chosen chapters updates the chapter-count label
 * and, when offerCheck supplied a counter, counts the 发布检查 hits of the chosen chapters not yet
 * counted: one slice now, the rest on timer ticks, with results cached in hitsOf_. 导出 reads the
 * chapters in slices while pumping messages, converts them with runPumping, asks for a file and
 * writes it with runPumping. busy_ stops counting and a second export while this work runs;
 * writing_ keeps the dialog from closing while the file is written.
 */
#include "app/writing/export_dialog.hpp"

#include <algorithm>
#include <iterator>

#include "app/forms/forms.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "runtime/win/dialogs.hpp"
#include "runtime/win/services.hpp"
#include "runtime/win/system.hpp"

namespace app {

namespace {
// The controls setBusy disables while working; 导出 and 取消 are handled on their own there.
constexpr std::u8string_view kChoices[] = {u8"编码_GBK", u8"编码_GB18030", u8"编码_UTF8", u8"范围_全部", u8"范围_选中", u8"章节列表"};
}

ExportDialog::ExportDialog(Context& app, std::vector<std::string> names, ChapterReader read)
    : rt::Window(forms::k导出全书), app_(app), names_(std::move(names)), read_(std::move(read)) {
    onCreated([this] { created(); });
    // While writing_ is set, the close box and Esc are refused; during reading and conversion the
    // dialog may still close, which readChapters and the checks after runPumping detect.
    onCanClose([this] { return !writing_; });
    on(u8"章节列表", rt::Event::SelectionChanged, [this] {
        // Choosing chapters in the list means exporting those.
        control(u8"范围_选中").setChecked(true);
        chaptersChanged();
    });
    on(u8"范围_全部", rt::Event::Clicked, [this] { chaptersChanged(); });
    on(u8"范围_选中", rt::Event::Clicked, [this] { chaptersChanged(); });
    on(u8"导出", rt::Event::Clicked, [this] { 导出_clicked(); });
    on(u8"取消", rt::Event::Clicked, [this] {
        if (!writing_) requestDestroy();
    });
    on(u8"时钟_检查", rt::Event::Tick, [this] { countSlice(); });
    on(u8"待检查", rt::Event::Clicked, [this] {
        const std::vector<int> items = chosenItems();
        // Ignored while an export runs, with nothing chosen, or when offerCheck gave no opener;
        // otherwise the first and last chosen items are the range passed on.
        if (busy_ || items.empty() || !openCheck_) return;
        openCheck_(items.front(), items.back());
        requestDestroy();
    });
}

void ExportDialog::offerCheck(HitCounter count, std::function<void(int first, int last)> open) {
    countHits_ = std::move(count);
    openCheck_ = std::move(open);
}

void ExportDialog::created() {
    control(u8"待检查").setVisible(false);
    control(u8"编码_GBK").setChecked(true);
    control(u8"范围_全部").setChecked(true);
    control(u8"章节列表").setItems(names_);
    chaptersChanged();
}

void ExportDialog::chaptersChanged() {
    if (busy_) return;
    control(u8"标签_章数").setText(rt::gbk(u8"将导出 ") + rt::numberText(static_cast<long long>(chosenItems().size())) +
                                   rt::gbk(u8" 章"));
    countHits();
}

void ExportDialog::countHits() {
    if (!countHits_) return;
    // resize only fills new entries with -1, so counts already made survive a change of choice and
    // only newly chosen chapters are read again.
    hitsOf_.resize(names_.size(), -1);
    counting_.clear();
    for (int item : chosenItems()) {
        if (hitsOf_[static_cast<std::size_t>(item)] < 0) counting_.push_back(item);
    }
    // The first slice is counted at once, so a choice of 50 or fewer uncounted chapters shows its
    // total without the timer; 120 uncounted take 50 now, then 50 and 20 on two ticks.
    countSlice();
    if (!counting_.empty()) control(u8"时钟_检查").setTimerPeriod(1);
}

// A slice of the chosen chapters counted; the count is shown once all of them are.
void ExportDialog::countSlice() {
    auto& link = control(u8"待检查");
    // Returns before the timer is stopped, so ticks keep arriving; setBusy(false) then rebuilds
    // counting_ through chaptersChanged.
    if (busy_) return;  // the export reads the store itself: counting waits till it is done
    if (!counting_.empty()) {
        const std::size_t n = std::min<std::size_t>(kCheckSlice, counting_.size());
        const std::vector<int> items(counting_.begin(), counting_.begin() + static_cast<std::ptrdiff_t>(n));
        const std::vector<StoredChapter> part = read_(items);
        // Bounded by part.size() as well, in case the reader returns fewer chapters than asked.
        for (std::size_t k = 0; k < n && k < part.size(); ++k) {
            // A damaged chapter is recorded as 0 rather than left at -1, so it is not read again
            // on every change.
            hitsOf_[static_cast<std::size_t>(items[k])] = part[k].damaged ? 0 : static_cast<long long>(countHits_(part[k].text));
        }
        counting_.erase(counting_.begin(), counting_.begin() + static_cast<std::ptrdiff_t>(n));
        if (!counting_.empty()) {
            link.setText(rt::gbk(u8"正在做发布检查…"));
            link.setEnabled(false);
            link.setVisible(true);
            return;
        }
    }
    control(u8"时钟_检查").setTimerPeriod(0);
    long long total = 0;
    const std::vector<int> items = chosenItems();
    // Items left at -1 (the reader returned too few) add nothing instead of subtracting.
    for (int item : items) total += std::max(hitsOf_[static_cast<std::size_t>(item)], 0LL);
    link.setText(total > 0 ? rt::numberText(total) + rt::gbk(u8" 处待检查") : rt::gbk(u8"发布检查：没有查到问题"));
    link.setEnabled(!items.empty());
    link.setVisible(!items.empty());
}

std::vector<int> ExportDialog::chosenItems() {
    // May be empty when nothing is selected in the list; 导出 then warns.
    if (control(u8"范围_选中").checked()) return control(u8"章节列表").selectedItems();
    std::vector<int> all(names_.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    return all;
}

core::ExportEncoding ExportDialog::chosenEncoding() {
    if (control(u8"编码_GB18030").checked()) return core::ExportEncoding::Gb18030;
    if (control(u8"编码_UTF8").checked()) return core::ExportEncoding::Utf8Bom;
    // GBK whenever neither of the other two is checked.
    return core::ExportEncoding::Gbk;
}

void ExportDialog::setBusy(bool busy) {
    // A disabled control loses the keyboard's focus: it goes back where it was once the work is done.
    if (busy && !busy_) focusBefore_ = GetFocus();
    busy_ = busy;
    for (auto name : kChoices) control(name).setEnabled(!busy);
    control(u8"导出").setEnabled(!busy);
    // 取消 stays usable while reading and converting and is disabled only once writing_ is set.
    control(u8"取消").setEnabled(!writing_);
    if (busy) return;
    // Replaces the progress text with the chapter count again and restarts the hit counting that
    // waited.
    chaptersChanged();
    // The focus goes back only to a window that still exists and belongs to this dialog.
    if (focusBefore_ && IsWindow(focusBefore_) && IsChild(hwnd(), focusBefore_)) SetFocus(focusBefore_);
    focusBefore_ = nullptr;
}

void ExportDialog::showProgress(std::u8string_view what) { control(u8"标签_章数").setText(rt::gbk(what)); }

bool ExportDialog::readChapters(const std::vector<int>& items, std::vector<StoredChapter>& out) {
    out.reserve(items.size());
    // 450 chapters are read as 200, 200 and 50, with messages pumped after each slice.
    for (std::size_t from = 0; from < items.size(); from += kSlice) {
        const std::size_t n = std::min(kSlice, items.size() - from);
        std::vector<StoredChapter> part = read_(std::span<const int>(items).subspan(from, n));
        std::move(part.begin(), part.end(), std::back_inserter(out));
        // Progress appears only when the reading takes more than one slice.
        if (items.size() > kSlice) {
            control(u8"标签_章数").setText(rt::gbk(u8"正在读取 ") + rt::numberText(static_cast<long long>(out.size())) + " / " +
                                           rt::numberText(static_cast<long long>(items.size())) + rt::gbk(u8" 章…"));
        }
        if (!rt::pumpMessages()) {
            PostQuitMessage(0);  // for the program's own loop, which this one took it from
            return false;
        }
        // The dialog is going: the caller returns without setBusy(false), as nothing remains to
        // re-enable.
        if (!alive() || destroyPending()) return false;
    }
    return true;
}

void ExportDialog::导出_clicked() {
    if (busy_) return;
    const std::vector<int> items = chosenItems();
    if (items.empty()) {
        (void)app_.ui().messageBox(rt::gbk(names_.empty() ? u8"还没有章节可以导出。" : u8"请先在列表中选出要导出的章节。"),
                                   rt::gbk(u8"警告"), rt::kMbOkExclamation);
        return;
    }
    const core::ExportEncoding encoding = chosenEncoding();
    setBusy(true);
    std::vector<StoredChapter> stored;
    if (!readChapters(items, stored)) return;
    showProgress(u8"正在转换编码…");
    std::vector<core::ExportChapter> chapters;
    chapters.reserve(stored.size());
    for (const StoredChapter& c : stored) chapters.push_back({c.name, c.text, c.damaged});
    core::BookExport book;
    const bool converted = rt::runPumping([&] { book = core::exportBook(chapters, encoding, rule_); });
    // The dialog may have been closed while the conversion ran; nothing of it may be touched then.
    if (!alive() || destroyPending()) return;
    setBusy(false);
    // A failed run is reported as memory running out during the conversion.
    if (!converted) {
        (void)app_.ui().messageBox(rt::gbk(u8"没有导出，什么也没有写入：转换编码时内存不够。可以少选一些章节，分几次导出。"),
                                   rt::gbk(u8"警告"), rt::kMbOkExclamation);
        return;
    }
    if (!book.ok()) {
        (void)app_.ui().messageBox(core::problemReport(book, encoding), rt::gbk(u8"警告"), rt::kMbOkExclamation);
        return;
    }
    // The folder is made at every start; one deleted since comes back rather than the dialog opening elsewhere.
    const std::filesystem::path folder = app_.path("\\小说大纲");
    (void)rt::createFolder(folder);
    // The proposed name comes from the first chosen chapter's name, or an empty name when none was
    // read.
    const std::filesystem::path proposed = folder / rt::toWide(core::exportFileName(stored.empty() ? "" : stored.front().name));
    const std::wstring chosen = rt::saveFileDialog(hwnd(), rt::toWide(rt::gbk(u8"文本文件 (*.txt)|*.txt|所有文件 (*.*)|*.*")),
                                                   proposed.wstring());
    // An empty path means the save dialog was cancelled; the dialog stays open for another try.
    if (!alive() || destroyPending() || chosen.empty()) return;
    const std::filesystem::path file(chosen);
    // Set before setBusy so that 取消 is disabled and closing is refused for the whole write.
    writing_ = true;
    setBusy(true);
    showProgress(u8"正在写入…");
    bool written = false;
    DWORD error = ERROR_SUCCESS;
    const bool ran = rt::runPumping([&] {
        written = rt::writeFileReplacing(file, book.bytes);
        // GetLastError is read inside the same callable, right after the write and on the thread
        // that made it, before any other call can replace it.
        error = GetLastError();
    });
    writing_ = false;
    setBusy(false);
    if (!ran || !written) {
        // A run that did not complete is reported as ERROR_NOT_ENOUGH_MEMORY, since it has no
        // error of its own.
        writeFailed(file, ran ? error : ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    (void)app_.ui().messageBox(rt::gbk(u8"已导出到：\r\n") + rt::fromWide(file.wstring()) + rt::gbk(u8"\r\n\r\n共 ") +
                                   rt::numberText(static_cast<long long>(book.chapters)) + rt::gbk(u8" 章，") +
                                   rt::numberText(static_cast<long long>(book.characters)) + rt::gbk(u8" 字，") +
                                   core::encodingName(encoding) + rt::gbk(u8" 编码。"),
                               "", rt::kMbOk);
    // The dialog closes only after a successful write; every failure above leaves it open.
    requestDestroy();
}

// Told with the system's own reason; the dialog stays, so another folder or name is one click away.
void ExportDialog::writeFailed(const std::filesystem::path& file, unsigned long error) {
    std::string text = rt::gbk(u8"没有导出：无法写入这个文件。\r\n") + rt::fromWide(file.wstring());
    const std::string reason = rt::systemErrorText(error);
    // When the system gives no text for the code, a fixed phrase stands in, and the number is
    // shown either way.
    text += rt::gbk(u8"\r\n\r\n原因：") + (reason.empty() ? rt::gbk(u8"系统没有说明") : reason) + rt::gbk(u8"（错误 ") +
            rt::numberText(static_cast<long long>(error)) + rt::gbk(u8"）");
    text += rt::gbk(u8"\r\n\r\n这个文件没有被改动，章节也都还在。请换一个文件夹或文件名再导出。");
    (void)app_.ui().messageBox(text, rt::gbk(u8"警告"), rt::kMbOkExclamation);
}

}  // namespace app
