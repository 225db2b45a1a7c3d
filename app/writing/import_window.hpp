#pragma once
// 导入TXT: a book from one TXT file, read in its encoding, cut at its headings and appended after the
// last chapter in one step.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/context/context.hpp"
#include "app/writing/import_book.hpp"
#include "runtime/win/window.hpp"

namespace app {

// What the import needs of the writing window.
class ImportHost {
public:
    [[nodiscard]] virtual rt::Window& window() = 0;
    [[nodiscard]] virtual int chapterCount() = 0;
    // 字数 of a chapter's stored text, as the statistics count it.
    [[nodiscard]] virtual std::size_t countOf(std::string_view stored) = 0;
    // The chapters (name, stored text) after the last one, all or none; their versions, list items and
    // text files follow. False when the book was left as it was; the author has been told why.
    virtual bool appendImported(std::span<const std::pair<std::string, std::string>> chapters) = 0;

protected:
    ~ImportHost() = default;
};

class ImportDialog : public rt::Window {
public:
    ImportDialog(ImportHost& host, Context& app);
    // Reads this file as if chosen in the dialog; false when it could not be read (the author was told).
    bool load(const std::filesystem::path& file);
    [[nodiscard]] const core::ImportPlan& plan() const { return plan_; }
    [[nodiscard]] bool imported() const { return imported_; }

private:
    void created();
    void chooseFile();
    void encodingChosen();
    void split();
    void showPreview();
    void startImport();
    [[nodiscard]] core::TextEncoding chosenEncoding();
    // The rules as the pattern box and the volume choice show them now.
    [[nodiscard]] core::SplitRules rulesShown();
    void setEncoding(core::TextEncoding e);

    ImportHost& host_;
    Context& app_;
    std::filesystem::path file_;
    std::string bytes_;
    core::EncodingGuess guess_;
    core::ImportPlan plan_;
    core::SplitRules splitBy_;  // the rules plan_ was made with
    std::vector<std::pair<std::string, std::string>> chapters_;  // plan_'s chapters as stored
    bool imported_ = false;
    bool showing_ = false;  // the dialog sets its own controls: their events change nothing
};

}  // namespace app
