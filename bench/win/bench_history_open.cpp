// history.open_500_ms: the 章节历史 window opening on a chapter of 500 versions, from the key to the list
// filled and the newest version compared with the editor's text, painted. A history freshly read for
// each run, as after a start of the program, so nothing of the last run is still at hand.
#include <windows.h>

#include <ole2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/context/context.hpp"
#include "app/writing/chapter_history_window.hpp"
#include "runtime/text.hpp"
#include "runtime/win/services.hpp"
#include "runtime/win/system.hpp"
#include "runtime/win/window.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kVersions = 500, kRuns = 7;
constexpr std::size_t kCharacters = 3000;  // a long chapter of a web serial
const rt::WindowDef kStandIn{.name = u8"码字窗口", .title = u8"码字窗口", .w = 810, .h = 420, .captionBar = true, .controls = {}};

class BenchContext : public app::Context {
public:
    BenchContext(fs::path dir, rt::Ui& ui) : Context(std::move(dir), ui) {}
};

class StandInHost : public app::HistoryHost {
public:
    rt::Window& window() override { return writing; }
    int shownPlace() const override { return 0; }
    std::string shownName() override { return name; }
    const std::string& editorText() const override { return text; }
    void saveNow() override {}
    bool restoreVersion(std::string_view) override { return false; }
    bool restoreDeleted(const core::DeletedChapter&) override { return false; }
    rt::Window writing{kStandIn};
    std::string name, text;
};

// Chinese characters as stored bytes, varied by the generator.
std::string chinese(std::size_t characters, std::mt19937& random) {
    std::string out(characters * 2, '\0');
    for (std::size_t i = 0; i < characters; ++i) {
        out[2 * i] = static_cast<char>(0xB0 + random() % 0x48);
        out[2 * i + 1] = static_cast<char>(0xA1 + random() % 0x5E);
    }
    return out;
}

void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

}  // namespace

int main() {
    rt::enablePerMonitorDpi();
    (void)OleInitialize(nullptr);
    rt::registerClasses(GetModuleHandleW(nullptr));
    rt::setLastWindowGoneHandler([] {});
    const fs::path dir = fs::temp_directory_path() / L"penloom-bench-history";
    fs::remove_all(dir);
    fs::create_directories(dir / L"小说数据");

    rt::Win32Ui ui;
    const std::string name = rt::gbk(u8"第一章 夜色如墨");
    std::mt19937 random(7);
    // Paragraphs of 40 to 200 characters, each opening with two full-width spaces, as authors write them.
    std::string text;
    while (text.size() < 2 * kCharacters) {
        text += rt::gbk(u8"　　") + chinese(40 + random() % 160, random) + "\r\n";
    }
    {
        // 500 versions, each a few edits on the one before, a minute apart.
        core::HistoryStore h;
        h.open(dir / L"小说数据");
        const std::int64_t start = core::localSeconds(2026, 12, 1, 8, 0, 0);
        if (!h.matchChapters({name}, start)) return 1;
        for (int i = 0; i < kVersions; ++i) {
            for (int edit = 0; edit < 3; ++edit) {
                const std::size_t at = random() % (text.size() / 2) * 2;
                text.replace(at, std::min<std::size_t>(2 * (1 + random() % 8), text.size() - at), chinese(1 + random() % 12, random));
            }
            const auto why = i % 50 == 0 ? core::VersionReason::Manual : core::VersionReason::Periodic;
            if (h.takeVersion(0, name, text, static_cast<std::uint32_t>(text.size() / 2), why, start + 60 * i) ==
                core::HistoryStore::Taken::Failed) {
                return 1;
            }
        }
    }
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        BenchContext app(dir, ui);
        app.history().open(dir / L"小说数据");
        if (!app.history().matchChapters({name}, core::localSeconds(2026, 12, 13, 8, 0, 0))) return 1;
        StandInHost host;
        host.name = name;
        host.text = text + chinese(20, random);  // the editor a little ahead of the newest version
        host.writing.create();
        pump();
        auto tools = std::make_unique<app::HistoryTools>(host, app);
        const auto t0 = std::chrono::steady_clock::now();
        tools->openHistory();
        auto* w = tools->historyWindow();
        if (!w) return 1;
        UpdateWindow(w->hwnd());
        RedrawWindow(w->hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        const auto t1 = std::chrono::steady_clock::now();
        if (w->control(u8"版本列表").itemCount() != kVersions) return 1;
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        tools.reset();
        pump();
    }
    std::printf("open (ms):");
    for (double t : times) std::printf(" %.1f", t);
    std::printf("\n");
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("history.open_500_ms %.3f\n", median);
    fs::remove_all(dir);
    return 0;
}
