// The chapters' history: differences and their round trip, versions kept and read back, the book's
// chapters followed through appends, moves, deletions and kills, thinning, and files that are cut
// short, damaged or another program's.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "app/history/history_store.hpp"
#include "app/history/version_delta.hpp"
#include "tests/host/store_test_support.hpp"

using core::HistoryStore;
using core::VersionReason;
using store_test::readBytes;
using store_test::TempDir;
using store_test::writeBytes;
namespace fs = std::filesystem;

namespace {

// The history's file name inside the store's folder; several tests read, cut or damage this file
// directly.
const fs::path kFile = fs::path(u8"章节历史.dat");
constexpr std::int64_t kDay = 86400;
// A fixed base time, so the ages that thinning works from come out the same on every run.
const std::int64_t kNow = core::localSeconds(2026, 12, 13, 12, 0, 0);

// Chinese text as stored bytes: two bytes a character, varied by the seed.
std::string chinese(std::size_t characters, unsigned seed) {
    // Two bytes per character, filled pairwise below.
    std::string out(characters * 2, '\0');
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < characters; ++i) {
        // First bytes fall in 0xB0–0xF7 and second bytes in 0xA1–0xFE, so every pair has both high
        // bits set and the same seed always gives the same text.
        out[2 * i] = static_cast<char>(0xB0 + random() % 0x48);
        out[2 * i + 1] = static_cast<char>(0xA1 + random() % 0x5E);
    }
    return out;
}

// The text with about `percent` % of its characters changed in edits of 1–10 characters.
std::string edited(std::string text, int percent, unsigned seed) {
    std::mt19937 random(seed);
    // The budget counts characters: 3000 characters at 5 % gives 150 characters of edits, spent in
    // pieces of at most 10.
    std::size_t budget = text.size() / 2 * static_cast<std::size_t>(percent) / 100;
    while (budget > 0) {
        const std::size_t n = std::min<std::size_t>(budget, 1 + random() % 10);
        // Positions are even byte offsets from the start up to and including the end, so edits
        // never split a pair and inserts can land at the end.
        const std::size_t at = (random() % (text.size() / 2 + 1)) * 2;
        const std::string fresh = chinese(n, random());
        switch (random() % 3) {
        case 0: text.insert(at, fresh); break;
        // The erase length is clipped to what lies after the position, so an edit near the end
        // never runs past it.
        case 1: text.erase(at, std::min(2 * n, text.size() - at)); break;
        default: text.replace(at, std::min(2 * n, text.size() - at), fresh); break;
        }
        // n never exceeds the budget, so the unsigned subtraction cannot wrap and the loop ends.
        budget -= n;
    }
    return text;
}

// Opens the store on a folder in one step; tests then call matchChapters before taking versions by
// place.
HistoryStore opened(const fs::path& folder) {
    HistoryStore h;
    h.open(folder);
    return h;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Differences

TEST(VersionDelta, EveryKindOfChangeComesBackExactly) {
    const std::string base = chinese(3000, 1);
    struct Case {
        const char* label;
        std::string base, text;
    };
    // Covers an empty base, an emptied text, identical texts, scattered edits, a full rewrite, a
    // block moved, a shift by one character, a trailing lone byte, ASCII with line breaks and long
    // repeats.
    std::vector<Case> cases = {
        {"no neighbour", "", base},
        {"emptied", base, ""},
        {"the same", base, base},
        {"5 % scattered", base, edited(base, 5, 2)},
        {"rewritten", base, chinese(3000, 3)},
        {"a paragraph moved to the end", base, base.substr(2000) + base.substr(0, 2000)},
        {"one character in front", base, "\xB0\xA1" + base},
        {"half a character at the end", base, base + "\x81"},
        {"ASCII and line breaks", "abc\r\ndef\r\n", "abc\r\nxyz\r\ndef\r\n"},
        {"repeats", std::string(5000, 'a'), std::string(4999, 'a') + "b" + std::string(300, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string delta = core::encodeDelta(c.base, c.text);
        // applyDelta is given the expected length and returns nothing when it refuses the bytes.
        const auto back = core::applyDelta(c.base, delta, c.text.size());
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(*back == c.text);
    }
    // What makes it worth keeping: a 5 % edit costs far less than the chapter.
    EXPECT_LT(core::encodeDelta(base, edited(base, 5, 2)).size(), base.size() / 10);
    // Moving 2000 bytes of a 6000-byte text costs under 64 bytes, so the delta copies long runs
    // out of the base in any order.
    EXPECT_LT(core::encodeDelta(base, base.substr(2000) + base.substr(0, 2000)).size(), 64u);
}

TEST(VersionDelta, BytesThatAreNotOpsForThisNeighbourAreRefused) {
    const std::string base = chinese(500, 4), text = edited(base, 10, 5);
    const std::string delta = core::encodeDelta(base, text);
    // A length one byte off is refused, so the result's length is checked against the length
    // given.
    EXPECT_FALSE(core::applyDelta(base, delta, text.size() + 1).has_value()) << "wrong length";
    EXPECT_FALSE(core::applyDelta(base.substr(0, 100), delta, text.size()).has_value()) << "another neighbour";
    EXPECT_FALSE(core::applyDelta(base, delta.substr(0, delta.size() - 3), text.size()).has_value()) << "cut short";
    EXPECT_FALSE(core::applyDelta(base, "not deflated at all", text.size()).has_value());
    // Bytes after the end of the deflated stream make inflateText refuse it too.
    EXPECT_FALSE(core::inflateText(core::deflateText(text) + "x", text.size()).has_value()) << "bytes after the end";
    // Whatever the bytes, no crash and never a text of another length.
    std::mt19937 random(6);
    for (int i = 0; i < 2000; ++i) {
        std::string damaged = delta;
        // XOR with 1 to 255 always changes the chosen byte; each damaged delta must be refused or
        // give a text of the asked length.
        damaged[random() % damaged.size()] ^= static_cast<char>(1 + random() % 255);
        const auto back = core::applyDelta(base, damaged, text.size());
        if (back) EXPECT_EQ(back->size(), text.size());
    }
}

// ---------------------------------------------------------------------------------------------
// Versions

TEST(HistoryStore, VersionsComeBackAfterReopeningNewestFirstWithWhyAndWhen) {
    TempDir dir;
    std::vector<std::string> texts;
    {
        HistoryStore h = opened(dir.path());
        // matchChapters sets up the book's places before any version is taken; takeVersion
        // addresses chapters by place.
        ASSERT_TRUE(h.matchChapters({"A", "B"}, kNow));
        std::string text = chinese(3000, 7);
        // Longer than one chain of differences, so whole texts come in between.
        for (int v = 0; v < 80; ++v) {
            text = edited(text, 5, 100 + v);
            texts.push_back(text);
            // The arguments are place, name, text, count, reason and time; the count v and time
            // kNow + v are read back below.
            ASSERT_EQ(h.takeVersion(0, "A", text, static_cast<std::uint32_t>(v), VersionReason::Left, kNow + v),
                      HistoryStore::Taken::Written);
        }
        EXPECT_EQ(h.takeVersion(1, "B", "b text", 6, VersionReason::Manual, kNow + 100, "first draft"),
                  HistoryStore::Taken::Written);
    }
    // A fresh store on the same folder, so everything below comes from the file and not from
    // memory.
    HistoryStore h = opened(dir.path());
    EXPECT_EQ(h.trouble(), HistoryStore::Trouble::None);
    ASSERT_EQ(h.chapterCount(), 2u);
    const auto versions = h.versionsOf(h.chapterAt(0));
    ASSERT_EQ(versions.size(), texts.size());
    for (std::size_t i = 0; i < versions.size(); ++i) {
        // versionsOf lists newest first, so entry i holds version texts.size() - 1 - i.
        const std::size_t v = texts.size() - 1 - i;
        EXPECT_EQ(versions[i].time, kNow + static_cast<std::int64_t>(v));
        EXPECT_EQ(versions[i].count, v);
        EXPECT_EQ(versions[i].reason, VersionReason::Left);
        const auto text = h.textOf(versions[i].seq);
        ASSERT_TRUE(text.has_value()) << v;
        EXPECT_TRUE(*text == texts[v]) << v;
    }
    const auto b = h.versionsOf(h.chapterAt(1));
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].label, "first draft");
    EXPECT_EQ(b[0].reason, VersionReason::Manual);
    EXPECT_EQ(*h.textOf(b[0].seq), "b text");
    // About a tenth of the chapter's bytes each, wholes included.
    EXPECT_LT(h.fileBytes() / texts.size(), 1200u);
}

// Automatic reasons skip a version when name and text equal the newest one; a rename alone counts
// as a change.
TEST(HistoryStore, AnUnchangedChapterTakesNoAutomaticVersionButOneByHandOrBeforeTheFirstBulkChange) {
    TempDir dir;
    HistoryStore h = opened(dir.path());
    ASSERT_TRUE(h.matchChapters({"A"}, kNow));
    using T = HistoryStore::Taken;
    EXPECT_EQ(h.takeVersion(0, "A", "text", 2, VersionReason::Left, kNow), T::Written);
    EXPECT_EQ(h.takeVersion(0, "A", "text", 2, VersionReason::Left, kNow + 1), T::Unchanged);
    EXPECT_EQ(h.takeVersion(0, "A", "text", 2, VersionReason::Periodic, kNow + 2), T::Unchanged);
    EXPECT_EQ(h.takeVersion(0, "A2", "text", 2, VersionReason::Left, kNow + 3), T::Written) << "renamed";
    EXPECT_EQ(h.takeVersion(0, "A2", "text", 2, VersionReason::Manual, kNow + 4), T::Written);
    // A Manual version is written even when nothing changed and it was just asked for.
    EXPECT_EQ(h.takeVersion(0, "A2", "text", 2, VersionReason::Manual, kNow + 4), T::Written) << "asked for again";
    EXPECT_EQ(h.takeVersion(0, "A2", "text", 2, VersionReason::BeforeReplace, kNow + 5), T::Unchanged)
        << "the named version already keeps this text for good";
    EXPECT_EQ(h.takeVersion(0, "A2", "text2", 2, VersionReason::Left, kNow + 5), T::Written);
    EXPECT_EQ(h.takeVersion(0, "A2", "text2", 2, VersionReason::BeforeReplace, kNow + 5), T::Written)
        << "a version left by itself may be thinned: the text before a replace is kept for good";
    EXPECT_EQ(h.takeVersion(0, "A2", "text2", 2, VersionReason::BeforeReplace, kNow + 5), T::Unchanged)
        << "a second press of 替换 keeps no second copy";
    EXPECT_EQ(h.takeVersion(0, "A2", "text2", 2, VersionReason::BeforeEditing, kNow + 5), T::Unchanged);
    // Place 5 does not exist in a one-chapter book, so the call fails instead of adding a chapter.
    EXPECT_EQ(h.takeVersion(5, "X", "text", 2, VersionReason::Left, kNow + 6), T::Failed) << "no such chapter";
    // The size is taken here so the next call can be shown to write nothing at all.
    const std::uint64_t bytes = fs::file_size(dir / kFile);
    EXPECT_EQ(h.takeVersion(0, "A2", "text2", 2, VersionReason::Periodic, kNow + 7), T::Unchanged);
    EXPECT_EQ(fs::file_size(dir / kFile), bytes) << "nothing written for an unchanged chapter";
}

// ---------------------------------------------------------------------------------------------
// The book's chapters

TEST(HistoryStore, ChaptersKeepTheirVersionsThroughAppendsMovesDeletionsAndRestores) {
    TempDir dir;
    {
        HistoryStore h = opened(dir.path());
        ASSERT_TRUE(h.matchChapters({"A", "B", "C"}, kNow));
        for (std::size_t i = 0; i < 3; ++i)
            ASSERT_EQ(h.takeVersion(i, std::string(1, char('A' + i)), "text of " + std::string(1, char('A' + i)), 3,
                                    VersionReason::Left, kNow),
                      HistoryStore::Taken::Written);
        // chapterAppended adds an empty place at the end, which place 3 then fills.
        ASSERT_TRUE(h.chapterAppended(kNow));                                     // A B C D
        ASSERT_EQ(h.takeVersion(3, "D", "text of D", 3, VersionReason::Left, kNow), HistoryStore::Taken::Written);
        // Moving place 0 to place 1 turns A B C D into B A C D.
        ASSERT_TRUE(h.chapterMoved(0, 1, kNow));                                  // B A C D
        // The deletion keeps C's last text and count as a version, then drops C from the places.
        ASSERT_TRUE(h.chapterDeleted(2, "C", "last text of C", 5, kNow + 10));   // B A D
    }
    HistoryStore h = opened(dir.path());
    ASSERT_EQ(h.chapterCount(), 3u);
    // A chapter is told apart by the name of its newest version.
    const auto nameAt = [&](std::size_t place) { return h.newestOf(h.chapterAt(place))->name; };
    EXPECT_EQ(nameAt(0), "B");
    EXPECT_EQ(nameAt(1), "A");
    EXPECT_EQ(nameAt(2), "D");
    auto gone = h.deleted(kNow + 20);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].name, "C");
    // The deleted entry remembers its former place, 2, and when it went.
    EXPECT_EQ(gone[0].place, 2u);
    EXPECT_EQ(gone[0].deletedAt, kNow + 10);
    EXPECT_EQ(*h.textOf(gone[0].seq), "last text of C");
    // 30 days on, it is no longer offered.
    EXPECT_EQ(h.deleted(kNow + 10 + core::kDeletedKeptSeconds + 1).size(), 0u);

    // Restoring by the chapter's id brings it back at the end, place 3 below.
    ASSERT_TRUE(h.chapterRestored(gone[0].chapter, kNow + 30));
    EXPECT_EQ(h.deleted(kNow + 40).size(), 0u);
    HistoryStore again = opened(dir.path());
    ASSERT_EQ(again.chapterCount(), 4u);
    const auto versions = again.versionsOf(again.chapterAt(3));
    // Its Left version and the text kept at deletion both came back; versions[1] is the older,
    // first one.
    ASSERT_EQ(versions.size(), 2u) << "its versions came back with it";
    EXPECT_EQ(*again.textOf(versions[1].seq), "text of C");
}

TEST(HistoryStore, AnImportAddsEveryChapterWithItsFirstVersionInOneWrite) {
    TempDir dir;
    std::vector<std::string> names, texts;
    for (unsigned i = 0; i < 40; ++i) {
        names.push_back("imported " + std::to_string(i));
        texts.push_back(chinese(50 + i * 7, 300 + i));
    }
    {
        HistoryStore h = opened(dir.path());
        ASSERT_TRUE(h.matchChapters({"A", "B"}, kNow));
        ASSERT_EQ(h.takeVersion(1, "B", "text of B", 3, VersionReason::Left, kNow), HistoryStore::Taken::Written);
        std::vector<HistoryStore::NewChapter> batch;
        // Each NewChapter holds name, text and count; the count i is checked on reopening.
        for (std::size_t i = 0; i < names.size(); ++i) batch.push_back({names[i], texts[i], static_cast<std::uint32_t>(i)});
        // All 40 chapters and their first versions are added by one call after the existing two.
        ASSERT_TRUE(h.chaptersAppended(batch, VersionReason::Imported, kNow + 5));
        // 42 places: A, B and the 40 imports, the last at place 41.
        ASSERT_EQ(h.chapterCount(), 42u);
        // Taken at once, and the chapter on screen goes on taking versions after it.
        EXPECT_EQ(*h.textOf(h.newestOf(h.chapterAt(41))->seq), texts[39]);
        ASSERT_EQ(h.takeVersion(1, "B", "text of B, later", 3, VersionReason::Left, kNow + 9), HistoryStore::Taken::Written);
    }
    HistoryStore h = opened(dir.path());
    EXPECT_EQ(h.trouble(), HistoryStore::Trouble::None);
    ASSERT_EQ(h.chapterCount(), 42u);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto versions = h.versionsOf(h.chapterAt(2 + i));
        ASSERT_EQ(versions.size(), 1u) << i;
        EXPECT_EQ(versions[0].name, names[i]);
        EXPECT_EQ(versions[0].reason, VersionReason::Imported);
        EXPECT_EQ(versions[0].count, i);
        EXPECT_TRUE(*h.textOf(versions[0].seq) == texts[i]) << i;
    }
    EXPECT_EQ(*h.textOf(h.newestOf(h.chapterAt(1))->seq), "text of B, later");
    // Matching the store's list afterwards keeps every chapter where it is.
    std::vector<std::string> book = {"A", "B"};
    book.insert(book.end(), names.begin(), names.end());
    const std::uint64_t last = h.chapterAt(41);
    // The list given now equals the store's own, so place 41 keeps the same chapter id.
    ASSERT_TRUE(h.matchChapters(book, kNow + 20));
    EXPECT_EQ(h.chapterAt(41), last);
}

TEST(HistoryStore, ABlankChapterDroppedLeavesNoTraceInRecentlyDeleted) {
    TempDir dir;
    {
        HistoryStore h = opened(dir.path());
        ASSERT_TRUE(h.matchChapters({"", "B"}, kNow));
        ASSERT_EQ(h.takeVersion(1, "B", "text of B", 3, VersionReason::Left, kNow), HistoryStore::Taken::Written);
        const std::uint64_t b = h.chapterAt(1);
        // A chapter with no versions is removed without leaving a deleted entry, and B moves up to
        // place 0.
        ASSERT_TRUE(h.blankChapterDropped(0, kNow + 1));
        ASSERT_EQ(h.chapterCount(), 1u);
        EXPECT_EQ(h.chapterAt(0), b);
        EXPECT_TRUE(h.deleted(kNow + 2).empty());
    }
    HistoryStore h = opened(dir.path());
    ASSERT_EQ(h.chapterCount(), 1u);
    EXPECT_EQ(h.newestOf(h.chapterAt(0))->name, "B");
    EXPECT_TRUE(h.deleted(kNow + 2).empty());
    // One that has versions keeps them, as a deleted chapter.
    ASSERT_TRUE(h.blankChapterDropped(0, kNow + 3));
    ASSERT_EQ(h.deleted(kNow + 4).size(), 1u);
    EXPECT_EQ(h.deleted(kNow + 4)[0].name, "B");
}

TEST(HistoryStore, AnImportTheFileRefusesLeavesTheHistoryAsItWas) {
    TempDir dir;
    HistoryStore h = opened(dir.path());
    ASSERT_TRUE(h.matchChapters({"A"}, kNow));
    ASSERT_EQ(h.takeVersion(0, "A", "text of A", 3, VersionReason::Left, kNow), HistoryStore::Taken::Written);
    const std::string before = readBytes(dir / kFile);
    // A folder where the file must go: nothing can be appended.
    fs::remove(dir / kFile);
    // A folder now stands where the file must go, so the import's write fails.
    fs::create_directory(dir / kFile);
    const std::string text = chinese(20, 1);
    const HistoryStore::NewChapter one[] = {{"new", text, 20}};
    EXPECT_FALSE(h.chaptersAppended(one, VersionReason::Imported, kNow + 1));
    // The failed import also leaves the in-memory book at one chapter.
    EXPECT_EQ(h.chapterCount(), 1u);
    fs::remove(dir / kFile);
    writeBytes(dir / kFile, before);
    // With the file back, a later append works; the reopened store shows only that empty chapter,
    // with no trace of the import.
    ASSERT_TRUE(h.chapterAppended(kNow + 2));
    HistoryStore again = opened(dir.path());
    ASSERT_EQ(again.chapterCount(), 2u);
    EXPECT_TRUE(again.versionsOf(again.chapterAt(1)).empty());
}

TEST(HistoryStore, TheBookIsMatchedAgainWhenAKillCameBetweenTheStoreAndTheHistory) {
    struct Case {
        const char* label;
        std::vector<std::string> before;       // the book as the history last knew it
        std::function<void(HistoryStore&)> act;  // what the history noted
        std::vector<std::string> book;         // the chapter store's names at the next start
        std::vector<std::string> expected;     // each place's chapter, by the name of its first version
        std::vector<std::string> deleted;      // offered in 最近删除 afterwards
    };
    // Each case builds a history for one book, notes an act without saving the chapter store, then
    // matches a different book at the next start; expected lists each place's chapter by its first
    // version's name, and deleted lists what 最近删除 offers.
    const Case cases[] = {
        {"nothing changed", {"A", "B", "C"}, [](HistoryStore&) {}, {"A", "B", "C"}, {"A", "B", "C"}, {}},
        {"renamed in the store only", {"A", "B", "C"}, [](HistoryStore&) {}, {"A", "B2", "C"}, {"A", "B", "C"}, {}},
        {"新章 stored, not noted", {"A", "B"}, [](HistoryStore&) {}, {"A", "B", ""}, {"A", "B", ""}, {}},
        {"moved in the store, not noted", {"A", "B", "C", "D"}, [](HistoryStore&) {}, {"A", "C", "B", "D"},
         {"A", "C", "B", "D"}, {}},
        {"move noted, never stored", {"A", "B", "C", "D"}, [](HistoryStore& h) { (void)h.chapterMoved(1, 2, kNow); },
         {"A", "B", "C", "D"}, {"A", "B", "C", "D"}, {}},
        {"deletion noted, never stored", {"A", "B", "C"},
         [](HistoryStore& h) { (void)h.chapterDeleted(1, "B", "text of B", 1, kNow); }, {"A", "B", "C"},
         {"A", "B", "C"}, {}},
        {"deleted in the store, not noted", {"A", "B", "C", "D"}, [](HistoryStore&) {}, {"A", "C", "D"},
         {"A", "C", "D"}, {"B"}},
        {"another program's book", {"A", "B", "C", "D"}, [](HistoryStore&) {}, {"W", "X", "Y", "Z"},
         {"", "", "", ""}, {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        {
            HistoryStore h = opened(dir.path());
            ASSERT_TRUE(h.matchChapters(c.before, kNow));
            for (std::size_t i = 0; i < c.before.size(); ++i)
                ASSERT_EQ(h.takeVersion(i, c.before[i], "text of " + c.before[i], 1, VersionReason::Left, kNow),
                          HistoryStore::Taken::Written);
            // The store is destroyed right after the act with no further match, as a kill between
            // history and chapter store would leave it.
            c.act(h);
        }
        HistoryStore h = opened(dir.path());
        ASSERT_TRUE(h.matchChapters(c.book, kNow + 60));
        ASSERT_EQ(h.chapterCount(), c.book.size());
        for (std::size_t i = 0; i < c.book.size(); ++i) {
            const auto versions = h.versionsOf(h.chapterAt(i));
            // versions.back() is the oldest version, whose name was set when the chapter was first
            // seen, so renames do not change it; an empty name means a new chapter with no
            // versions.
            EXPECT_EQ(versions.empty() ? std::string() : versions.back().name, c.expected[i]) << "place " << i;
        }
        std::vector<std::string> gone;
        for (const auto& d : h.deleted(kNow + 60)) gone.push_back(d.name);
        // Sorted because only which chapters are offered is checked, not their order.
        std::sort(gone.begin(), gone.end());
        EXPECT_EQ(gone, c.deleted);
        // And the match holds at the start after.
        HistoryStore again = opened(dir.path());
        ASSERT_EQ(again.chapterCount(), c.book.size());
        for (std::size_t i = 0; i < c.book.size(); ++i) EXPECT_EQ(again.chapterAt(i), h.chapterAt(i));
    }
}

// ---------------------------------------------------------------------------------------------
// Thinning

TEST(HistoryStore, ThinningKeepsRecentVersionsHourlyDailyNamedAndNewestAndDropsOldDeletions) {
    TempDir dir;
    HistoryStore h = opened(dir.path());
    ASSERT_TRUE(h.matchChapters({"A", "B"}, kNow));
    // Chapter A: a version every 20 minutes for 100 days, and a named one 95 days back.
    std::string text = chinese(150, 8);
    std::map<std::int64_t, std::string> textAt;
    const std::int64_t start = kNow - 100 * kDay;
    // One version every 1200 seconds for 100 days: 100 × 72 + 1 = 7201 versions.
    for (std::int64_t t = start; t <= kNow; t += 1200) {
        text = edited(text, 5, static_cast<unsigned>(t));
        textAt[t] = text;
        // The version 95 days back is Manual; every other one is Periodic.
        ASSERT_EQ(h.takeVersion(0, "A", text, 1, t == start + 5 * kDay ? VersionReason::Manual : VersionReason::Periodic, t),
                  HistoryStore::Taken::Written);
    }
    // Chapter B, deleted 31 days ago.
    ASSERT_EQ(h.takeVersion(1, "B", "b", 1, VersionReason::Left, kNow - 40 * kDay), HistoryStore::Taken::Written);
    // B was deleted 31 days ago, past the keeping time, so thinning drops it.
    ASSERT_TRUE(h.chapterDeleted(1, "B", "b", 1, kNow - 31 * kDay));
    ASSERT_TRUE(h.thinningDue(kNow));
    const std::uint64_t before = fs::file_size(dir / kFile);
    ASSERT_TRUE(h.thin(kNow));
    // After thinning, it is not due again within the same day.
    EXPECT_FALSE(h.thinningDue(kNow + 3600));

    HistoryStore after = opened(dir.path());
    EXPECT_TRUE(after.deleted(kNow).empty());
    const auto versions = after.versionsOf(after.chapterAt(0));
    std::size_t lastDay = 0, lastWeek = 0, older = 0, named = 0;
    for (const auto& v : versions) {
        const std::int64_t age = kNow - v.time;
        (age < kDay ? lastDay : age < 7 * kDay ? lastWeek : older)++;
        named += v.reason == VersionReason::Manual;
        EXPECT_TRUE(*after.textOf(v.seq) == textAt.at(v.time));
    }
    // Times kNow − k × 1200 for k from 0 to 71 are younger than a day; k = 72 is exactly one day
    // old and falls into the week bucket.
    EXPECT_EQ(lastDay, 72u) << "every version of the last 24 hours";
    // Noon to noon: the week's first and last hours are both in it, and the 83 days touch 84 dates.
    EXPECT_EQ(lastWeek, 6u * 24 + 1) << "one an hour for the week";
    EXPECT_EQ(older, 84u + 1) << "one a day up to 90 days, and the named one";
    EXPECT_EQ(named, 1u);
    // 302 of 7,201 versions, each now further from the one before it.
    EXPECT_LT(fs::file_size(dir / kFile), before / 5);

    // Over the size limit, the oldest automatic versions go first; the newest and the named stay.
    ASSERT_TRUE(after.thin(kNow, 20 * 1024));
    HistoryStore small = opened(dir.path());
    const auto left = small.versionsOf(small.chapterAt(0));
    ASSERT_FALSE(left.empty());
    EXPECT_LT(left.size(), versions.size());
    // The newest version survives the size limit.
    EXPECT_EQ(left.front().time, versions.front().time);
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const auto& v) { return v.reason == VersionReason::Manual; }), 1);
    // left[1] is the next after the newest; being under a week old shows the oldest automatic
    // versions went first.
    EXPECT_GT(left[1].time, kNow - 7 * kDay) << "what stays is the newest";
}

// The program thins at opening and goes on with the same store: what it holds afterwards must be what
// the new file holds, not an empty book.
TEST(HistoryStore, AfterThinningTheSameStoreStillHoldsTheBookAndTakesNewVersions) {
    TempDir dir;
    HistoryStore h = opened(dir.path());
    ASSERT_TRUE(h.matchChapters({"A", "B", "C"}, kNow));
    ASSERT_EQ(h.takeVersion(0, "A", "a1", 1, VersionReason::Left, kNow - 2 * kDay), HistoryStore::Taken::Written);
    ASSERT_EQ(h.takeVersion(0, "A", "a2", 1, VersionReason::Left, kNow - 60), HistoryStore::Taken::Written);
    ASSERT_EQ(h.takeVersion(1, "B", "b1", 1, VersionReason::Left, kNow - 60), HistoryStore::Taken::Written);
    // C is deleted 30 seconds ago, well inside the keeping time, so it survives thinning.
    ASSERT_TRUE(h.chapterDeleted(2, "C", "c1", 1, kNow - 30));
    ASSERT_TRUE(h.thin(kNow));

    // The same store, not a reopened one, must hold the thinned book.
    ASSERT_EQ(h.chapterCount(), 2u);
    const auto a = h.versionsOf(h.chapterAt(0));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(*h.textOf(a[0].seq), "a2");
    EXPECT_EQ(*h.textOf(a[1].seq), "a1");
    ASSERT_EQ(h.deleted(kNow).size(), 1u);
    EXPECT_EQ(h.deleted(kNow)[0].name, "C");
    // Unchanged here shows the newest version's text is still known to the store after thinning.
    EXPECT_EQ(h.takeVersion(1, "B", "b1", 1, VersionReason::Left, kNow), HistoryStore::Taken::Unchanged)
        << "the newest version is still known";
    ASSERT_EQ(h.takeVersion(1, "B", "b2", 1, VersionReason::Left, kNow), HistoryStore::Taken::Written);
    // New versions still go into the history file under its usual name.
    EXPECT_EQ(h.writingFile(), dir / kFile);

    HistoryStore after = opened(dir.path());
    ASSERT_TRUE(after.matchChapters({"A", "B"}, kNow));
    const auto b = after.versionsOf(after.chapterAt(1));
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(*after.textOf(b[0].seq), "b2");
    // Sequence numbers continue past those given before thinning, so B's new version is numbered
    // after C's deleted one.
    EXPECT_GT(b[0].seq, after.deleted(kNow).at(0).seq) << "numbers go on after thinning, never reused";
    ASSERT_EQ(after.deleted(kNow).size(), 1u);
}

// A day's thinning that has nothing to drop only notes the day: a big book's first opening of a day does
// not wait for its whole history to be rewritten.
TEST(HistoryStore, ThinningWithNothingToDropLeavesTheFileAsItIsAndNotesTheDay) {
    TempDir dir;
    {
        HistoryStore h = opened(dir.path());
        ASSERT_TRUE(h.matchChapters({"A"}, kNow));
        ASSERT_EQ(h.takeVersion(0, "A", "a1", 1, VersionReason::Left, kNow - 3 * kDay), HistoryStore::Taken::Written);
        ASSERT_EQ(h.takeVersion(0, "A", "a2", 1, VersionReason::Left, kNow - 60), HistoryStore::Taken::Written);
    }
    const std::string before = readBytes(dir / kFile);
    HistoryStore h = opened(dir.path());
    ASSERT_TRUE(h.matchChapters({"A"}, kNow));
    ASSERT_TRUE(h.thinningDue(kNow));
    ASSERT_TRUE(h.thin(kNow));
    const std::string after = readBytes(dir / kFile);
    // Nothing was dropped, so the earlier bytes stay as they were and only a record of the day is
    // added.
    EXPECT_TRUE(after.size() > before.size() && after.compare(0, before.size(), before) == 0) << "only appended to";
    EXPECT_FALSE(h.thinningDue(kNow + 3600));
    EXPECT_EQ(h.versionsOf(h.chapterAt(0)).size(), 2u);
    HistoryStore again = opened(dir.path());
    ASSERT_TRUE(again.matchChapters({"A"}, kNow));
    // A fresh store reads the noted day from the file and does not thin again that day; a day
    // later it is due.
    EXPECT_FALSE(again.thinningDue(kNow + 3600)) << "the day noted in the file";
    EXPECT_TRUE(again.thinningDue(kNow + kDay));
}

TEST(HistoryStore, EmptyingDeletedChaptersTakesTheirTextOutOfTheFiles) {
    TempDir dir;
    HistoryStore h = opened(dir.path());
    ASSERT_TRUE(h.matchChapters({"A", "B"}, kNow));
    ASSERT_EQ(h.takeVersion(0, "A", "KEEP-THIS", 1, VersionReason::Left, kNow), HistoryStore::Taken::Written);
    // The marker strings make any copy of the deleted name or text easy to find in the raw file.
    ASSERT_TRUE(h.chapterDeleted(1, "SECRET-NAME", "SECRET-TEXT-SECRET-TEXT", 1, kNow));
    ASSERT_EQ(h.deleted(kNow).size(), 1u);
    ASSERT_TRUE(h.emptyDeleted(kNow));
    EXPECT_TRUE(h.deleted(kNow).empty());
    const std::string bytes = readBytes(dir / kFile);
    // After emptying, neither the name nor the text can be found anywhere in the file's bytes.
    EXPECT_EQ(bytes.find("SECRET"), std::string::npos);
    HistoryStore after = opened(dir.path());
    EXPECT_TRUE(after.deleted(kNow).empty());
    EXPECT_EQ(*after.textOf(after.newestOf(after.chapterAt(0))->seq), "KEEP-THIS");
}

// ---------------------------------------------------------------------------------------------
// Files cut short, damaged or another program's

TEST(HistoryStore, AFileCutAnywhereKeepsEveryWholeVersionAndStillTakesNewOnes) {
    TempDir made;
    std::vector<std::string> texts;
    {
        HistoryStore h = opened(made.path());
        ASSERT_TRUE(h.matchChapters({"A"}, kNow));
        std::string text = chinese(300, 9);
        for (int v = 0; v < 6; ++v) {
            text = edited(text, 10, 200 + v);
            texts.push_back(text);
            ASSERT_EQ(h.takeVersion(0, "A", text, 1, VersionReason::Left, kNow + v), HistoryStore::Taken::Written);
        }
    }
    const std::string whole = readBytes(made / kFile);
    // The test treats each "PLHR" as a record's start; cuts from one byte after the last start
    // through the end always break the last version and leave the five before it whole.
    const std::size_t lastStart = whole.rfind("PLHR");
    for (std::size_t cut = lastStart + 1; cut < whole.size(); cut += 7) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        TempDir dir;
        writeBytes(dir / kFile, whole.substr(0, cut));
        HistoryStore h = opened(dir.path());
        // A file ending inside a record is reported as CutShort.
        EXPECT_EQ(h.trouble(), HistoryStore::Trouble::CutShort);
        ASSERT_TRUE(h.matchChapters({"A"}, kNow + 10));
        auto versions = h.versionsOf(h.chapterAt(0));
        ASSERT_EQ(versions.size(), texts.size() - 1);
        for (std::size_t i = 0; i < versions.size(); ++i) EXPECT_TRUE(*h.textOf(versions[i].seq) == texts[texts.size() - 2 - i]);
        // A version taken after the cut reads back on reopening, ahead of the last whole old one.
        ASSERT_EQ(h.takeVersion(0, "A", "after the cut", 1, VersionReason::Manual, kNow + 20), HistoryStore::Taken::Written);
        HistoryStore again = opened(dir.path());
        versions = again.versionsOf(again.chapterAt(0));
        ASSERT_EQ(versions.size(), texts.size());
        EXPECT_EQ(*again.textOf(versions[0].seq), "after the cut");
        EXPECT_TRUE(*again.textOf(versions[1].seq) == texts[texts.size() - 2]);
    }
}

TEST(HistoryStore, ADamagedRecordLosesOnlyWhatDependsOnIt) {
    TempDir dir;
    {
        HistoryStore h = opened(dir.path());
        ASSERT_TRUE(h.matchChapters({"A", "B"}, kNow));
        ASSERT_EQ(h.takeVersion(0, "A", chinese(300, 10), 1, VersionReason::Left, kNow), HistoryStore::Taken::Written);
        ASSERT_EQ(h.takeVersion(1, "B", chinese(300, 11), 1, VersionReason::Left, kNow), HistoryStore::Taken::Written);
        ASSERT_EQ(h.takeVersion(1, "B", edited(chinese(300, 11), 5, 12), 1, VersionReason::Left, kNow + 1),
                  HistoryStore::Taken::Written);
    }
    std::string bytes = readBytes(dir / kFile);
    // A byte inside chapter A's one version.
    const std::size_t first = bytes.find("PLHR", bytes.find("PLHR") + 4);
    // One byte flipped 100 bytes into the record.
    bytes[first + 100] ^= 0x55;
    writeBytes(dir / kFile, bytes);
    HistoryStore h = opened(dir.path());
    // A damaged record is reported as Damaged, not as cut short or foreign.
    EXPECT_EQ(h.trouble(), HistoryStore::Trouble::Damaged);
    ASSERT_TRUE(h.matchChapters({"A", "B"}, kNow + 5));
    // A loses its only version; B keeps both, including the later one stored as a difference.
    EXPECT_TRUE(h.versionsOf(h.chapterAt(0)).empty());
    const auto b = h.versionsOf(h.chapterAt(1));
    ASSERT_EQ(b.size(), 2u);
    EXPECT_TRUE(*h.textOf(b[0].seq) == edited(chinese(300, 11), 5, 12));
    // The damaged history still takes new versions.
    EXPECT_EQ(h.takeVersion(0, "A", "again", 1, VersionReason::Left, kNow + 6), HistoryStore::Taken::Written);
}

TEST(HistoryStore, AnotherProgramsFileOfTheSameNameIsLeftAsItIs) {
    TempDir dir;
    const std::string foreign = "这不是 Penloom 的文件\r\n" + std::string(5000, 'x');
    writeBytes(dir / kFile, foreign);
    {
        HistoryStore h = opened(dir.path());
        EXPECT_EQ(h.trouble(), HistoryStore::Trouble::Foreign);
        // troubleFile names the file that could not be used.
        EXPECT_EQ(h.troubleFile(), dir / kFile);
        ASSERT_TRUE(h.matchChapters({"A"}, kNow));
        ASSERT_EQ(h.takeVersion(0, "A", "mine", 1, VersionReason::Left, kNow), HistoryStore::Taken::Written);
        // Thinning too must not touch the other program's file.
        ASSERT_TRUE(h.thin(kNow));
    }
    // The other program's file is byte for byte as it was.
    EXPECT_TRUE(readBytes(dir / kFile) == foreign);
    HistoryStore h = opened(dir.path());
    EXPECT_EQ(h.trouble(), HistoryStore::Trouble::Foreign);
    ASSERT_TRUE(h.matchChapters({"A"}, kNow));
    // The version taken earlier comes back after reopening while the named file stays foreign, so
    // the store keeps its versions in some other file.
    EXPECT_EQ(*h.textOf(h.newestOf(h.chapterAt(0))->seq), "mine");
}

// A child takes versions until it is killed; every version it had been told was written must read
// back whole, whatever moment the kill came at.
TEST(HistoryStoreKill, EveryVersionWrittenBeforeAKillReadsBack) {
    // Version n's text depends only on n, so the parent can rebuild what each numbered version
    // must contain.
    const auto textFor = [](std::uint64_t n) { return edited(chinese(800, 13), 5, static_cast<unsigned>(n)); };
    std::mt19937 random(14);
    int killed = 0;
    for (int round = 0; round < 40; ++round) {
        TempDir dir;
        // The child reports each version number through this pipe once takeVersion has said
        // Written.
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            HistoryStore h = opened(dir.path());
            // Exit codes 3, 4 and 5 tell the child's own failures apart from the kill.
            if (!h.matchChapters({"A", "B"}, kNow)) _exit(3);
            for (std::uint64_t n = 0;; ++n) {
                if (h.takeVersion(n % 2, n % 2 ? "B" : "A", textFor(n), 1, VersionReason::Manual, kNow) !=
                    HistoryStore::Taken::Written)
                    _exit(4);
                if (write(report[1], &n, sizeof n) != sizeof n) _exit(5);
            }
        }
        close(report[1]);
        // Some versions in, then the kill at a moment of its own.
        std::uint64_t n = 0, last = UINT64_MAX;
        // Waits for 3 to 42 reported versions, then up to 3 ms more, so kills come at varied
        // moments.
        const std::uint64_t before = 3 + random() % 40;
        while (last == UINT64_MAX || last < before) {
            if (read(report[0], &n, sizeof n) != sizeof n) break;
            last = n;
        }
        ASSERT_NE(last, UINT64_MAX) << "the child wrote no version";
        usleep(random() % 3000);
        kill(child, SIGKILL);
        while (read(report[0], &n, sizeof n) == sizeof n) last = n;
        close(report[0]);
        int status = 0;
        waitpid(child, &status, 0);
        killed += WIFSIGNALED(status);

        HistoryStore h = opened(dir.path());
        // A kill may leave a record cut short but never a damaged or foreign file.
        ASSERT_TRUE(h.trouble() == HistoryStore::Trouble::None || h.trouble() == HistoryStore::Trouble::CutShort);
        ASSERT_TRUE(h.matchChapters({"A", "B"}, kNow));
        std::vector<core::VersionInfo> all;
        for (std::size_t c = 0; c < 2; ++c)
            for (const auto& v : h.versionsOf(h.chapterAt(c))) all.push_back(v);
        // Versions alternate between A and B, so sorting by sequence number puts version n at
        // index n.
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.seq < b.seq; });
        // One more version than reported may exist, written just before the kill and not yet
        // reported, but none reported may be missing.
        ASSERT_GE(all.size(), last + 1) << "a version reported written is missing";
        for (std::uint64_t k = 0; k < all.size(); ++k) {
            const auto text = h.textOf(all[k].seq);
            ASSERT_TRUE(text.has_value()) << k;
            EXPECT_TRUE(*text == textFor(k)) << k;
        }
        // It goes on taking versions.
        EXPECT_EQ(h.takeVersion(0, "A", "next", 1, VersionReason::Manual, kNow), HistoryStore::Taken::Written);
    }
    // More than 30 of the 40 rounds must end by the kill, not by the child stopping on its own.
    EXPECT_GT(killed, 30);
}
