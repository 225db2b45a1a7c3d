// The chapter store's speed promises, measured: a changed save against the same save into SQLite, an
// unchanged save, opening and listing a large store against one read of its main file, and Compact
// against copying the pair.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/store/chapter_store.hpp"
#include "bench/summary.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Shared by all store benchmarks and removed by main at the end.
const fs::path& root() {
    static const fs::path dir = bench::workFolder("penloom-bench-store");
    return dir;
}

// Chinese text as GBK: two bytes a character.
std::string chapter(std::size_t characters, unsigned seed) {
    std::string out(characters * 2, '\0');
    // The seed is mixed by a multiply before the generator runs, so neighbouring chapter indexes
    // start from different states.
    unsigned x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < characters; ++i) {
        x = x * 1103515245u + 12345u;
        // Lead bytes fall from 0xB0 to 0xF7 and trail bytes from 0xA1 to 0xFE.
        out[2 * i] = static_cast<char>(0xB0 + (x >> 16) % 0x48);
        out[2 * i + 1] = static_cast<char>(0xA1 + (x >> 8) % 0x5E);
    }
    return out;
}

// Numbers come from the argument as given, so name(0) is 第0章 in stored form.
std::string name(int i) { return rt::gbk(u8"第") + std::to_string(i) + rt::gbk(u8"章"); }

// Writes a blank main file and data file into dir and returns the main path. Every Open call in
// these benchmarks uses that returned path.
fs::path installBlank(const fs::path& dir) {
    fs::create_directories(dir);
    // The installed blank pair, built from its bytes so the bench needs no source tree.
    std::string main(780, '\0'), data(512, '\0');
    // This header opens both files; the data file's copy differs only in its fourth byte, set
    // below.
    const unsigned char head[] = {0x57, 0x45, 0x44, 0x42, 0, 0, 1, 0, 0x92, 0x75, 0xAE, 0xFC, 0x93, 0x52, 0xE4, 0x40, 1};
    std::copy(std::begin(head), std::end(head), main.begin());
    main[20] = 0x21;
    main[24] = 0x08;
    main[25] = 0x02;
    main[112] = 2;
    // The field names are copied in at offsets 116 and 188, so the pair carries the same names
    // later passed to ReadField and ModifyCurrent.
    const std::string content = core::contentFieldName(), title = core::nameFieldName();
    std::copy(content.begin(), content.end(), main.begin() + 116);
    main[136] = 11;
    main[140] = 4;
    std::copy(title.begin(), title.end(), main.begin() + 188);
    main[208] = 10;
    main[212] = 8;
    main[216] = 0;
    main[217] = 2;
    main[260] = 0x1B;
    std::copy(std::begin(head), std::end(head), data.begin());
    data[3] = 'T';
    (void)rt::writeFile(dir / "DATA.EDB", main);
    (void)rt::writeFile(dir / "DATA.edt", data);
    return dir / "data.edb";
}

// Fills a fresh blank pair with one record per chapter. Record i holds chapter(characters, i)
// under name(i); any failure aborts the program.
fs::path buildStore(const fs::path& dir, int chapters, std::size_t characters) {
    fs::path path = installBlank(dir);
    core::ChapterStore store;
    if (!store.Open(path)) std::abort();
    store.GoFirst();
    for (int i = 0; i < chapters; ++i) {
        // The blank pair's first record takes chapter 0; each later chapter appends a blank record
        // first.
        if (i > 0 && !store.AppendBlank()) std::abort();
        const std::string text = chapter(characters, static_cast<unsigned>(i));
        if (!store.ModifyCurrent({{core::contentFieldName(), text}, {core::nameFieldName(), name(i)}})) std::abort();
    }
    return path;
}

// ---------------------------------------------------------------------------------------------
// Saves

constexpr int kSaveChapters = 50;
// Chapter 25 is reached by GoFirst plus Skip(24); in SQLite it is row id 25, and both hold the
// text from seed 24.
constexpr int kSaveTarget = 25;
// 20,000 characters, i.e. 40,000 bytes per chapter.
constexpr std::size_t kSaveCharacters = 20'000;

// Times ModifyCurrent on chapter 25 of a 50-chapter store, with the text one byte different from
// the last save each time.
void BM_StoreChangedSave(benchmark::State& state) {
    const fs::path dir = root() / "save";
    fs::remove_all(dir);
    const fs::path path = buildStore(dir, kSaveChapters, kSaveCharacters);
    core::ChapterStore store;
    if (!store.Open(path)) std::abort();
    store.GoFirst();
    store.Skip(kSaveTarget - 1);
    std::string text = store.ReadField(core::contentFieldName());
    const std::string title = store.ReadField(core::nameFieldName());
    std::size_t i = 0;
    for (auto _ : state) {
        // The author typed: one character differs from the stored text.
        text[(i++ * 7919) % text.size() & ~std::size_t{1}] ^= 1;
        if (!store.ModifyCurrent({{core::contentFieldName(), text}, {core::nameFieldName(), title}})) state.SkipWithError("save failed");
    }
}

// Stores the same 50 chapters in SQLite with WAL and synchronous=NORMAL, then times one-row
// UPDATEs with the same one-byte edits.
void BM_SqliteChangedSave(benchmark::State& state) {
    const fs::path dir = root() / "sqlite";
    fs::remove_all(dir);
    fs::create_directories(dir);
    sqlite3* db = nullptr;
    if (sqlite3_open((dir / "chapters.db").c_str(), &db) != SQLITE_OK) std::abort();
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE chapters(id INTEGER PRIMARY KEY, name TEXT, content BLOB);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO chapters(id, name, content) VALUES(?1, ?2, ?3)", -1, &insert, nullptr);
    for (int i = 0; i < kSaveChapters; ++i) {
        const std::string text = chapter(kSaveCharacters, static_cast<unsigned>(i)), title = name(i);
        sqlite3_bind_int(insert, 1, i + 1);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because text and title are destroyed at
        // the end of each loop pass.
        sqlite3_bind_text(insert, 2, title.data(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
        // Reset lets the one prepared statement insert the next row; the next pass's binds replace
        // the values.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE chapters SET content = ?1, name = ?2 WHERE id = ?3", -1, &update, nullptr);
    std::string text = chapter(kSaveCharacters, kSaveTarget - 1);
    const std::string title = name(kSaveTarget - 1);
    std::size_t i = 0;
    for (auto _ : state) {
        text[(i++ * 7919) % text.size() & ~std::size_t{1}] ^= 1;
        // SQLITE_STATIC does not copy, which holds here because text and title outlive the step
        // that reads them.
        sqlite3_bind_blob(update, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        sqlite3_bind_text(update, 2, title.data(), static_cast<int>(title.size()), SQLITE_STATIC);
        sqlite3_bind_int(update, 3, kSaveTarget);
        if (sqlite3_step(update) != SQLITE_DONE) state.SkipWithError("update failed");
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    sqlite3_close(db);
}

// Times saving the second chapter of a three-chapter store with text equal to what is stored, at
// the given size.
void unchangedSave(benchmark::State& state, std::size_t characters) {
    const fs::path dir = root() / "unchanged";
    fs::remove_all(dir);
    const fs::path path = buildStore(dir, 3, characters);
    core::ChapterStore store;
    if (!store.Open(path)) std::abort();
    store.GoFirst();
    store.Skip(1);
    const std::string text = store.ReadField(core::contentFieldName()), title = store.ReadField(core::nameFieldName());
    // The editor hands over its own copy of the text on every tick.
    std::string edited = text;
    for (auto _ : state) {
        if (!store.ModifyCurrent({{core::contentFieldName(), edited}, {core::nameFieldName(), title}})) state.SkipWithError("save failed");
        benchmark::DoNotOptimize(edited.data());
    }
}
// 20,000 characters, as in the changed-save benchmarks.
void BM_StoreUnchangedSave(benchmark::State& state) { unchangedSave(state, kSaveCharacters); }
// 500,000 characters, i.e. 1,000,000 bytes of text.
void BM_StoreUnchangedSave500k(benchmark::State& state) { unchangedSave(state, 500'000); }

// ---------------------------------------------------------------------------------------------
// A large store: opening and listing, compacting

constexpr int kLargeChapters = 5000;
// 5,000 chapters of 4,000 characters is 40 MB of text.
constexpr std::size_t kLargeCharacters = 4000;

// Built on first use and shared by the read, open and mark benchmarks; nothing here changes it
// afterwards.
const fs::path& largeStore() {
    static const fs::path path = buildStore(root() / "large", kLargeChapters, kLargeCharacters);
    return path;
}

// The same store with every tenth chapter marked deleted.
const fs::path& markedStore() {
    // Copies the large pair, then deletes records 5, 15, 25 and so on (i % 10 == 5), which is 500
    // of the 5,000.
    static const fs::path path = [] {
        const fs::path dir = root() / "marked";
        fs::create_directories(dir);
        fs::copy_file(largeStore().parent_path() / "DATA.EDB", dir / "DATA.EDB");
        fs::copy_file(largeStore().parent_path() / "DATA.edt", dir / "DATA.edt");
        core::ChapterStore store;
        if (!store.Open(dir / "data.edb")) std::abort();
        store.GoFirst();
        for (int i = 0; !store.IsPastEnd(); ++i, store.Skip(1))
            if (i % 10 == 5 && !store.DeleteCurrent()) std::abort();
        return dir / "data.edb";
    }();
    return path;
}

// The baseline for opening: one plain read of the whole main file.
void BM_ReadMainFile(benchmark::State& state) {
    const fs::path main = largeStore().parent_path() / "DATA.EDB";
    for (auto _ : state) {
        // Open, size, a fresh buffer (not cleared first), one read, close: as Open itself reads it.
        int fd = ::open(main.c_str(), O_RDONLY);
        // Seeking to the end gives the file size for the buffer and the single read.
        const auto size = static_cast<std::size_t>(lseek(fd, 0, SEEK_END));
        std::unique_ptr<char[]> buffer(new char[size]);
        if (pread(fd, buffer.get(), size, 0) != static_cast<ssize_t>(size)) state.SkipWithError("read failed");
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
    }
}

// Opens the large store and reads every chapter's name, including deleted records.
void BM_OpenAndList(benchmark::State& state) {
    const fs::path path = largeStore();
    for (auto _ : state) {
        core::ChapterStore store;
        if (!store.Open(path)) state.SkipWithError("open failed");
        std::size_t items = 0;
        for (store.GoFirst(); !store.IsPastEnd(); store.Skip(1)) items += store.ReadField(core::nameFieldName()).size();
        benchmark::DoNotOptimize(items);
    }
}

void copyPair(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    // overwrite_existing lets a copy land on files already in the target folder.
    fs::copy_file(from / "DATA.EDB", to / "DATA.EDB", fs::copy_options::overwrite_existing);
    fs::copy_file(from / "DATA.edt", to / "DATA.edt", fs::copy_options::overwrite_existing);
}

// Manual timing: only copyPair is measured, not the remove_all before it.
void BM_CopyPair(benchmark::State& state) {
    const fs::path from = markedStore().parent_path(), to = root() / "copy";
    for (auto _ : state) {
        fs::remove_all(to);
        const auto start = Clock::now();
        copyPair(from, to);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// The copy and the Open are not timed; only Compact is. Each iteration works on a fresh copy, so
// the marked store is left unchanged.
void BM_Compact(benchmark::State& state) {
    const fs::path from = markedStore().parent_path(), work = root() / "compact";
    for (auto _ : state) {
        fs::remove_all(work);
        copyPair(from, work);
        core::ChapterStore store;
        if (!store.Open(work / "data.edb")) state.SkipWithError("open failed");
        const auto start = Clock::now();
        if (!store.Compact()) state.SkipWithError("compact failed");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// MinTime adds /min_time:1.000 to the run name that main looks up.
BENCHMARK(BM_StoreChangedSave)->MinTime(1.0);
BENCHMARK(BM_SqliteChangedSave)->MinTime(1.0);
BENCHMARK(BM_StoreUnchangedSave);
BENCHMARK(BM_StoreUnchangedSave500k);
// Medians of several runs: other work on the machine shows up in single runs of these short ones.
BENCHMARK(BM_ReadMainFile)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
// With aggregates only, the reported runs are named with suffixes such as _median, which main
// reads.
BENCHMARK(BM_OpenAndList)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
// Manual time with fixed iterations gives names ending in /iterations:30/manual_time.
BENCHMARK(BM_CopyPair)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compact)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration in seconds, for the ratios.
class Collector : public benchmark::ConsoleReporter {
public:
    // Runs that failed are left out, so main skips their figures and any ratio that uses them.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred)
                seconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    auto& s = collector.seconds;
    // scale turns seconds into the figure's unit: 1e6 for microseconds, 1e3 for milliseconds.
    auto figure = [&](const char* bench, const char* name, double scale) {
        if (s.count(bench)) bench::reportFigure(name, s[bench] * scale);
    };
    figure("BM_StoreChangedSave/min_time:1.000", "store.changed_save_us", 1e6);
    figure("BM_SqliteChangedSave/min_time:1.000", "sqlite.changed_save_us", 1e6);
    // For example, a 40 µs store save against an 80 µs SQLite update gives 0.5. Nothing is
    // reported if either run is missing or the bottom time is zero.
    auto ratio = [&](const char* top, const char* bottom, const char* name) {
        if (s.count(top) && s.count(bottom) && s[bottom] > 0) bench::reportFigure(name, s[top] / s[bottom]);
    };
    ratio("BM_StoreChangedSave/min_time:1.000", "BM_SqliteChangedSave/min_time:1.000", "store.save_vs_sqlite");
    figure("BM_StoreUnchangedSave", "store.unchanged_save_us", 1e6);
    figure("BM_StoreUnchangedSave500k", "store.unchanged_save_500k_chars_us", 1e6);
    figure("BM_ReadMainFile/repeats:7_median", "store.read_main_5000_ms", 1e3);
    figure("BM_OpenAndList/repeats:7_median", "store.open_list_5000_ms", 1e3);
    ratio("BM_OpenAndList/repeats:7_median", "BM_ReadMainFile/repeats:7_median", "store.open_list_vs_read");
    figure("BM_CopyPair/iterations:30/manual_time", "store.copy_pair_ms", 1e3);
    figure("BM_Compact/iterations:30/manual_time", "store.compact_ms", 1e3);
    ratio("BM_Compact/iterations:30/manual_time", "BM_CopyPair/iterations:30/manual_time", "store.compact_vs_copy");
    benchmark::Shutdown();
    std::error_code ec;
    // Removes every store and copy the benchmarks built; the error_code form does not throw.
    fs::remove_all(root(), ec);
    return 0;
}
