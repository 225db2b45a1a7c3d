#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/core/app.hpp"
#include "app/tools/book_export.hpp"
#include "runtime/win/window.hpp"

namespace app {

// A chapter as read from the store for the export: GBK bytes; `damaged` when its text could not be read.
struct StoredChapter {
    std::string name, text;
    bool damaged = false;
};

// 导出全书: the author picks the encoding and the chapters; 导出 checks that every character can be
// written, asks where with the save dialog, writes the file whole through a temporary file and says
// where it went. Anything that stops it is told and nothing is written; the dialog then stays open.
class ExportDialog : public rt::Window {
public:
    // `names`: the chapter list's items. `read` gives the chapters of these items, in the list's order.
    using ChapterReader = std::function<std::vector<StoredChapter>(const std::vector<int>& items)>;
    ExportDialog(Penloom& app, std::vector<std::string> names, ChapterReader read);

private:
    void created();
    void chaptersChanged();
    void 导出_clicked();
    [[nodiscard]] std::vector<int> chosenItems();
    [[nodiscard]] core::ExportEncoding chosenEncoding();
    void writeFailed(const std::filesystem::path& file, unsigned long error);

    Penloom& app_;
    std::vector<std::string> names_;
    ChapterReader read_;
};

}  // namespace app
