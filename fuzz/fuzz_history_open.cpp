// The history file as a kill, a damaged disk or another program may leave it: read, matched to a
// book, read back, added to and thinned, never crashing and never giving a text of the wrong length.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/history/history_store.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "penloom-fuzz-history-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    {
        std::ofstream out(folder / fs::path(u8"章节历史.dat"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::int64_t now = core::localSeconds(2026, 12, 13, 12, 0, 0);
    core::HistoryStore h;
    h.open(folder);
    (void)h.matchChapters({"A", "B", "C"}, now);
    for (std::size_t place = 0; place < h.chapterCount(); ++place)
        for (const auto& v : h.versionsOf(h.chapterAt(place))) (void)h.textOf(v.seq);
    for (const auto& d : h.deleted(now)) (void)h.textOf(d.seq);
    if (h.takeVersion(0, "A", "new text", 2, core::VersionReason::Manual, now) != core::HistoryStore::Taken::Written)
        __builtin_trap();  // a damaged file never stops new versions going in
    // With the checks off, bytes before the new version may pass for a record that swallows it; once
    // thinned, the files hold only what was read.
    if (!h.thin(now)) return 0;
    core::HistoryStore again;
    again.open(folder);
    (void)again.matchChapters({"A", "B", "C"}, now);
    const auto newest = again.newestOf(again.chapterAt(0));
    if (!newest) __builtin_trap();
    const auto text = again.textOf(newest->seq);
    if (!text || *text != "new text") __builtin_trap();
    return 0;
}
