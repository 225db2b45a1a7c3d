// 一键排版, measured: one 100,000-character chapter laid out, and the whole book of 5,000 chapters of
// 3,000 characters each read from the chapter store, laid out and written back.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "app/store/chapter_store.hpp"
#include "app/writing/layout_text.hpp"
#include "bench/summary.hpp"
#include "runtime/charsets.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"

namespace {

namespace fs = std::filesystem;

// Common characters drawn at random for the generated sentences.
constexpr std::u16string_view kHan =
    u"的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过天去能对"
    u"小多然于心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些所同日手又行意动"
    u"方期它头经长儿回位分爱老因很给名法间斯知世什两次使身者被高已亲其进此话常与活正感见明问力理尔点文几定";

// A chapter as authors type it: paragraphs under any indent, half-width marks typed in English mode,
// straight quotes, "..." and "--", Latin words, numbers and the odd URL, blank lines between.
std::u16string chapter(std::size_t characters, unsigned seed) {
    // A seeded generator, so the same seed always gives the same chapter.
    std::mt19937 random(seed);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // No indent, four spaces, two ideographic spaces, a tab or two spaces.
    static constexpr std::u16string_view kIndents[] = {u"", u"    ", u"\u3000\u3000", u"\t", u"  "};
    static constexpr std::u16string_view kEnds[] = {u",", u".", u"!", u"?", u"...", u"--", u"，", u"。", u":", u";"};
    // Latin tokens whose dots, colons, commas and hyphens sit inside words and numbers.
    static constexpr std::u16string_view kLatin[] = {u"iPhone", u"3.14", u"10:30", u"1,000", u"http://a.com/x?y=1",
                                                     u"e-mail", u"OK"};
    std::u16string t;
    t.reserve(characters + characters / 4);
    // Paragraphs are added until the text reaches the requested length. The resize below then cuts
    // it to exactly that many UTF-16 units, e.g. 100,000, even mid-sentence.
    while (t.size() < characters) {
        t += kIndents[pick(std::size(kIndents))];
        // One paragraph in three is wrapped in straight quotes.
        const bool spoken = pick(3) == 0;
        if (spoken) t += u'"';
        for (std::size_t sentences = 1 + pick(5); sentences > 0; --sentences) {
            for (std::size_t n = 6 + pick(20); n > 0; --n) t += kHan[pick(kHan.size())];
            if (pick(8) == 0) t += kLatin[pick(std::size(kLatin))];
            if (pick(10) == 0) t += u"(注)";
            t += kEnds[pick(std::size(kEnds))];
            if (pick(6) == 0) t += u' ';
        }
        if (spoken) t += u'"';
        // One paragraph in four ends with two trailing spaces. One in three is followed by a blank
        // line.
        if (pick(4) == 0) t += u"  ";
        t += pick(3) == 0 ? u"\r\n\r\n" : u"\r\n";
    }
    t.resize(characters);
    return t;
}

using bench::figures;
using bench::msSince;

// Times layoutText alone on one in-memory chapter of 100,000 units.
void BM_LayoutChapter100k(benchmark::State& state) {
    const std::u16string text = chapter(100'000, 7);
    const core::LayoutRules rules{};
    double total = 0;
    std::size_t runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::u16string out = core::layoutText(text, rules);
        total += msSince(t0);
        ++runs;
        benchmark::DoNotOptimize(out);
    }
    figures()["format.chapter_100k_ms"] = total / static_cast<double>(runs);
}
BENCHMARK(BM_LayoutChapter100k)->Unit(benchmark::kMillisecond);

constexpr std::size_t kChapters = 5000, kCharacters = 3000;

// Holds the template store and each run's copy; main removes it at the end.
const fs::path& workDir() {
    static const fs::path dir = bench::workFolder("penloom-bench-layout");
    return dir;
}

// The shipped blank store grown to the whole book, once; each run lays out a fresh copy of it.
const fs::path& bookTemplate() {
    // Built once. The payload pair is copied, filled with 5,000 chapters and flushed; later calls
    // only return the folder. Chapter c is chapter(3000, c), converted to stored bytes.
    static const fs::path data = [] {
        const fs::path d = workDir() / "template";
        fs::create_directories(d);
        const fs::path payload = fs::path(PENLOOM_SOURCE_DIR) / "installer" / "payload";
        core::ChapterStore s;
        if (!rt::writeFile(d / "DATA.EDB", rt::readFile(payload / "DATA.EDB")) ||
            !rt::writeFile(d / "DATA.edt", rt::readFile(payload / "DATA.edt")) || !s.Open(d / "data.edb"))
            std::abort();
        s.GoFirst();
        for (std::size_t c = 0; c < kChapters; ++c) {
            // The first chapter goes into the record GoFirst lands on; each later chapter gets a
            // blank record first.
            if (c > 0 && !s.AppendBlank()) std::abort();
            const std::string name = rt::gbk(u8"第") + std::to_string(c + 1) + rt::gbk(u8"章");
            const std::string text = rt::utf16ToStored(chapter(kCharacters, static_cast<unsigned>(c)));
            if (!s.ModifyCurrent({{core::contentFieldName(), text}, {core::nameFieldName(), name}})) std::abort();
        }
        if (!s.flush()) std::abort();
        return d;
    }();
    return data;
}

// Every chapter read, laid out and, when that changed it, saved, as the writing window does for the book.
void BM_LayoutBook5000(benchmark::State& state) {
    const core::LayoutRules rules{};
    double total = 0, layingOut = 0;
    std::size_t runs = 0;
    for (auto _ : state) {
        // Each iteration lays out a fresh copy of the template, because the run rewrites every
        // chapter and a reused copy would already be laid out.
        state.PauseTiming();
        const fs::path copy = workDir() / "book";
        fs::remove_all(copy);
        fs::copy(bookTemplate(), copy);
        core::ChapterStore store;
        if (!store.Open(copy / "data.edb")) std::abort();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        std::size_t changed = 0;
        // Deleted records are skipped, so only live chapters are laid out.
        for (store.GoFirst(); !store.IsPastEnd(); store.Skip(1)) {
            if (store.IsDeleted()) continue;
            const std::string stored = store.ReadField(core::contentFieldName());
            const std::u16string text = rt::storedToUtf16(stored);
            // layingOut sums layoutText alone. total also covers reading, both conversions, the
            // saves and the flush.
            const auto t1 = std::chrono::steady_clock::now();
            const std::u16string after = core::layoutText(text, rules);
            layingOut += msSince(t1);
            const std::string laidOut = rt::utf16ToStored(after);
            // Comparing stored bytes: a chapter that layout left the same is not saved.
            if (laidOut == stored) continue;
            // The name is read and written back with the new text.
            const std::string name = store.ReadField(core::nameFieldName());
            if (!store.ModifyCurrent({{core::contentFieldName(), laidOut}, {core::nameFieldName(), name}})) {
                state.SkipWithError("save failed");
                return;
            }
            ++changed;
        }
        // Every generated chapter is expected to change, so changed must equal 5,000; otherwise,
        // or if the flush fails, the run fails.
        if (!store.flush() || changed != kChapters) {
            state.SkipWithError("not every chapter laid out");
            return;
        }
        total += msSince(t0);
        ++runs;
    }
    figures()["format.book_5000_ms"] = total / static_cast<double>(runs);
    figures()["format.book_5000_layout_ms"] = layingOut / static_cast<double>(runs);
}
// Three iterations, each on a fresh copy of the whole book.
BENCHMARK(BM_LayoutBook5000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    bench::runAndReport(argc, argv);
    std::error_code ec;
    // Removes the template and the last copy; the error_code form does not throw.
    fs::remove_all(workDir(), ec);
    return 0;
}
