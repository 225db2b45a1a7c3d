// 导入TXT, measured: a GB18030 book of 5,000 chapters of 3,000 characters each (about 30 MB) decoded,
// its encoding found, its headings found and every chapter's text cut out; the decoding alone; and the
// whole import, from reading the file to the chapters committed in the store and their versions in the
// history.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include "app/history/history_store.hpp"
#include "app/store/chapter_store.hpp"
#include "app/writing/import_book.hpp"
#include "app/writing/import_text.hpp"
#include "app/writing/writing_logic.hpp"
#include "bench/summary.hpp"
#include "runtime/charsets.hpp"
#include "runtime/files.hpp"

namespace {

// Common characters that the generated paragraphs draw from at random.
constexpr std::u16string_view kHan =
    u"的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过天去能对"
    u"小多然于心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些所同日手又行意动";
// Punctuation added after a character one time in 12; two of the entries are quotation marks.
constexpr std::u16string_view kEnds[] = {u"，", u"。", u"！", u"？", u"……", u"：“", u"”"};

// Writes n from 0 to 9999 in Chinese numerals, digit by digit from thousands to ones. Examples: 12
// gives 十二, 105 gives 一百零五, 1010 gives 一千零一十 and 5000 gives 五千.
std::u16string chineseNumber(std::size_t n) {
    static constexpr char16_t kDigits[] = u"零一二三四五六七八九";
    static constexpr char16_t kUnits[] = {u'千', u'百', u'十', 0};
    std::u16string out;
    bool zero = false;
    // place runs 1000, 100, 10, 1, so n / place % 10 is the digit at that place.
    for (std::size_t k = 0, place = 1000; k < 4; ++k, place /= 10) {
        const std::size_t d = n / place % 10;
        if (d == 0) {
            // A zero only counts after something has been written, so leading zeros never produce
            // 零. Trailing zeros set the flag, but nothing follows to use it.
            zero = !out.empty();
            continue;
        }
        // Several zeros between nonzero digits add a single 零, e.g. 1005 gives 一千零五.
        if (zero) out += u'零';
        zero = false;
        // Only a leading 1 in the tens place drops its digit, so 10 gives 十 but 110 gives 一百一十.
        if (!(d == 1 && place == 10 && out.empty())) out += kDigits[d];
        // kUnits[3] is 0, so the ones digit gets no unit.
        if (kUnits[k]) out += kUnits[k];
    }
    return out;
}

constexpr std::size_t kChapters = 5000, kCharacters = 3000;

// Headings in Chinese numerals, a volume every 500 chapters, indented paragraphs, blank lines between.
const std::string& book() {
    // Built once on first call and shared by reference with all three benchmarks.
    static const std::string bytes = [] {
        std::mt19937 random(11);
        const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        // A title and author header comes before the first heading.
        std::u16string t = u"书名：雨夜行\r\n作者：某人\r\n\r\n";
        t.reserve(kChapters * (kCharacters + 200));
        for (std::size_t c = 1; c <= kChapters; ++c) {
            // A volume heading comes before chapters 1, 501, 1001 and so on; c / 500 + 1 gives 第一卷
            // for c = 1 and 第二卷 for c = 501, ten volumes in all.
            if (c % 500 == 1) t += u"第" + chineseNumber(c / 500 + 1) + u"卷 风起云涌\r\n\r\n";
            t += u"第" + chineseNumber(c) + u"章 雨夜归人\r\n\r\n";
            const std::size_t start = t.size();
            // Whole paragraphs are added until the chapter has at least 3,000 UTF-16 units after
            // its heading, so each chapter slightly overshoots.
            while (t.size() - start < kCharacters) {
                t += u"\u3000\u3000";
                // Each paragraph has 20 to 99 characters, with punctuation scattered among them.
                for (std::size_t n = 20 + pick(80); n > 0; --n) {
                    t += kHan[pick(kHan.size())];
                    if (pick(12) == 0) t += kEnds[pick(std::size(kEnds))];
                }
                t += u"。\r\n\r\n";
            }
        }
        return rt::utf16ToStored(t);
    }();
    return bytes;
}

using bench::figures;
using bench::msSince;

// Times encoding detection, decoding, splitting and cutting out every chapter's text as one step.
// Summing the lengths in units keeps chapterText's results in use.
void BM_ImportSplit5000(benchmark::State& state) {
    const std::string& bytes = book();
    double total = 0;
    std::size_t runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const core::EncodingGuess guess = core::detectEncoding(bytes);
        const std::u16string text = core::decodeText(bytes, guess.encoding);
        const auto chapters = core::splitChapters(text, core::SplitRules{});
        std::size_t units = 0;
        for (const core::FoundChapter& c : chapters) units += core::chapterText(text, c).size();
        total += msSince(t0);
        ++runs;
        // Checked after the clock stops. Both the encoding guess and the count of kChapters + 1
        // chapters must hold; a failure returns before the figure is recorded.
        if (guess.encoding != core::TextEncoding::Gb18030 || chapters.size() != kChapters + 1) {
            state.SkipWithError("the book did not split into its chapters");
            return;
        }
        benchmark::DoNotOptimize(units);
    }
    figures()["import.split_5000_ms"] = total / static_cast<double>(runs);
}
BENCHMARK(BM_ImportSplit5000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ImportDecode5000(benchmark::State& state) {
    const std::string& bytes = book();
    double total = 0;
    std::size_t runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::size_t bad = 0;
        // bad receives the count of bytes that did not decode; any nonzero count fails the run.
        const std::u16string text = core::decodeText(bytes, core::TextEncoding::Gb18030, &bad);
        total += msSince(t0);
        ++runs;
        if (bad != 0) {
            state.SkipWithError("bytes that did not decode");
            return;
        }
        benchmark::DoNotOptimize(text.data());
    }
    figures()["import.decode_5000_ms"] = total / static_cast<double>(runs);
}
BENCHMARK(BM_ImportDecode5000)->Unit(benchmark::kMillisecond)->Iterations(5);

namespace fs = std::filesystem;

// Each iteration gets a fresh blank store and history in its own folder, set up while timing is
// paused. The timed part runs from reading the file to the versions kept.
void BM_ImportBook5000(benchmark::State& state) {
    const fs::path dir = bench::workFolder("penloom-bench-import");
    const fs::path file = dir / "book.txt";
    if (!rt::writeFile(file, book())) {
        state.SkipWithError("could not write the book");
        return;
    }
    const fs::path payload = fs::path(PENLOOM_SOURCE_DIR) / "installer" / "payload";
    double total = 0;
    std::size_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // runs counts only finished runs, so the folders are run0, run1 and run2.
        const fs::path data = dir / ("run" + std::to_string(runs));
        fs::remove_all(data);
        fs::create_directories(data);
        if (!rt::writeFile(data / "DATA.EDB", rt::readFile(payload / "DATA.EDB")) ||
            !rt::writeFile(data / "DATA.edt", rt::readFile(payload / "DATA.edt"))) {
            state.SkipWithError("no store");
            return;
        }
        core::ChapterStore store;
        core::HistoryStore history;
        if (!store.Open(data / "DATA.EDB")) {
            state.SkipWithError("store did not open");
            return;
        }
        history.open(data);
        (void)history.matchChapters({""}, 0);
        state.ResumeTiming();

        const auto t0 = std::chrono::steady_clock::now();
        const auto bytes = rt::readFileChecked(file);
        const core::EncodingGuess guess = core::detectEncoding(*bytes);
        const core::ImportPlan plan = core::planImport(*bytes, guess.encoding, core::SplitRules{});
        // The planned chapters become name and text pairs. The same pairs go to the store and,
        // with their character counts, to the history.
        const auto chapters = core::storedChapters(plan);
        const bool stored = store.appendChapters(chapters);
        std::vector<core::HistoryStore::NewChapter> versions;
        versions.reserve(chapters.size());
        for (const auto& [name, text] : chapters)
            versions.push_back({name, text, static_cast<std::uint32_t>(core::countCharacters(text))});
        const bool kept = history.chaptersAppended(versions, core::VersionReason::Imported, 1);
        total += msSince(t0);
        ++runs;
        // Expects the same kChapters + 1 chapters as the split benchmark, and both the store
        // append and the history append must succeed.
        if (!stored || !kept || chapters.size() != kChapters + 1) {
            state.SkipWithError("the import did not go through");
            return;
        }
        // The run's folder is removed with timing paused, so deletion stays out of the store's
        // time.
        state.PauseTiming();
        fs::remove_all(data);
        state.ResumeTiming();
    }
    fs::remove_all(dir);
    figures()["import.book_5000_ms"] = total / static_cast<double>(runs);
}
BENCHMARK(BM_ImportBook5000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    bench::runAndReport(argc, argv);
    return 0;
}
