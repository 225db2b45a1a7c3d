// The history's promises, measured: taking a version of a changed chapter in a 5,000-chapter book, and
// the bytes a version costs when each differs from the last by 5 %.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/history/history_store.hpp"
#include "bench/summary.hpp"

namespace {

namespace fs = std::filesystem;

// One fixed local time for the first versions. Later versions add seconds to it, so no two timed
// versions share a time.
const std::int64_t kNow = core::localSeconds(2026, 12, 13, 12, 0, 0);

// Chinese text as stored bytes: two bytes a character.
std::string chinese(std::size_t characters, unsigned seed) {
    // Two bytes per character. Seeding mt19937 with seed makes the text repeatable, e.g.
    // chinese(3000, 1) is always the same 6,000 bytes.
    std::string out(characters * 2, '\0');
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < characters; ++i) {
        out[2 * i] = static_cast<char>(0xB0 + random() % 0x48);
        out[2 * i + 1] = static_cast<char>(0xA1 + random() % 0x5E);
    }
    return out;
}

// About `percent` % of the characters changed, in edits of 1–10 characters put in, taken out or replaced.
std::string edited(std::string text, int percent, unsigned seed) {
    std::mt19937 random(seed);
    // The budget counts characters: a 6,000-byte text at 5 % gives 3000 × 5 / 100 = 150 characters
    // of edits.
    std::size_t budget = text.size() / 2 * static_cast<std::size_t>(percent) / 100;
    while (budget > 0) {
        // Each edit is 1 to 10 characters, cut to what is left of the budget, so the edits add up
        // to exactly the budget.
        const std::size_t n = std::min<std::size_t>(budget, 1 + random() % 10);
        // Doubling the index puts every edit on a character boundary so no two-byte character is
        // split; the +1 lets an edit land at the very end.
        const std::size_t at = (random() % (text.size() / 2 + 1)) * 2;
        const std::string fresh = chinese(n, random());
        switch (random() % 3) {
        case 0: text.insert(at, fresh); break;
        // The length is clamped to what lies after at, so at the end of the text an erase or
        // replace removes nothing.
        case 1: text.erase(at, std::min(2 * n, text.size() - at)); break;
        default: text.replace(at, std::min(2 * n, text.size() - at), fresh); break;
        }
        budget -= n;
    }
    return text;
}

// Gives each of 5,000 chapters one version, then times only takeVersion on chapters 2500 and 2501
// in turn.
void BM_TakeVersion(benchmark::State& state) {
    const fs::path folder = bench::workFolder("penloom-bench-history");
    core::HistoryStore history;
    history.open(folder);
    constexpr std::size_t kChapters = 5000;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kChapters; ++i) names.push_back("chapter " + std::to_string(i));
    if (!history.matchChapters(names, kNow)) state.SkipWithError("match failed");
    for (std::size_t i = 0; i < kChapters; ++i)
        (void)history.takeVersion(i, names[i], chinese(3000, static_cast<unsigned>(i)), 3000, core::VersionReason::Left, kNow);
    // The author works on one chapter, then another, and back: each version is of a changed text.
    std::string texts[2] = {chinese(3000, 2500), chinese(3000, 2501)};
    // Even rounds edit chapter 2500 and odd rounds 2501. After ++round the same value seeds the
    // edit and offsets the time: the first iteration uses chapter 2500, seed 1 and kNow + 1.
    unsigned round = 0;
    for (auto _ : state) {
        const std::size_t which = round % 2;
        // The edit runs with timing paused, so only takeVersion is measured.
        state.PauseTiming();
        texts[which] = edited(texts[which], 1, ++round);
        state.ResumeTiming();
        // Only Taken::Written counts as success.
        if (history.takeVersion(2500 + which, names[2500 + which], texts[which], 3000, core::VersionReason::Left,
                                kNow + round) != core::HistoryStore::Taken::Written)
            state.SkipWithError("version not taken");
    }
    fs::remove_all(folder);
}

// Runs once. A fresh one-chapter history takes a first version, then 100 versions each about 5 %
// changed from the last. The growth of fileBytes over those 100 versions, divided by 100, is the
// cost of one version.
void BM_BytesPerVersion(benchmark::State& state) {
    for (auto _ : state) {
        const fs::path folder = bench::workFolder("penloom-bench-history-bytes");
        core::HistoryStore history;
        history.open(folder);
        (void)history.matchChapters({"A"}, kNow);
        std::string text = chinese(3000, 1);
        (void)history.takeVersion(0, "A", text, 3000, core::VersionReason::Left, kNow);
        // Taken after the first full version, so that version's bytes are left out.
        const std::uint64_t before = history.fileBytes();
        for (int v = 0; v < 100; ++v) {
            text = edited(text, 5, static_cast<unsigned>(v) + 10);
            (void)history.takeVersion(0, "A", text, 3000, core::VersionReason::Left, kNow + v);
        }
        state.counters["bytes_per_version"] = static_cast<double>(history.fileBytes() - before) / 100;
        fs::remove_all(folder);
    }
}

// Iterations(200) gives the run name BM_TakeVersion/iterations:200 that main looks up.
BENCHMARK(BM_TakeVersion)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_BytesPerVersion)->Iterations(1);

// Records each run that did not fail: its time per iteration in seconds and each of its counters
// by name. It then prints the runs as the console reporter does.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // The adjusted time is in the run's own unit; dividing by that unit's multiplier gives
            // seconds, e.g. 2.5 ms becomes 0.0025.
            seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& [name, counter] : run.counters) counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds, counters;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    if (collector.seconds.count("BM_TakeVersion/iterations:200"))
        bench::reportFigure("history.version_ms", collector.seconds["BM_TakeVersion/iterations:200"] * 1e3);
    if (collector.counters.count("bytes_per_version"))
        bench::reportFigure("history.bytes_per_version", collector.counters["bytes_per_version"]);
    benchmark::Shutdown();
    return 0;
}
