#pragma once
// 导出全书, the writing window's dialog for exporting the book.
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/context/context.hpp"
#include "app/writing/book_export.hpp"
#include "runtime/win/window.hpp"

namespace app {

// A chapter as read from the store for the export: stored bytes; `damaged` when its text could not be read.
struct StoredChapter {
    std::string name, text;
    bool damaged = false;
};

// 导出全书: the author picks the encoding and the chapters; 导出 checks that every character can be
// written, asks where with the save dialog, writes the file whole through a temporary file and says
// where it went. Anything that stops it is told and nothing is written; the dialog then stays open.
// A long book is read a slice at a time and converted and written on a thread of its own, so the
// windows keep working and 取消 stops it until the writing begins.
class ExportDialog : public rt::Window {
public:
    // `names`: the chapter list's items. `read` gives the chapters of these items (ascending), in order.
    using ChapterReader = std::function<std::vector<StoredChapter>(std::span<const int> items)>;
    ExportDialog(Context& app, std::vector<std::string> names, ChapterReader read);
    // 发布检查's count of the chapters chosen, worked out a slice at a time beside the dialog; a click on
    // it closes the dialog and asks for the check of chapters first..last.
    using HitCounter = std::function<std::size_t(std::string_view text)>;
    void offerCheck(HitCounter count, std::function<void(int first, int last)> open);
    // The rule the summary counts the characters by, as the statistics count them.
    void countBy(core::CountRule rule) { rule_ = rule; }

    // Chapters read between two looks at the message queue.
    static constexpr std::size_t kSlice = 200;
    // Chapters counted for 发布检查 between two looks at the message queue.
    static constexpr std::size_t kCheckSlice = 50;

private:
    void created();
    void chaptersChanged();
    void 导出_clicked();
    // False when the dialog went meanwhile (取消, Esc, its close box).
    [[nodiscard]] bool readChapters(const std::vector<int>& items, std::vector<StoredChapter>& out);
    void setBusy(bool busy);
    void showProgress(std::u8string_view what);
    [[nodiscard]] std::vector<int> chosenItems();
    [[nodiscard]] core::ExportEncoding chosenEncoding();
    void writeFailed(const std::filesystem::path& file, unsigned long error);
    void countHits();
    void countSlice();

    Context& app_;
    core::CountRule rule_ = core::CountRule::NonBlank;
    std::vector<std::string> names_;
    ChapterReader read_;
    bool busy_ = false;
    bool writing_ = false;  // the file is being written: it cannot be stopped, so the dialog stays
    HWND focusBefore_ = nullptr;
    HitCounter countHits_;
    std::function<void(int, int)> openCheck_;
    std::vector<long long> hitsOf_;  // by item; -1 not yet counted
    std::vector<int> counting_;      // the chosen items still to count
};

}  // namespace app
