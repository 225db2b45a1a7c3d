// The count rules and the writing calendar, measured: each rule over one 100,000-character chapter as
// stored (the slowest rule reported), and three years of daily figures from the file's text to the views.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

#include "app/writing/count_rules.hpp"
#include "app/writing/writing_calendar.hpp"
#include "app/writing/writing_stats.hpp"
#include "bench/summary.hpp"
#include "runtime/charsets.hpp"

namespace {

using bench::figures;
using bench::msSince;

constexpr std::u16string_view kHan =
    u"的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过天去能对"
    u"小多然于心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些所同日手又行意动𠮷";

// Mostly Chinese with the marks, Latin words, numbers, emoji and blanks a web novel's chapter holds.
std::u16string chapter(std::size_t characters, unsigned seed) {
    std::mt19937 random(seed);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    static constexpr std::u16string_view kOther[] = {u"，", u"。", u"“", u"”", u"！", u"iPhone", u"don't", u"3.14",
                                                     u"😀", u"👩‍💻", u" ", u"\u3000\u3000", u"...", u"e-mail"};
    std::u16string t;
    t.reserve(characters + 64);
    while (t.size() < characters) {
        for (std::size_t n = 4 + pick(16); n > 0; --n) t += kHan[pick(kHan.size() - 2)];
        t += kOther[pick(std::size(kOther))];
        if (pick(12) == 0) t += u"\r\n";
    }
    t.resize(characters);
    return t;
}

// Each rule's last run; the slowest is the figure.
double ruleMs[3] = {};

void BM_CountChapter100k(benchmark::State& state) {
    const auto rule = static_cast<core::CountRule>(state.range(0));
    const std::string stored = rt::utf16ToStored(chapter(100'000, 11));
    double total = 0;
    std::size_t runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::size_t n = core::countStored(rule, stored);
        total += msSince(t0);
        ++runs;
        benchmark::DoNotOptimize(n);
    }
    ruleMs[state.range(0)] = total / static_cast<double>(runs);
    figures()["count.chapter_100k_ms"] = *std::max_element(std::begin(ruleMs), std::end(ruleMs));
}
BENCHMARK(BM_CountChapter100k)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Three full years of days written, most with a net line, as the file holds them.
std::string threeYears() {
    std::mt19937 random(3);
    core::WritingHistory h;
    h.target = 4000;
    const long long first = *core::dayNumber("2024-01-01");
    for (long long d = first; d < *core::dayNumber("2027-01-01"); ++d) {
        if (random() % 10 == 0) continue;  // days off
        const std::string key = core::dayKeyOf(d);
        h.days[key] = static_cast<long long>(random() % 9000);
        if (random() % 5 != 0) h.net[key] = h.days[key] - static_cast<long long>(random() % 2000);
    }
    return core::historyText(h);
}

void BM_Calendar3Years(benchmark::State& state) {
    const std::string text = threeYears();
    double total = 0;
    std::size_t runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto h = core::parseHistory(text);
        if (!h) state.SkipWithError("history did not parse");
        for (int year : {2024, 2025, 2026}) {
            core::YearView v = core::yearView(*h, year, "2026-12-13");
            benchmark::DoNotOptimize(v);
        }
        total += msSince(t0);
        ++runs;
    }
    figures()["stats.calendar_3y_ms"] = total / static_cast<double>(runs);
}
BENCHMARK(BM_Calendar3Years)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::runAndReport(argc, argv);
    return 0;
}
