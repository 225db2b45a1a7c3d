// 发布检查's promises, measured: the matcher built from a 20,000-term list, one 3,000-character chapter
// checked, and a 5,000-chapter book checked whole.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/writing/publish_check.hpp"
#include "bench/summary.hpp"

namespace {

// Text and terms draw on the same few hundred characters, so the text is full of a term's first
// characters and the matcher works for each step, as with a real list.
constexpr char16_t kFirstHan = 0x4E00;
// Text and terms draw on the 600 code points from U+4E00 up to U+5057.
constexpr unsigned kHanPool = 600;

char16_t han(std::mt19937& random) { return static_cast<char16_t>(kFirstHan + random() % kHanPool); }

// Seeded with 1, so every run builds the same lists: for 20,000 terms, the 2,000 with i % 10 == 0
// become typo pairs and the other 18,000 go to the sensitive list.
core::WordLists lists(std::size_t terms) {
    std::mt19937 random(1);
    core::WordLists out;
    const std::u16string latin = u"abcdefghijklmnopqrstuvwxyz0123456789";
    for (std::size_t i = 0; i < terms; ++i) {
        std::u16string term;
        // Terms run from 2 to 6 characters.
        const std::size_t length = 2 + random() % 5;
        const unsigned mix = random() % 10;  // most Chinese, some Latin, some both
        for (std::size_t k = 0; k < length; ++k)
            term += mix < 7 || (mix < 9 && k % 2 == 0) ? han(random) : latin[random() % latin.size()];
        if (i % 10 == 0) {
            std::u16string right = term;
            // The right form differs from the typo only in its last character, so the two share
            // every prefix but the last step.
            right.back() = han(random);
            out.typos.emplace_back(std::move(term), std::move(right));
        } else {
            out.sensitive.push_back(std::move(term));
        }
    }
    return out;
}

// A chapter of `characters` characters: paragraphs of 40–160, sentences with ，。 and quotes.
std::u16string chapter(std::size_t characters, unsigned seed) {
    std::mt19937 random(seed);
    std::u16string text;
    // Each paragraph holds 40 to 159 characters before its line break.
    std::size_t paragraph = 0, left = 40 + random() % 120;
    for (std::size_t i = 0; i < characters; ++i) {
        // The two full-width indent spaces are added outside the count, so a 3,000-character
        // chapter is longer than 3,000 units.
        if (paragraph == 0) text += u"　　";
        const unsigned r = random() % 100;
        // Out of 100 draws: 5 commas, 3 full stops, one opening and one closing quote, and 90
        // Chinese characters.
        text += r < 5 ? u'，' : r < 8 ? u'。' : r < 9 ? u'“' : r < 10 ? u'”' : han(random);
        if (++paragraph == left) {
            text += u"\r\n";
            paragraph = 0;
            left = 40 + random() % 120;
        }
    }
    return text;
}

const core::CheckRules kRules{.longParagraph = 500};

void BM_Build(benchmark::State& state) {
    const core::WordLists words = lists(20000);
    for (auto _ : state) {
        core::WordMatcher m(words);
        benchmark::DoNotOptimize(m);
    }
}

void BM_Chapter(benchmark::State& state) {
    // The matcher and the text are built before the loop, so only checkChapter is timed.
    const core::WordMatcher m(lists(20000));
    const std::u16string text = chapter(3000, 7);
    std::size_t hits = 0;
    for (auto _ : state) hits = core::checkChapter(text, m, kRules).size();
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_Book(benchmark::State& state) {
    const core::WordMatcher m(lists(20000));
    std::vector<std::u16string> book;
    for (unsigned i = 0; i < 5000; ++i) book.push_back(chapter(3000, 100 + i));
    std::size_t hits = 0;
    for (auto _ : state) {
        // Reset each pass, so book_hits is the total for one reading of all 5,000 chapters.
        hits = 0;
        for (const std::u16string& text : book) hits += core::checkChapter(text, m, kRules).size();
    }
    state.counters["book_hits"] = static_cast<double>(hits);
}

// Fixed iteration counts put "/iterations:N" into each run's name, which the figures in main look
// up.
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Chapter)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(BM_Book)->Unit(benchmark::kMillisecond)->Iterations(3);

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // Adjusted real time divided by its unit's multiplier gives seconds per iteration;
            // failed runs leave no entry and so no figure.
            seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const std::pair<const char*, const char*> figures[] = {
        {"BM_Build/iterations:10", "check.build_20000_ms"},
        {"BM_Chapter/iterations:500", "check.chapter_ms"},
        {"BM_Book/iterations:3", "check.book_5000_ms"},
    };
    for (const auto& [run, figure] : figures)
        if (collector.seconds.count(run)) bench::reportFigure(figure, collector.seconds[run] * 1e3);
    benchmark::Shutdown();
    return 0;
}
