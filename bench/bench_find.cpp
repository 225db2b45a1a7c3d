// Finding in the whole book: 5,000 chapters of 3,000 characters each, as the results window searches
// them at every pause in the author's typing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/writing/book_find.hpp"
#include "bench/summary.hpp"
#include "runtime/text.hpp"

namespace {

constexpr std::size_t kChapters = 5000, kCharacters = 3000;

// Paragraphs of Chinese text indented by four spaces, with a name the author is likely to look for
// now and then.
std::vector<std::string> book() {
    std::vector<std::string> out;
    const std::string name = rt::gbk(u8"林远");
    unsigned x = 2024;
    for (std::size_t c = 0; c < kChapters; ++c) {
        std::string t;
        t.reserve(kCharacters * 2 + kCharacters / 40);
        for (std::size_t i = 0; i < kCharacters; ++i) {
            if (i % 120 == 0) t += i == 0 ? "    " : "\r\n\r\n    ";
            x = x * 1103515245u + 12345u;
            if ((x >> 20) % 400 == 0) {
                t += name;
                ++i;
                continue;
            }
            t += static_cast<char>(0xB0 + (x >> 16) % 0x48);
            t += static_cast<char>(0xA1 + (x >> 8) % 0x5E);
        }
        out.push_back(std::move(t));
    }
    return out;
}

const std::vector<std::string>& texts() {
    static const std::vector<std::string> t = book();
    return t;
}

std::vector<core::BookChapter> chapters() {
    std::vector<core::BookChapter> out;
    for (const auto& t : texts()) out.push_back({"", t});
    return out;
}

void findWhole(benchmark::State& state, const std::string& what, const char* figure) {
    const auto b = chapters();
    double totalMs = 0;
    std::size_t runs = 0, found = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto hits = core::findInBook(b, what, 20);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
        found = hits.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["chapters_found"] = static_cast<double>(found);
    if (figure) bench::reportFigure(figure, totalMs / static_cast<double>(runs));
}

// A name: a few matches in most chapters.
void BM_FindNameIn5000Chapters(benchmark::State& state) { findWhole(state, rt::gbk(u8"林远"), "book.find_5000_ms"); }
BENCHMARK(BM_FindNameIn5000Chapters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
