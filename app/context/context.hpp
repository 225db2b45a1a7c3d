#pragma once
// What every window is handed: the program folder, the one chapter store, the web addresses and the
// ui services. It knows no window; the shell that owns the windows builds on it.
#include <filesystem>
#include <functional>
#include <string_view>

#include "app/context/web_settings.hpp"
#include "app/history/history_store.hpp"
#include "app/store/chapter_store.hpp"
#include "runtime/ui.hpp"

namespace app {

class Context {
public:
    Context(std::filesystem::path programDir, rt::Ui& ui);
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    [[nodiscard]] const std::filesystem::path& programDir() const { return programDir_; }
    // Program directory followed by a literal that begins with a backslash.
    [[nodiscard]] std::filesystem::path path(std::string_view utf8Literal) const;
    [[nodiscard]] rt::Ui& ui() { return ui_; }
    [[nodiscard]] core::ChapterStore& store() { return store_; }
    // Earlier versions of the chapters and the chapters deleted; opened with the chapter list.
    [[nodiscard]] core::HistoryStore& history() { return history_; }
    // The web addresses, with Penloom.ini's entries as they were at start.
    [[nodiscard]] const core::WebSettings& web() const { return web_; }

    // The store's changes so far made durable; at the moments an author would least like to lose them.
    void flushStore();

    // Names each fixed step as it runs (start-up, page steps, backup); tests follow the order with it.
    std::function<void(std::string_view step)> traceStep;
    void trace(std::string_view step) {
        if (traceStep) traceStep(step);
    }

protected:
    ~Context() = default;

private:
    std::filesystem::path programDir_;
    rt::Ui& ui_;
    core::ChapterStore store_;
    core::HistoryStore history_;
    core::WebSettings web_;
};

}  // namespace app
