// Comparing two versions of a chapter, as the history window does when one is picked: a chapter of
// 10,000 characters edited here and there, and two unrelated texts of 500,000 that meet the effort limit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "app/history/char_diff.hpp"
#include "bench/summary.hpp"

namespace {

// Chinese text of the common range, a comma or full stop now and then.
std::u16string chinese(std::size_t characters, unsigned seed) {
    std::mt19937 random(seed);
    std::u16string s;
    s.reserve(characters);
    for (std::size_t i = 0; i < characters; ++i) {
        const unsigned r = random();
        s += r % 13 == 0 ? u'，' : r % 29 == 0 ? u'。' : static_cast<char16_t>(0x4E00 + (r >> 8) % 0x51A6);
    }
    return s;
}

// Edits of 1 to 10 characters at scattered places, insertions, deletions and replacements in turn
// by chance, until 5 % of the characters have been touched.
std::u16string edited(const std::u16string& older, unsigned seed) {
    std::mt19937 random(seed);
    std::u16string newer = older;
    const std::u16string words = chinese(older.size(), seed + 1);
    for (std::size_t touched = 0; touched < older.size() / 20;) {
        const std::size_t n = 1 + random() % 10, at = random() % (newer.size() - n);
        const std::u16string word = words.substr(random() % (words.size() - n), n);
        switch (random() % 3) {
            case 0: newer.insert(at, word); break;
            case 1: newer.erase(at, n); break;
            default: newer.replace(at, n, word); break;
        }
        touched += n;
    }
    return newer;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void compare(benchmark::State& state, const std::u16string& older, const std::u16string& newer, const char* figure) {
    std::vector<double> ms;
    bool exact = false;
    std::size_t changes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto d = core::diffCharacters(older, newer);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        exact = d.exact;
        changes = core::changeStarts(d).size();
        benchmark::DoNotOptimize(d);
    }
    state.counters["exact"] = exact ? 1 : 0;
    state.counters["changes"] = static_cast<double>(changes);
    bench::reportFigure(figure, median(std::move(ms)));
}

void BM_Diff10kEdited(benchmark::State& state) {
    static const std::u16string older = chinese(10'000, 11), newer = edited(older, 12);
    compare(state, older, newer, "history.diff_10k_ms");
}
BENCHMARK(BM_Diff10kEdited)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_DiffUnrelated500k(benchmark::State& state) {
    static const std::u16string older = chinese(500'000, 21), newer = chinese(500'000, 22);
    compare(state, older, newer, "history.diff_unrelated_500k_ms");
}
BENCHMARK(BM_DiffUnrelated500k)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
