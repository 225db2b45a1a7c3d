// Exporting the whole book: 5,000 chapters of 3,000 characters each, read from the chapter store,
// turned into one text and written through the whole-file replace, as the writing window does it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/store/chapter_store.hpp"
#include "app/writing/book_export.hpp"
#include "bench/summary.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"

namespace {

namespace fs = std::filesystem;

// Each chapter holds 3,000 two-byte characters, so the book carries about 5,000 × 6,000 = 30 MB of
// stored text, plus its paragraph breaks.
constexpr std::size_t kChapters = 5000, kCharacters = 3000;

// Builds one chapter's stored bytes from a linear congruential generator. The caller's x carries
// on from chapter to chapter, so chapters differ but the whole book is the same on every run. Each
// character is a lead byte from 0xB0 to 0xF7 and a trail byte from 0xA1 to 0xFE. A paragraph break
// with a four-space indent comes before every 120th character except the first, which gives 24
// breaks.
std::string chapterText(unsigned& x) {
    std::string t;
    t.reserve(kCharacters * 2 + kCharacters / 40);
    for (std::size_t i = 0; i < kCharacters; ++i) {
        if (i % 120 == 0) t += i == 0 ? "" : "\r\n\r\n    ";
        x = x * 1103515245u + 12345u;
        t += static_cast<char>(0xB0 + (x >> 16) % 0x48);
        t += static_cast<char>(0xA1 + (x >> 8) % 0x5E);
    }
    return t;
}

// Made on first call and shared by the store copy and the exported file; main removes it after all
// benchmarks.
const fs::path& workDir() {
    static const fs::path dir = bench::workFolder("penloom-bench-export");
    return dir;
}

// The shipped blank store grown to the whole book, once.
core::ChapterStore& store() {
    static core::ChapterStore s;
    // The flag is set before filling starts. Any failure while filling aborts the program, so
    // later calls never get a half-built store.
    static bool made = false;
    if (made) return s;
    made = true;
    // The store pair is copied from the installer payload into the work folder, so the shipped
    // files are never written to.
    const fs::path data = workDir() / "小说数据";
    fs::create_directories(data);
    const fs::path payload = fs::path(PENLOOM_SOURCE_DIR) / "installer" / "payload";
    if (!rt::writeFile(data / "DATA.EDB", rt::readFile(payload / "DATA.EDB")) ||
        !rt::writeFile(data / "DATA.edt", rt::readFile(payload / "DATA.edt")) || !s.Open(data / "data.edb"))
        std::abort();
    // A fixed seed, so the generated book is the same on every run.
    unsigned x = 2014;
    // The first chapter goes into the record GoFirst lands on; each later chapter gets a new blank
    // record first, which gives kChapters records.
    s.GoFirst();
    for (std::size_t c = 0; c < kChapters; ++c) {
        if (c > 0 && !s.AppendBlank()) std::abort();
        // Names are stored bytes around a decimal number, e.g. the first chapter is 第1章 长夜 in
        // stored form.
        const std::string name = rt::gbk(u8"第") + std::to_string(c + 1) + rt::gbk(u8"章 长夜");
        if (!s.ModifyCurrent({{core::contentFieldName(), chapterText(x)}, {core::nameFieldName(), name}})) std::abort();
    }
    // Everything is written out before any timed run reads it back.
    if (!s.flush()) std::abort();
    return s;
}

// names and texts own the strings read from the store; chapters is built from them as exportBook's
// input.
struct Read {
    std::vector<std::string> names, texts;
    std::vector<core::ExportChapter> chapters;
};

// Every live record, as the window reads them for the export.
Read readBook() {
    Read r;
    auto& s = store();
    s.GoFirst();
    // Walks every record to past-end and skips those marked deleted. Skip(1) runs for deleted
    // records as well, so the loop always advances.
    while (!s.IsPastEnd()) {
        if (!s.IsDeleted()) {
            r.names.push_back(s.ReadField(core::nameFieldName()));
            r.texts.push_back(s.ReadField(core::contentFieldName()));
        }
        s.Skip(1);
    }
    for (std::size_t i = 0; i < r.texts.size(); ++i) r.chapters.push_back({r.names[i], r.texts[i]});
    return r;
}

using bench::figures;
using bench::msSince;

// Read, convert and write, as the author waits for it.
void BM_Export5000Chapters(benchmark::State& state) {
    const fs::path file = workDir() / "全书.txt";
    (void)store();
    // Sums in milliseconds. total covers reading, converting and the write, so the write's share
    // is total minus the other two.
    double total = 0, reading = 0, converting = 0;
    std::size_t runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const Read book = readBook();
        reading += msSince(t0);
        const auto t1 = std::chrono::steady_clock::now();
        const auto result = core::exportBook(book.chapters, core::ExportEncoding::Gbk, core::CountRule::NonBlank);
        converting += msSince(t1);
        // A run counts only if the conversion succeeds with all 5,000 chapters and the replacing
        // write succeeds. Returning here records no counters or figures.
        if (!result.ok() || result.chapters != kChapters || !rt::writeFileReplacing(file, result.bytes)) {
            state.SkipWithError("export failed");
            return;
        }
        total += msSince(t0);
        ++runs;
    }
    // Per-run averages, e.g. three runs with 900 ms of reading in all give read_ms 300.
    const auto n = static_cast<double>(runs);
    state.counters["read_ms"] = reading / n;
    state.counters["convert_ms"] = converting / n;
    figures()["book.export_5000_ms"] = total / n;
    figures()["book.export_5000_read_ms"] = reading / n;
    figures()["book.export_5000_convert_ms"] = converting / n;
}
// MinTime(3.0) repeats the export for at least three seconds of measured time.
BENCHMARK(BM_Export5000Chapters)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The conversion alone in the two other encodings.
void convertOnly(benchmark::State& state, core::ExportEncoding e, const char* figure) {
    // The book is read once outside the loop, so only exportBook is timed.
    const Read book = readBook();
    double total = 0;
    std::size_t runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto result = core::exportBook(book.chapters, e, core::CountRule::NonBlank);
        total += msSince(t0);
        ++runs;
        // Keeps the result observable so the conversion cannot be dropped as unused.
        benchmark::DoNotOptimize(result);
    }
    figures()[figure] = total / static_cast<double>(runs);
}
void BM_Convert5000Gb18030(benchmark::State& s) { convertOnly(s, core::ExportEncoding::Gb18030, "book.export_5000_gb18030_convert_ms"); }
void BM_Convert5000Utf8(benchmark::State& s) { convertOnly(s, core::ExportEncoding::Utf8Bom, "book.export_5000_utf8_convert_ms"); }
BENCHMARK(BM_Convert5000Gb18030)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert5000Utf8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::runAndReport(argc, argv);
    // The error_code overload of remove_all reports failure in ec instead of throwing.
    std::error_code ec;
    fs::remove_all(workDir(), ec);
    return 0;
}
