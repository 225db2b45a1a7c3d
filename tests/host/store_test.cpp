// The chapter store against the installed pair, the cursor rules, round trips, damaged pairs and its
// promises on space, speed and the one-writer rule.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "app/store/store_format.hpp"
#include "tests/host/store_test_support.hpp"

using namespace store_test;
using core::ChapterStore;
using core::OpenFailure;
namespace fmt = core::store_format;

namespace {

// Collects the names of the entries directly inside the folder, without recursing, into a set so
// the order does not matter. Comparing the set with the two expected names shows that no lock
// file, temporary file or leftover was created next to the pair.
std::set<std::string> folderNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Counts the companion blocks one record's value takes. A record with neither name nor text counts
// zero blocks. Otherwise the count is a one-run value header sized for the name, plus the content,
// rounded up to whole blocks by blocksFor. Because it assumes one run, totals built from it only
// hold for values stored in a single run.
std::uint64_t valueBlocks(const Rec& r) {
    if (r.content.empty() && r.name.empty()) return 0;
    return fmt::blocksFor(fmt::valueHeaderSize(1, r.name.size()) + r.content.size());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The installed pair

TEST(ChapterStoreShipped, OpensOnTheBlankChapterAndWritesNothing) {
    // Opening the installed pair and reading it must leave both files byte for byte as installed,
    // and must add no file. The pair holds one blank record.
    TempDir dir;
    fs::path path = installShipped(dir.path());
    ChapterStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(store.openFailure(), OpenFailure::None);
    store.GoFirst();
    EXPECT_FALSE(store.IsPastEnd());
    EXPECT_FALSE(store.IsDeleted());
    EXPECT_EQ(store.RecordNumber(), 1);
    EXPECT_EQ(store.ReadField(nameFieldName()), "");
    EXPECT_EQ(store.ReadField(contentFieldName()), "");
    EXPECT_FALSE(store.lastReadDamaged());
    // Skipping past the only record leaves the cursor past the end, where RecordNumber reports 0
    // rather than 2.
    store.Skip(1);
    EXPECT_TRUE(store.IsPastEnd());
    EXPECT_EQ(store.RecordNumber(), 0);
    EXPECT_EQ(readBytes(dir / "DATA.EDB"), shippedMain());
    EXPECT_EQ(readBytes(dir / "DATA.edt"), shippedCompanion());
    EXPECT_EQ(folderNames(dir.path()), (std::set<std::string>{"DATA.EDB", "DATA.edt"}));
}

TEST(ChapterStoreShipped, AppendAndModifyKeepTheInstalledBytesOfRecordOneAndTheHeaders) {
    // One appended record followed by a full save. The checks below pin which bytes of the main
    // file may change: the record count and the new record only.
    TempDir dir;
    fs::path path = installShipped(dir.path());
    {
        ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        ASSERT_TRUE(store.AppendBlank());
        EXPECT_EQ(store.RecordNumber(), 2);
        ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), "abc"}, {nameFieldName(), "abc"}}));
    }
    const std::string main = readBytes(dir / "DATA.EDB");
    const std::string data = readBytes(dir / "DATA.edt");
    const std::string shipped = shippedMain();
    // The main file is a 260-byte header followed by 520-byte records, so two records make 260 +
    // 1040 = 1300 bytes.
    ASSERT_EQ(main.size(), 260u + 2 * 520);
    // The record count is the little-endian word at offset 16 of the header, and it must now read
    // 2.
    EXPECT_EQ(le32(main, 16), 2u);
    // Magic, version, stamp, the word at 20, the record length and the field table stay as installed.
    EXPECT_EQ(main.substr(0, 16), shipped.substr(0, 16));
    EXPECT_EQ(main.substr(20, 240), shipped.substr(20, 240));
    // Record 1 covers bytes 260 to 779 and must still match the installed bytes exactly.
    EXPECT_EQ(main.substr(260, 520), shipped.substr(260, 520));
    // Record 2 starts at 780 = 260 + 520. Its 4-byte header word and 4-byte reference come first,
    // so the name starts at 788. The remaining 509 bytes of the 512-byte name field must be zero.
    EXPECT_EQ(main.substr(780 + 8, 3), "abc");
    EXPECT_EQ(main.substr(780 + 11, 509), std::string(509, '\0'));
    // The header word is read as signed 32 bits, so a value with the top bit set would fail this
    // check.
    EXPECT_GE(static_cast<std::int32_t>(le32(main, 780)), 0) << "a new record's header word is not negative";
    EXPECT_EQ(data.substr(0, 16), shippedCompanion().substr(0, 16));
    // The companion is made of 512-byte blocks. Block 0 notes the block count at offset 16, and
    // that count must match the file length: a file of 1024 bytes must note 2.
    EXPECT_EQ(data.size() % 512, 0u);
    EXPECT_EQ(le32(data, 16), data.size() / 512) << "block count noted in block 0";

    ChapterStore store;
    ASSERT_TRUE(store.Open(path));
    // Reopening must show the untouched blank record followed by the saved one.
    EXPECT_EQ(walk(store), (std::vector<Rec>{{"", "", false}, {"abc", "abc", false}}));
}

TEST(ChapterStoreShipped, FileNamesMatchWhateverTheirLetterCase) {
    // Each case gives the letter case of the installed main and companion names. The store is
    // always opened as "data.edb", so the names can only be found by ignoring case.
    struct Case {
        const char* main;
        const char* data;
    };
    // In the third case the two files use different mixed cases, so the companion is not found by
    // reusing the main file's spelling.
    for (Case c : {Case{"DATA.EDB", "DATA.edt"}, Case{"data.edb", "data.edt"}, Case{"Data.Edb", "dAtA.EdT"}}) {
        SCOPED_TRACE(c.main);
        TempDir dir;
        installShipped(dir.path(), c.main, c.data);
        {
            ChapterStore store;
            // Append, save, delete and Compact together exercise every path that writes or
            // replaces a file.
            ASSERT_TRUE(store.Open(dir / "data.edb"));
            ASSERT_TRUE(store.AppendBlank());
            ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), "text"}, {nameFieldName(), "two"}}));
            ASSERT_TRUE(store.DeleteCurrent());
            ASSERT_TRUE(store.Compact());  // replaces the main file through a rename
        }
        // After Compact has renamed a new main file into place, the folder must still hold exactly
        // the two names as installed, with their original case.
        EXPECT_EQ(folderNames(dir.path()), (std::set<std::string>{c.main, c.data}));
        ChapterStore store;
        // Opening with the all-capital spelling must also work. The deleted record was compacted
        // away, so only the installed blank record is left.
        ASSERT_TRUE(store.Open(dir / "DATA.EDB"));
        EXPECT_EQ(walk(store), (std::vector<Rec>{{"", "", false}}));
    }
}

// ---------------------------------------------------------------------------------------------
// Cursor and SeekLiveRecord

TEST(SeekLiveRecord, FindsTheNthLiveRecordOrSaysThereIsNone) {
    // Each case holds a record list built into a fresh store, a count n for SeekLiveRecord, and
    // the record number it must land on. Record numbers count every record, deleted ones included.
    // A zero in expected means the call returns false.
    struct Case {
        const char* label;
        std::vector<Rec> records;
        int n;
        int expected;  // record number, 0 for none
    };
    const std::vector<Rec> shipped{{"", "", false}};
    // B is marked as deleted. So the second live record is record 3, and there is no third.
    const std::vector<Rec> aBc{{"A", "a", false}, {"B", "b", true}, {"C", "c", false}};
    // With the first record marked, n=0 lands on record 1 and n=1 lands on record 2, as the table
    // pins down.
    const std::vector<Rec> bMarkedFirst{{"A", "a", true}, {"B", "b", false}};
    const Case cases[] = {
        {"shipped, n=1", shipped, 1, 1},
        {"shipped, n=2", shipped, 2, 0},
        {"shipped, n=0", shipped, 0, 0},
        {"A marked-B C, n=1", aBc, 1, 1},
        {"A marked-B C, n=2", aBc, 2, 3},
        {"A marked-B C, n=3", aBc, 3, 0},
        {"A marked-B C, n=0", aBc, 0, 0},
        {"marked first record, n=0", bMarkedFirst, 0, 1},
        {"marked first record, n=1", bMarkedFirst, 1, 2},
        {"empty store, n=0", {}, 0, 0},
        {"empty store, n=1", {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        fs::path path = buildStore(dir.path(), c.records);
        ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        // The boolean result must equal "a record was expected". The cursor position is only
        // checked on success, because nothing is asserted about where a failed search leaves it.
        EXPECT_EQ(core::SeekLiveRecord(store, c.n), c.expected != 0);
        if (c.expected != 0) EXPECT_EQ(store.RecordNumber(), c.expected);
    }
}

TEST(ChapterStoreCursor, ModifyPastTheEndWritesNothing) {
    // Modify and delete while the cursor is past the end must fail before any file access.
    TempDir dir;
    fs::path path = buildStore(dir.path(), {{"A", "a", false}, {"B", "b", false}});
    // Both files are read up front so the comparison afterwards covers every byte.
    const std::string main = readBytes(dir / "DATA.EDB"), data = readBytes(dir / "DATA.edt");
    ChapterStore store;
    ASSERT_TRUE(store.Open(path));
    walk(store);  // building the chapter list leaves the cursor past the end
    ASSERT_TRUE(store.IsPastEnd());
    // ioCallCount counts every read, write and sync the store makes. An unchanged count proves the
    // refused calls did not even read.
    const auto before = core::store_testing::ioCallCount();
    EXPECT_FALSE(store.ModifyCurrent({{contentFieldName(), "new"}, {nameFieldName(), "new"}}));
    EXPECT_FALSE(store.DeleteCurrent());
    EXPECT_EQ(core::store_testing::ioCallCount(), before);
    EXPECT_EQ(readBytes(dir / "DATA.EDB"), main);
    EXPECT_EQ(readBytes(dir / "DATA.edt"), data);
}

TEST(ChapterStoreCursor, EveryOperationIsSafeOnAStoreThatIsNotOpen) {
    // One store is never opened, and one fails to open because the folder is empty. Both must
    // report past-end, record 0 and empty fields, and refuse every change.
    TempDir dir;
    ChapterStore never, failed;
    EXPECT_FALSE(failed.Open(dir / "data.edb"));
    for (ChapterStore* store : {&never, &failed}) {
        store->GoFirst();
        EXPECT_TRUE(store->IsPastEnd());
        EXPECT_FALSE(store->IsDeleted());
        EXPECT_EQ(store->RecordNumber(), 0);
        store->Skip(1);
        // Skip in both directions on a closed store must not crash or move the cursor anywhere.
        store->Skip(-5);
        EXPECT_EQ(store->ReadField(contentFieldName()), "");
        EXPECT_EQ(store->ReadField(nameFieldName()), "");
        EXPECT_FALSE(store->ModifyCurrent({{contentFieldName(), "x"}}));
        EXPECT_FALSE(store->AppendBlank());
        const std::pair<std::string, std::string> chapter{"n", "x"};
        // appendChapters takes a span of (name, text) pairs; here it gets a span of one.
        EXPECT_FALSE(store->appendChapters({&chapter, 1}));
        EXPECT_FALSE(store->DeleteCurrent());
        EXPECT_FALSE(store->Compact());
        EXPECT_FALSE(core::SeekLiveRecord(*store, 1));
    }
    // A failed Open in an empty folder must not create either file.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ChapterStoreCursor, SkipStopsAtBothEnds) {
    // Three live records. Skip must clamp at both ends rather than wrap or fail.
    TempDir dir;
    ChapterStore store;
    ASSERT_TRUE(store.Open(buildStore(dir.path(), {{"A", "", false}, {"B", "", false}, {"C", "", false}})));
    store.GoFirst();
    // 1 + 2 lands on record 3.
    store.Skip(2);
    EXPECT_EQ(store.RecordNumber(), 3);
    store.Skip(1000);
    EXPECT_TRUE(store.IsPastEnd());
    // Stepping back from past-the-end lands on the last record, 3.
    store.Skip(-1);
    EXPECT_EQ(store.RecordNumber(), 3);
    // A step of -1000 from record 3 stops at record 1, never before it.
    store.Skip(-1000);
    EXPECT_EQ(store.RecordNumber(), 1);
}

TEST(ChapterStoreCursor, UnknownFieldChangesNothing) {
    // A save that names one unknown field alongside a known one must fail as a whole.
    TempDir dir;
    ChapterStore store;
    ASSERT_TRUE(store.Open(buildStore(dir.path(), {{"A", "a", false}})));
    store.GoFirst();
    // The name "B" is part of the refused save, so it must not be written. The walk below still
    // shows "A".
    EXPECT_FALSE(store.ModifyCurrent({{nameFieldName(), "B"}, {"no such field", "x"}}));
    EXPECT_EQ(store.ReadField("no such field"), "");
    EXPECT_EQ(walk(store), (std::vector<Rec>{{"A", "a", false}}));
}

// ---------------------------------------------------------------------------------------------
// Round trips

TEST(ChapterStoreRoundTrip, RecordsOfEverySizeSurviveReopeningAndCompacting) {
    // rt::gbk turns UTF-8 text into GBK bytes, where each of these characters takes two bytes.
    const std::string gbkName = rt::gbk(u8"第一章 风起");
    // The lengths sit on block boundaries. The comment marks 463 bytes of text as filling one
    // block exactly, so 464 needs a second block. The rest cover a 512-byte name, a 100,000-byte
    // text across many blocks, text with NUL and 0xff bytes, and deleted records, one with an
    // empty name.
    const std::vector<Rec> records = {
        {"", "", false},
        {"a", "x", false},
        {gbkName, chapterText(2, 0, 463), false},  // stream fills one block exactly
        {gbkName + "b", chapterText(3, 0, 464), true},
        {std::string(512, 'n'), chapterText(4, 0, 512), false},
        {"five", chapterText(5, 0, 100'000), false},
        {"six", std::string("\0\x01\xff\0", 4) + chapterText(6, 0, 3000), false},
        {"", chapterText(7, 0, 1), true},
    };
    TempDir dir;
    fs::path path = buildStore(dir.path(), records);
    {
        ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        EXPECT_EQ(walk(store), records);
        // checkIntegrity returns an empty string when the pair is consistent, and a description
        // otherwise.
        EXPECT_EQ(store.checkIntegrity(), "");
        // Compact on an open store drops the two marked records. The same store must then walk
        // only the live ones, still in their original order.
        ASSERT_TRUE(store.Compact());
        std::vector<Rec> live;
        for (const Rec& r : records)
            if (!r.deleted) live.push_back(r);
        EXPECT_EQ(walk(store), live);
    }
    ChapterStore store;
    ASSERT_TRUE(store.Open(path));
    std::vector<Rec> live;
    for (const Rec& r : records)
        if (!r.deleted) live.push_back(r);
    EXPECT_EQ(walk(store), live);
    EXPECT_EQ(store.checkIntegrity(), "");
}

TEST(ChapterStoreRoundTrip, NamesAreCutTo512BytesAtACharacterBoundary) {
    // A two-byte GBK character. The size check below guards the arithmetic of the cases that
    // follow.
    const std::string han = rt::gbk(u8"章");
    ASSERT_EQ(han.size(), 2u);
    std::string allHan;
    while (allHan.size() < 600) allHan += han;
    struct Case {
        const char* label;
        std::string name;
        std::string stored;
    };
    // Names longer than 512 bytes are cut so that no two-byte character is split, and a NUL ends
    // the name early. For "x" followed by pairs, the pairs sit at bytes 1–2, 3–4, … 511–512. Byte
    // 511 opens a pair that would not fit, so the cut falls at 511.
    const Case cases[] = {
        {"exactly 512 bytes, no NUL", std::string(512, 'x'), std::string(512, 'x')},
        {"two-byte characters only", allHan, allHan.substr(0, 512)},
        {"one odd byte first", "x" + allHan, ("x" + allHan).substr(0, 511)},
        {"ASCII past 512", std::string(700, 'y'), std::string(512, 'y')},
        {"NUL inside", std::string("ab\0cd", 5), "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        fs::path path = installShipped(dir.path());
        {
            ChapterStore store;
            ASSERT_TRUE(store.Open(path));
            store.GoFirst();
            // Record 1 of the installed pair is overwritten with each name. The value read back
            // must already be the cut one before any reopen.
            ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), "t"}, {nameFieldName(), c.name}}));
            EXPECT_EQ(store.ReadField(nameFieldName()), c.stored);
        }
        const std::string main = readBytes(dir / "DATA.EDB");
        // The name field of record 1 starts at 268 = 260 + 8. It holds the cut name followed by
        // zero padding up to 512 bytes.
        EXPECT_EQ(main.substr(268, c.stored.size()), c.stored);
        EXPECT_EQ(main.substr(268 + c.stored.size(), 512 - c.stored.size()), std::string(512 - c.stored.size(), '\0'));
        ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        store.GoFirst();
        // A fresh store must read the same cut name, so the cut is what was stored and not only
        // what is kept in memory.
        EXPECT_EQ(store.ReadField(nameFieldName()), c.stored);
    }
}

TEST(ChapterStoreRoundTrip, ModifyOfOneFieldLeavesTheOther) {
    TempDir dir;
    // Each record gets a save that names only one of its two fields. The field left out must keep
    // its stored value.
    fs::path path = buildStore(dir.path(), {{"A", "alpha", false}, {"B", "bravo", false}});
    {
        ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        ASSERT_TRUE(goTo(store, 1));
        ASSERT_TRUE(store.ModifyCurrent({{nameFieldName(), "A2"}}));
        ASSERT_TRUE(goTo(store, 2));
        ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), "bravo2"}}));
    }
    ChapterStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(walk(store), (std::vector<Rec>{{"A2", "alpha", false}, {"B", "bravo2", false}}));
}

// ---------------------------------------------------------------------------------------------
// Compact

TEST(ChapterStoreCompact, RenumbersTheRecordsThatStayAndSetsTheCount) {
    TempDir dir;
    // B is marked, so before Compact the second live record is record 3.
    fs::path path = buildStore(dir.path(), {{"A", "alpha", false}, {"B", "bravo", true}, {"C", "charlie", false}});
    {
        ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        ASSERT_TRUE(core::SeekLiveRecord(store, 2));
        EXPECT_EQ(store.RecordNumber(), 3);
        // Compact leaves the cursor past the end. Afterwards the second live record is record 2
        // and holds C.
        ASSERT_TRUE(store.Compact());
        EXPECT_TRUE(store.IsPastEnd());
        ASSERT_TRUE(core::SeekLiveRecord(store, 2));
        EXPECT_EQ(store.RecordNumber(), 2);
        EXPECT_EQ(store.ReadField(nameFieldName()), "C");
    }
    const std::string main = readBytes(dir / "DATA.EDB");
    // The header count and the file length both shrink to two records: 260 + 2 × 520 = 1300 bytes.
    EXPECT_EQ(le32(main, 16), 2u);
    EXPECT_EQ(main.size(), 260u + 2 * 520);
    ChapterStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(walk(store), (std::vector<Rec>{{"A", "alpha", false}, {"C", "charlie", false}}));
}

TEST(ChapterStoreCompact, LeavesNoDeletedOrOldTextInEitherFileAndGivesBackTheTail) {
    TempDir dir;
    // Builds a history that leaves stale bytes behind, then checks that Compact scrubs them from
    // both files and shortens the companion.
    fs::path path = installShipped(dir.path());
    const std::string secretText = "BRAVO-SECRET-TEXT ", secretName = "BRAVO-SECRET-NAME";
    // Joins n copies of s, for texts long enough to span several blocks.
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    std::vector<Rec> expected;
    {
        ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        store.GoFirst();
        ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), repeat("ALPHA-OLD ", 300)}, {nameFieldName(), "A"}}));
        // The second save is shorter, so the old text's blocks are given up but still hold
        // "ALPHA-OLD" until Compact.
        ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), repeat("alpha-new ", 200)}, {nameFieldName(), "A"}}));
        ASSERT_TRUE(store.AppendBlank());
        ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), repeat(secretText, 500)}, {nameFieldName(), secretName}}));
        ASSERT_TRUE(store.AppendBlank());
        // Twenty saves of C grow from 2000 to 15,300 bytes (2000 + 700 × 19), so its value keeps
        // moving and leaves holes behind.
        for (int v = 0; v < 20; ++v)
            ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), chapterText(3, v, 2000 + 700 * v)}, {nameFieldName(), "C"}}));
        ASSERT_TRUE(store.AppendBlank());
        ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), chapterText(4, 0, 9000)}, {nameFieldName(), "D"}}));
        // Record 2, the one holding the secret text and name, is deleted. Compact must leave
        // neither of them in either file.
        ASSERT_TRUE(goTo(store, 2));
        ASSERT_TRUE(store.DeleteCurrent());
        ASSERT_TRUE(store.Compact());
        expected = walk(store);
    }
    const std::string main = readBytes(dir / "DATA.EDB"), data = readBytes(dir / "DATA.edt");
    // Looks for the deleted record's text and name, the overwritten text, and text built from an
    // intermediate version of C. None of them may appear anywhere in either file.
    for (const std::string& needle : {secretText, secretName, std::string("ALPHA-OLD"), chapterText(3, 5, 40)}) {
        EXPECT_EQ(main.find(needle), std::string::npos) << needle;
        EXPECT_EQ(data.find(needle), std::string::npos) << needle;
    }
    std::uint64_t live = 0;
    for (const Rec& r : expected) live += valueBlocks(r);
    // After Compact the companion is block 0 plus exactly the blocks of the surviving values, each
    // counted as a single run. No free block may remain, whether at the tail or inside the file.
    EXPECT_EQ(data.size(), 512 * (1 + live)) << "no free block left in the companion file";
    EXPECT_EQ(folderNames(dir.path()), (std::set<std::string>{"DATA.EDB", "DATA.edt"}));
    ChapterStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(walk(store), expected);
    EXPECT_EQ(store.checkIntegrity(), "");
}

TEST(ChapterStoreCompact, AllRecordsMarkedLeavesAnEmptyStoreThatStillTakesChapters) {
    TempDir dir;
    // Both records are marked, and one has a 5000-byte text spanning several blocks.
    fs::path path = buildStore(dir.path(), {{"A", chapterText(1, 0, 5000), true}, {"B", "b", true}});
    {
        ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        ASSERT_TRUE(store.Compact());
        store.GoFirst();
        EXPECT_TRUE(store.IsPastEnd());
    }
    // With no record left, the main file is only its 260-byte header and the companion only its
    // 512-byte block 0.
    EXPECT_EQ(readBytes(dir / "DATA.EDB").size(), 260u);
    EXPECT_EQ(readBytes(dir / "DATA.edt").size(), 512u);
    {
        ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        // The emptied pair must still accept a new record and a full save, and keep them after
        // reopening.
        ASSERT_TRUE(store.AppendBlank());
        ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), "again"}, {nameFieldName(), "N"}}));
    }
    ChapterStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(walk(store), (std::vector<Rec>{{"N", "again", false}}));
}

TEST(ChapterStoreCompact, AStoreOfThousandsOfChaptersKeepsEveryLiveOneWhateverWasReadBefore) {
    // Large enough that the value headers are read in pieces by two threads; every seventh chapter
    // marked, so values move down into the holes; sizes vary, so some do not fit and slide instead.
    constexpr int kChapters = 2600;
    // Every seventh chapter, the one with i % 7 == 3, is marked. Text lengths are 200 + (i × 37) %
    // 1500, so 200 to 1699 bytes; chapter 3, for example, gets 311 bytes.
    std::vector<Rec> records;
    for (int i = 0; i < kChapters; ++i)
        records.push_back({chapterName(i, 0), chapterText(i, 0, 200 + (i * 37) % 1500), i % 7 == 3});
    TempDir built;
    const fs::path builtPath = buildStore(built.path(), records);
    // The pair is built once and copied for each case, so every case starts from identical bytes.
    const std::string builtMain = readBytes(built / "DATA.EDB"), builtData = readBytes(built / "DATA.edt");

    struct Case {
        const char* label;
        bool changedFirst;   // the block map already built by a save before Compact
        int damagedRecord;   // a record whose stored text another program overwrote (0: none)
    };
    const Case cases[] = {
        {"opened and compacted", false, 0},
        {"saved once, then compacted", true, 0},
        {"a text in the upper half unreadable", false, 2400},
        {"a text in the lower half unreadable, after a save", true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // A per-case copy of the companion that the damaged cases overwrite.
        std::string data = builtData;
        std::string garbage;
        if (c.damagedRecord) {
            // Its value header no longer reads as ours: its blocks must stay exactly as they are.
            const std::uint32_t ref = le32(builtMain, 260 + 520 * (c.damagedRecord - 1) + 4);
            garbage = "FOREIGN-BYTES-" + std::to_string(c.damagedRecord);
            data.replace(std::size_t{ref} * 512, garbage.size(), garbage);
        }
        writeBytes(dir / "DATA.EDB", builtMain);
        writeBytes(dir / "DATA.edt", data);
        std::vector<Rec> expected;
        for (const Rec& r : records)
            if (!r.deleted) expected.push_back({r.name, r.content, false});
        {
            ChapterStore store;
            // Opened through the lowercase name, like the other tests on written pairs.
            ASSERT_TRUE(store.Open(dir / "data.edb"));
            if (c.changedFirst) {
                ASSERT_TRUE(goTo(store, 2));
                // The save keeps the name and only changes the text, and the expected list is
                // updated to match.
                ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), "changed"}, {nameFieldName(), records[1].name}}));
                expected[1].content = "changed";
            }
            ASSERT_TRUE(store.Compact());
        }
        const std::string dataAfter = readBytes(dir / "DATA.edt");
        // With damage, the foreign bytes must still be in the file. Without damage, the companion
        // must come out smaller than the one built, because the deleted values' blocks were given
        // back.
        if (c.damagedRecord) EXPECT_NE(dataAfter.find(garbage), std::string::npos) << "foreign bytes overwritten";
        else EXPECT_LT(dataAfter.size(), builtData.size()) << "the holes were not given back";
        // Of the deleted texts, one in seven is looked for: each is as likely to be left as any other.
        for (int i = 3; i < kChapters; i += 49)
            EXPECT_EQ(dataAfter.find(records[i].content), std::string::npos) << "deleted text left: " << records[i];

        ChapterStore store;
        ASSERT_TRUE(store.Open(dir / "data.edb"));
        std::size_t k = 0;
        // The records are walked by hand so that the damaged record's text can be let off while
        // every other text is compared.
        for (store.GoFirst(); !store.IsPastEnd(); store.Skip(1), ++k) {
            ASSERT_LT(k, expected.size());
            EXPECT_FALSE(store.IsDeleted());
            EXPECT_EQ(store.ReadField(nameFieldName()), expected[k].name) << k;
            const std::string content = store.ReadField(contentFieldName());
            if (store.lastReadDamaged()) {
                // A damaged read is only allowed on the record whose value header was overwritten;
                // its index in records is damagedRecord - 1.
                EXPECT_EQ(expected[k].name, records[c.damagedRecord - 1].name) << "damaged " << k;
            } else {
                EXPECT_EQ(content, expected[k].content) << k;
            }
        }
        EXPECT_EQ(k, expected.size());
        // The integrity check is skipped for damaged pairs, since the unreadable value would be
        // reported.
        if (!c.damagedRecord) EXPECT_EQ(store.checkIntegrity(), "");
    }
}

// ---------------------------------------------------------------------------------------------
// Unchanged saves and space

TEST(ChapterStoreSaving, AnUnchangedSaveTouchesNoFile) {
    // A record with a 200,000-byte text, so that rewriting it unchanged would be costly.
    TempDir dir;
    const std::string big = chapterText(2, 0, 200'000);
    fs::path path = buildStore(dir.path(), {{"A", "a", false}, {"B", big, false}});
    // Returns the modification times of both files in nanoseconds (seconds × 10^9 plus the
    // nanosecond part), so even a write within the same second shows.
    auto mtimes = [&] {
        struct stat a {}, b {};
        stat((dir / "DATA.EDB").c_str(), &a);
        stat((dir / "DATA.edt").c_str(), &b);
        return std::make_pair(a.st_mtim.tv_nsec + a.st_mtim.tv_sec * 1'000'000'000ll,
                              b.st_mtim.tv_nsec + b.st_mtim.tv_sec * 1'000'000'000ll);
    };
    ChapterStore store;
    ASSERT_TRUE(store.Open(path));
    // The writing window: load the chapter, then save it ten times a second.
    ASSERT_TRUE(core::SeekLiveRecord(store, 2));
    const std::string text = store.ReadField(contentFieldName()), name = store.ReadField(nameFieldName());
    const auto calls = core::store_testing::ioCallCount();
    const auto times = mtimes();
    // Ten saves of the text and name just read, plus a save of the name alone. None of them may
    // make a single I/O call or change a file time.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(store.ModifyCurrent({{contentFieldName(), text}, {nameFieldName(), name}}));
    EXPECT_TRUE(store.ModifyCurrent({{nameFieldName(), name}}));
    EXPECT_EQ(core::store_testing::ioCallCount(), calls);
    EXPECT_EQ(mtimes(), times);

    // Right after a real change, saving the same again is free too.
    const std::string changed = text + "!";
    ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), changed}, {nameFieldName(), name}}));
    // A changed text must reach the files, so the call count has to rise.
    EXPECT_GT(core::store_testing::ioCallCount(), calls);
    const auto after = core::store_testing::ioCallCount();
    // Saving the same changed text again right away is checked as free below, through the count of
    // two.
    EXPECT_TRUE(store.ModifyCurrent({{contentFieldName(), changed}, {nameFieldName(), name}}));
    // Another record was loaded in between: the stored hash still spares the write.
    ASSERT_TRUE(core::SeekLiveRecord(store, 1));
    EXPECT_EQ(store.ReadField(contentFieldName()), "a");
    ASSERT_TRUE(core::SeekLiveRecord(store, 2));
    const auto beforeResave = core::store_testing::ioCallCount();
    EXPECT_TRUE(store.ModifyCurrent({{contentFieldName(), changed}, {nameFieldName(), name}}));
    EXPECT_EQ(core::store_testing::ioCallCount(), beforeResave);
    // From the second save of the changed text up to this point, only two calls may occur: the two
    // reads of record 1. So that save, the seek back and the save just made all cost nothing.
    EXPECT_EQ(beforeResave, after + 2) << "only the two reads of record 1's name and text";
    // A fresh blank record saved blank.
    ASSERT_TRUE(store.AppendBlank());
    const auto blank = core::store_testing::ioCallCount();
    // A blank save over a freshly appended blank record must do no I/O either.
    EXPECT_TRUE(store.ModifyCurrent({{contentFieldName(), ""}, {nameFieldName(), ""}}));
    EXPECT_EQ(core::store_testing::ioCallCount(), blank);
}

TEST(ChapterStoreSaving, ManySavesOfAChapterKeepTheCompanionWithinTwiceTheLiveData) {
    // Each case performs many saves of one chapter with a chosen length per save, and bounds the
    // companion's size after each one.
    struct Case {
        const char* label;
        int saves;
        std::function<std::size_t(int, std::mt19937&)> length;
    };
    // Lengths per case: 200 + 2 × (i % 1500), minus 150 on every 97th save (i = 97 gives 244);
    // random sizes below 20,000 bytes; 500,000 + 1700 × i; and 10 bytes on every third save,
    // otherwise 400,000 + 1000 × i.
    const Case cases[] = {
        {"typing a short chapter: grows a little, sometimes cut back", 100'000,
         [](int i, std::mt19937&) { return std::size_t(200 + (i % 1500) * 2 - (i % 97 == 0 ? 150 : 0)); }},
        {"any size up to 40 blocks", 20'000, [](int, std::mt19937& rng) { return std::size_t(rng() % 20'000); }},
        {"one large chapter growing", 300, [](int i, std::mt19937&) { return std::size_t(500'000 + 1700 * i); }},
        {"large chapter cut to nothing and back", 300,
         [](int i, std::mt19937&) { return std::size_t(i % 3 == 0 ? 10 : 400'000 + 1000 * i); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // Two live chapters and one marked chapter sit around the chapter being saved. Marked C
        // still counts toward the live total through valueBlocks.
        std::vector<Rec> others = {{"A", chapterText(1, 0, 3000), false},
                                   {"B", chapterText(2, 0, 12000), false},
                                   {"C", chapterText(3, 0, 700), true}};
        fs::path path = buildStore(dir.path(), others);
        ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        ASSERT_TRUE(store.AppendBlank());
        // A fixed seed makes the random case the same on every run.
        std::mt19937 rng(7);
        // Each saved text is a prefix of this 1,200,000-byte text, so no length asked for exceeds
        // it.
        const std::string base = chapterText(9, 0, 1'200'000);
        std::uint64_t othersBlocks = 0;
        for (const Rec& r : others) othersBlocks += valueBlocks(r);
        std::uint64_t worst = 0;
        for (int i = 0; i < c.saves; ++i) {
            std::string text = base.substr(0, c.length(i, rng));
            // Changing the middle byte by save number makes consecutive saves differ. Otherwise an
            // identical text would be skipped as an unchanged save.
            if (!text.empty()) text[text.size() / 2] = static_cast<char>('a' + i % 26);
            ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), text}, {nameFieldName(), "D"}}));
            const std::uint64_t live = othersBlocks + valueBlocks({"D", text, false});
            const std::uint64_t blocks = fs::file_size(dir / "DATA.edt") / 512;
            // Twice the live data plus a block per record (and block 0).
            const std::uint64_t bound = 1 + 2 * live + 4 + 1;
            // The worst ratio of blocks to bound, in thousandths, is tracked on every save.
            worst = std::max(worst, blocks * 1000 / bound);
            // The assertion runs only every 997th save and after the last, while the worst ratio
            // above still covers every save.
            if (i % 997 == 0 || i == c.saves - 1) ASSERT_LE(blocks, bound) << "after save " << i;
        }
        // Records the worst ratio as a test property named by the case index, computed as a
        // pointer difference into cases.
        RecordProperty(std::string("worst_permille_of_bound_") + std::to_string(&c - cases), static_cast<int>(worst));
        EXPECT_EQ(store.checkIntegrity(), "");
    }
}

// ---------------------------------------------------------------------------------------------
// One writer

TEST(ChapterStoreOneWriter, ASecondOpenerIsRefusedUntilTheFirstLetsGo) {
    TempDir dir;
    fs::path path = installShipped(dir.path());
    // Held by a unique_ptr so that the first store can be destroyed at a chosen point below.
    auto first = std::make_unique<ChapterStore>();
    ASSERT_TRUE(first->Open(path));
    ChapterStore second;
    EXPECT_FALSE(second.Open(path));
    // The refused opener learns why and which file, here the main file in its stored spelling.
    EXPECT_EQ(second.openFailure(), OpenFailure::Locked);
    EXPECT_EQ(second.failedFile(), dir / "DATA.EDB");

    // A forked child tests refusal from another process. Its exit code carries the openFailure
    // value, or 100 if the Open succeeded.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ChapterStore other;
        bool opened = other.Open(path);
        // _exit ends the child without running the parent's exit handlers or flushing stdio it
        // shares with the parent.
        _exit(opened ? 100 : static_cast<int>(other.openFailure()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Success or any other failure in the child would give a different exit status.
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(OpenFailure::Locked)) << "another process";

    // Destroying the first store lets go of the files, and the earlier refused store can then
    // open.
    first.reset();
    EXPECT_TRUE(second.Open(path));
}

TEST(ChapterStoreOneWriter, AHeldCompanionFileIsNamedAsTheCulprit) {
    TempDir dir;
    fs::path path = installShipped(dir.path());
    // flock accepts a read-only descriptor. Holding an exclusive lock on the companion alone makes
    // only the second file of the pair unavailable.
    int fd = ::open((dir / "DATA.edt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    ChapterStore store;
    // The main file can be taken but the companion cannot, so the failure must name the companion.
    EXPECT_FALSE(store.Open(path));
    EXPECT_EQ(store.openFailure(), OpenFailure::Locked);
    EXPECT_EQ(store.failedFile(), dir / "DATA.edt");
    ::close(fd);
    // The refused Open let go of the main file again.
    EXPECT_TRUE(store.Open(path));
}

// ---------------------------------------------------------------------------------------------
// Damaged and hostile pairs

namespace {

// The raw bytes of a main file and its companion, to be damaged in memory before being written
// out.
struct Pair {
    std::string main, data;
};

// Three chapters A, B, C, written by the store itself.
const Pair& basePair() {
    // Built once, on the first call, into a temporary folder that is removed right after its bytes
    // are read. Callers copy the pair before damaging it.
    static const Pair pair = [] {
        TempDir dir;
        buildStore(dir.path(), {{"A", chapterText(1, 0, 300), false},
                                {"B", chapterText(2, 0, 2000), false},
                                {"C", chapterText(3, 0, 5000), false}});
        return Pair{readBytes(dir / "DATA.EDB"), readBytes(dir / "DATA.edt")};
    }();
    return pair;
}

// Reads the reference word at +4 of a record's slot. For record 2 that is offset 260 + 520 + 4 =
// 784.
std::uint32_t refOf(const Pair& p, int record) { return le32(p.main, 260 + 520 * (record - 1) + 4); }

// Rewrites the value header of a record with a valid check, so only the layout is wrong.
void forgeHeader(Pair& p, int record, const std::function<void(fmt::ValueHeader&)>& change) {
    // The value header sits at block ref, that is, byte ref × 512.
    const std::uint32_t ref = refOf(p, record);
    const std::size_t at = std::size_t{ref} * 512;
    fmt::ValueHeader h;
    // Layout as read here: content length at +8, content hash at +16, name length at +24, run
    // count at +26, then 8-byte runs from +40 (first block and block count) followed by the name.
    h.contentLength = fmt::load64(p.data.data() + at + 8);
    h.contentHash = fmt::load64(p.data.data() + at + 16);
    const std::uint16_t nameLength = fmt::load16(p.data.data() + at + 24);
    const std::uint16_t extents = fmt::load16(p.data.data() + at + 26);
    for (int i = 0; i < extents; ++i)
        h.extents.push_back({le32(p.data, at + 40 + 8 * i), le32(p.data, at + 44 + 8 * i)});
    h.name = p.data.substr(at + 40 + 8 * extents, nameLength);
    change(h);
    // encodeValueHeader writes the header's check anew, so the store can only reject the forged
    // header by its layout.
    const std::string header = fmt::encodeValueHeader(h);
    p.data.replace(at, header.size(), header);
}

void setRecord(Pair& p, int record, std::uint32_t word, std::uint32_t ref, const std::string& name) {
    // Writes a record's header word, reference and NUL-padded 512-byte name without computing any
    // check, so callers choose whether the word matches.
    const std::size_t at = 260 + 520 * (record - 1);
    putLe32(p.main, at, word);
    putLe32(p.main, at + 4, ref);
    std::string field = name;
    field.resize(512, '\0');
    p.main.replace(at + 8, 512, field);
}

struct Expect {
    std::string name;
    bool damaged;
    // Set for a record whose text must read as empty without being reported damaged.
    bool blank = false;  // an empty value where the chapter text was
};

}  // namespace

TEST(ChapterStoreDamaged, EveryPairOpensCleanlyOrFailsClearlyAndIsNeverRewrittenByOpen) {
    const std::vector<Expect> abc = {{"A", false}, {"B", false}, {"C", false}};
    struct Case {
        const char* label;
        std::function<void(Pair&)> damage;
        // Every case damages a fresh copy of the base pair. It names the failure Open must report
        // (None means the pair opens), which file is blamed, and what each record must read as.
        OpenFailure failure;  // None: opens with `records`
        bool companionBlamed;
        std::vector<Expect> records;
    };
    const Case cases[] = {
        {"main magic", [](Pair& p) { p.main[0] = 'X'; }, OpenFailure::Damaged, false, {}},
        {"main version", [](Pair& p) { p.main[6] = 2; }, OpenFailure::Damaged, false, {}},
        {"companion magic", [](Pair& p) { p.data[3] = 'B'; }, OpenFailure::Damaged, true, {}},
        {"companion version", [](Pair& p) { p.data[5] = 1; }, OpenFailure::Damaged, true, {}},
        {"main shorter than its header", [](Pair& p) { p.main.resize(259); }, OpenFailure::Damaged, false, {}},
        {"empty main file", [](Pair& p) { p.main.clear(); }, OpenFailure::Damaged, false, {}},
        {"companion shorter than a block", [](Pair& p) { p.data.resize(511); }, OpenFailure::Damaged, true, {}},
        {"record length changed", [](Pair& p) { putLe32(p.main, 24, 600); }, OpenFailure::Damaged, false, {}},
        {"field count changed", [](Pair& p) { putLe32(p.main, 112, 3); }, OpenFailure::Damaged, false, {}},
        {"field types swapped",
         [](Pair& p) {
             // Writes the types at offsets 136 and 208, in the two field descriptors, swapped.
             putLe32(p.main, 136, 10);
             putLe32(p.main, 208, 11);
         },
         OpenFailure::Damaged, false, {}},
        {"field renamed", [](Pair& p) { p.main[117] = 'x'; }, OpenFailure::Damaged, false, {}},
        {"text field moved", [](Pair& p) { putLe32(p.main, 212, 12); }, OpenFailure::Damaged, false, {}},
        {"text field narrowed", [](Pair& p) { putLe32(p.main, 216, 256); }, OpenFailure::Damaged, false, {}},
        {"record count absurd", [](Pair& p) { putLe32(p.main, 16, 0xFFFFFFFF); }, OpenFailure::Damaged, false, {}},
        {"field descriptors in the other order",
         [](Pair& p) {
             // The two 72-byte field descriptors at 116 and 188 trade places. The store must
             // accept them in either order and still read all three chapters.
             const std::string first = p.main.substr(116, 72), second = p.main.substr(188, 72);
             p.main.replace(116, 72, second);
             p.main.replace(188, 72, first);
         },
         OpenFailure::None, false, abc},
        {"record count larger than the file", [](Pair& p) { putLe32(p.main, 16, 1000); }, OpenFailure::Damaged, false,
         {}},
        {"last record cut short", [](Pair& p) { p.main.resize(260 + 520 * 2 + 100); }, OpenFailure::Damaged, false,
         {}},
        {"companion ends in part of a block", [](Pair& p) { p.data += std::string(100, 'z'); }, OpenFailure::None,
         false, abc},
        {"reference past the end of the companion",
         [](Pair& p) { putLe32(p.main, 260 + 520 + 4, 0x00FFFFFF); }, OpenFailure::None, false,
         {{"A", false}, {"B", true}, {"C", false}}},
        {"reference into the middle of a value",
         [](Pair& p) { putLe32(p.main, 260 + 1040 + 4, refOf(p, 3) + 2); }, OpenFailure::None, false,
         {{"A", false}, {"B", false}, {"C", true}}},
        {"content byte flipped", [](Pair& p) { p.data[refOf(p, 2) * 512 + 700] ^= 0x20; }, OpenFailure::None, false,
         {{"A", false}, {"B", true}, {"C", false}}},
        {"value header byte flipped", [](Pair& p) { p.data[refOf(p, 2) * 512 + 9] ^= 0x01; }, OpenFailure::None,
         false, {{"A", false}, {"B", true}, {"C", false}}},
        {"absurd content length",
         [](Pair& p) { forgeHeader(p, 2, [](fmt::ValueHeader& h) { h.contentLength = 1ull << 40; }); },
         OpenFailure::None, false, {{"A", false}, {"B", true}, {"C", false}}},
        {"content longer than its blocks",
         [](Pair& p) { forgeHeader(p, 2, [](fmt::ValueHeader& h) { h.contentLength += 5000; }); },
         OpenFailure::None, false, {{"A", false}, {"B", true}, {"C", false}}},
        {"run of blocks past the end",
         [](Pair& p) {
             forgeHeader(p, 3, [](fmt::ValueHeader& h) {
                 // The first run is cut to 2 blocks and the rest of the value is pointed at block
                 // 0x7FFFFFF0, far past the end of the companion.
                 h.extents = {{h.extents[0].first, 2}, {0x7FFFFFF0u, h.extents[0].count - 2}};
             });
         },
         OpenFailure::None, false, {{"A", false}, {"B", false}, {"C", true}}},
        {"runs looping over the same blocks",
         [](Pair& p) {
             forgeHeader(p, 3, [](fmt::ValueHeader& h) {
                 const std::uint32_t half = h.extents[0].count / 2;
                 // Both runs start at the same block, so the value would read the first half of
                 // its blocks twice.
                 h.extents = {{h.extents[0].first, half}, {h.extents[0].first, h.extents[0].count - half}};
             });
         },
         OpenFailure::None, false, {{"A", false}, {"B", false}, {"C", true}}},
        {"first run elsewhere than the reference",
         [](Pair& p) {
             const std::uint32_t other = refOf(p, 1);
             // The header's first run points at record 1's value instead of the block the record
             // refers to.
             forgeHeader(p, 3, [other](fmt::ValueHeader& h) { h.extents[0].first = other; });
         },
         OpenFailure::None, false, {{"A", false}, {"B", false}, {"C", true}}},
        {"too many runs",
         [](Pair& p) { p.data[refOf(p, 2) * 512 + 26] = static_cast<char>(fmt::kMaxExtents + 1); }, OpenFailure::None,
         false, {{"A", false}, {"B", true}, {"C", false}}},
        {"name torn after the reference was written",
         [](Pair& p) { p.main.replace(260 + 520 + 8, 3, "Bxy"); }, OpenFailure::None, false, abc},
        {"record without text, named by another program", [](Pair& p) { setRecord(p, 1, 27, 0, "named"); },
         OpenFailure::None, false, {{"named", false, true}, {"B", false}, {"C", false}}},
        {"header word of another program over a value of ours",
         [](Pair& p) { putLe32(p.main, 260 + 520, 12345); }, OpenFailure::None, false, abc},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Pair pair = basePair();
        c.damage(pair);
        TempDir dir;
        // Written under the upper-case names and opened below through the lowercase one.
        writeBytes(dir / "DATA.EDB", pair.main);
        writeBytes(dir / "DATA.edt", pair.data);
        {
            ChapterStore store;
            const bool opened = store.Open(dir / "data.edb");
            EXPECT_EQ(store.openFailure(), c.failure);
            if (c.failure != OpenFailure::None) {
                EXPECT_FALSE(opened);
                EXPECT_EQ(store.failedFile(), dir / (c.companionBlamed ? "DATA.edt" : "DATA.EDB"));
                // After a failed Open the store acts as closed, with the cursor past the end.
                EXPECT_TRUE(store.IsPastEnd());
            } else {
                ASSERT_TRUE(opened);
                std::vector<Expect> seen;
                for (store.GoFirst(); !store.IsPastEnd(); store.Skip(1)) {
                    const std::string content = store.ReadField(contentFieldName());
                    const bool damaged = store.lastReadDamaged();
                    // A damaged read always gives an empty text.
                    if (damaged) EXPECT_EQ(content, "");
                    seen.push_back({store.ReadField(nameFieldName()), damaged});
                    const int id = store.RecordNumber();
                    if (!damaged && !c.records.at(id - 1).blank)
                        EXPECT_EQ(content, chapterText(id, 0, id == 1 ? 300 : id == 2 ? 2000 : 5000));
                    if (c.records.at(id - 1).blank) EXPECT_EQ(content, "");
                }
                ASSERT_EQ(seen.size(), c.records.size());
                for (std::size_t i = 0; i < seen.size(); ++i) {
                    EXPECT_EQ(seen[i].name, c.records[i].name) << "record " << i + 1;
                    EXPECT_EQ(seen[i].damaged, c.records[i].damaged) << "record " << i + 1;
                }
            }
        }
        // Open never writes, whether it fails, finds damage or succeeds.
        EXPECT_EQ(readBytes(dir / "DATA.EDB"), pair.main) << "Open rewrote the main file";
        EXPECT_EQ(readBytes(dir / "DATA.edt"), pair.data) << "Open rewrote the companion file";
        if (c.failure != OpenFailure::None) continue;

        // The intact chapters survive the store being used and compacted.
        {
            // On each pair that opens: add chapter N, delete record 1 and compact. Whatever was
            // readable must still be readable afterwards.
            ChapterStore store;
            ASSERT_TRUE(store.Open(dir / "data.edb"));
            ASSERT_TRUE(store.AppendBlank());
            ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), chapterText(9, 0, 4000)}, {nameFieldName(), "N"}}));
            ASSERT_TRUE(goTo(store, 1));
            ASSERT_TRUE(store.DeleteCurrent());
            EXPECT_TRUE(store.Compact());
        }
        ChapterStore store;
        ASSERT_TRUE(store.Open(dir / "data.edb"));
        // Record 1 was deleted, so the k-th record after reopening is c.records[k]. Once k reaches
        // the size of records (3), it is the appended N, and the loop must end with k at 4.
        std::size_t k = 1;
        for (store.GoFirst(); !store.IsPastEnd(); store.Skip(1), ++k) {
            const std::string content = store.ReadField(contentFieldName());
            const bool damaged = store.lastReadDamaged();
            if (k == c.records.size()) {
                EXPECT_EQ(store.ReadField(nameFieldName()), "N");
                EXPECT_EQ(content, chapterText(9, 0, 4000));
                continue;
            }
            ASSERT_LT(k, c.records.size());
            const Expect& e = c.records[k];  // record 1 was deleted
            EXPECT_EQ(store.ReadField(nameFieldName()), e.name);
            EXPECT_EQ(damaged, e.damaged) << "record " << k + 1 << " before compacting";
            // k = 1 is B with 2000 bytes, and k = 2 is C with 5000.
            if (!e.damaged) EXPECT_EQ(content, chapterText(static_cast<int>(k + 1), 0, k == 1 ? 2000 : 5000));
        }
        EXPECT_EQ(k, c.records.size() + 1);
    }
}

TEST(ChapterStoreDamaged, MissingFilesAreNamed) {
    TempDir dir;
    ChapterStore store;
    // With neither file present, the main file is named just as it was passed.
    EXPECT_FALSE(store.Open(dir / "data.edb"));
    EXPECT_EQ(store.openFailure(), OpenFailure::Missing);
    EXPECT_EQ(store.failedFile(), dir / "data.edb");

    // With only the main file present, the failure names the companion in its "DATA.edt" spelling,
    // and Open must not create it.
    writeBytes(dir / "DATA.EDB", shippedMain());
    EXPECT_FALSE(store.Open(dir / "data.edb"));
    EXPECT_EQ(store.openFailure(), OpenFailure::Missing);
    EXPECT_EQ(store.failedFile(), dir / "DATA.edt");
    EXPECT_EQ(folderNames(dir.path()), std::set<std::string>{"DATA.EDB"});
}

TEST(ChapterStoreDamaged, RecordsSharingOneValueKeepItWhileEitherUsesIt) {
    Pair pair = basePair();
    // C points at B's value: a hostile pair, or two records that once were one.
    setRecord(pair, 3, fmt::recordCheck(refOf(pair, 2), "C"), refOf(pair, 2), "C");
    TempDir dir;
    writeBytes(dir / "DATA.EDB", pair.main);
    writeBytes(dir / "DATA.edt", pair.data);
    ChapterStore store;
    ASSERT_TRUE(store.Open(dir / "data.edb"));
    // checkIntegrity must report the sharing, yet the pair still opens.
    EXPECT_NE(store.checkIntegrity(), "");
    ASSERT_TRUE(goTo(store, 2));
    // Thirty growing saves of B, up to 1000 + 300 × 30 = 10,000 bytes, and a new 30,000-byte
    // chapter. None of them may reuse or overwrite the blocks C still refers to.
    for (int v = 1; v <= 30; ++v)
        ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), chapterText(2, v, 1000 + 300 * v)}, {nameFieldName(), "B"}}));
    ASSERT_TRUE(store.AppendBlank());
    ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), chapterText(4, 0, 30000)}, {nameFieldName(), "D"}}));
    ASSERT_TRUE(goTo(store, 3));
    // C must still read B's original 2000-byte text, undamaged.
    EXPECT_EQ(store.ReadField(contentFieldName()), chapterText(2, 0, 2000));
    EXPECT_FALSE(store.lastReadDamaged());
}

// ---------------------------------------------------------------------------------------------
// Stores laid out by another program

namespace {

std::string gbkName(const char8_t* text) { return rt::gbk(text); }

// Block 0 as installed, then foreign blocks whose bytes are no value of ours.
std::string foreignCompanion(int foreignBlocks) {
    // Block 0 keeps its installed bytes except for the block count at 16, set to 1 +
    // foreignBlocks. Each foreign block repeats a marker naming its block number, cut to 512
    // bytes.
    std::string data = shippedCompanion();
    putLe32(data, 16, static_cast<std::uint32_t>(1 + foreignBlocks));
    for (int b = 0; b < foreignBlocks; ++b) {
        std::string block;
        while (block.size() < 512) block += "FOREIGN-TEXT-BLOCK-" + std::to_string(b) + ";";
        data += block.substr(0, 512);
    }
    return data;
}

}  // namespace

TEST(ChapterStoreForeign, NamesOfRecordsWithoutTextAreListedAndSurviveEveryChange) {
    // Exactly 512 bytes of two-byte characters: 256 of them, the longest name a record can hold.
    const std::string longName = [] {
        std::string n;
        while (n.size() < 512) n += rt::gbk(u8"长");
        return n;
    }();
    // Text-less records, reference 0, carrying various header words, up to 0x7FFFFFFF.
    const std::vector<HandRecord> foreign = {{27, 0, gbkName(u8"第一章")},
                                             {0, 0, gbkName(u8"第二章")},
                                             {12345, 0, gbkName(u8"第三章")},
                                             {0x7FFFFFFF, 0, longName}};
    const std::string main = handMadeMain(foreign);
    const std::string data = shippedCompanion();
    // After reopening: a foreign record (from 1), unchanged, or a record as written by us.
    struct Want {
        // Converts from an int to mean a foreign record, numbered from 1, that must be left as it
        // was, or from a Rec to mean a record the store rewrote. Brace lists such as {1, 2, 3, 4}
        // rely on these conversions.
        Want(int record) : foreign(record) {}
        Want(Rec written) : ours(std::move(written)) {}
        int foreign = 0;
        Rec ours;
    };
    struct Case {
        const char* label;
        std::function<void(ChapterStore&)> act;
        std::vector<Want> after;
    };
    const Case cases[] = {
        {"opened only", [](ChapterStore&) {}, {1, 2, 3, 4}},
        {"Compact with nothing marked, as on closing", [](ChapterStore& s) { EXPECT_TRUE(s.Compact()); },
         {1, 2, 3, 4}},
        {"one deleted and compacted",
         [](ChapterStore& s) {
             ASSERT_TRUE(goTo(s, 2));
             ASSERT_TRUE(s.DeleteCurrent());
             EXPECT_TRUE(s.Compact());
         },
         {1, 3, 4}},
        {"one saved",
         [](ChapterStore& s) {
             ASSERT_TRUE(goTo(s, 3));
             ASSERT_TRUE(s.ModifyCurrent({{contentFieldName(), "written"}, {nameFieldName(), "renamed"}}));
         },
         {1, 2, Rec{"renamed", "written", false}, 4}},
        {"one added, the first deleted, compacted",
         [](ChapterStore& s) {
             ASSERT_TRUE(s.AppendBlank());
             ASSERT_TRUE(s.ModifyCurrent({{contentFieldName(), chapterText(5, 0, 3000)}, {nameFieldName(), "N"}}));
             ASSERT_TRUE(goTo(s, 1));
             ASSERT_TRUE(s.DeleteCurrent());
             EXPECT_TRUE(s.Compact());
         },
         {2, 3, 4, Rec{"N", chapterText(5, 0, 3000), false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeBytes(dir / "DATA.EDB", main);
        writeBytes(dir / "DATA.edt", data);
        {
            ChapterStore store;
            ASSERT_TRUE(store.Open(dir / "data.edb"));
            std::vector<Rec> listed;
            // On first open each foreign record lists its name with an empty text, and none is
            // marked.
            for (const HandRecord& r : foreign) listed.push_back({r.name, "", false});
            EXPECT_EQ(walk(store), listed);
            c.act(store);
        }
        ChapterStore store;
        ASSERT_TRUE(store.Open(dir / "data.edb"));
        std::vector<Rec> expected;
        // Foreign entries are looked up by their original number, so a record that moved up after
        // a deletion is still compared with its own name.
        for (const Want& w : c.after) expected.push_back(w.foreign ? Rec{foreign[w.foreign - 1].name, "", false} : w.ours);
        EXPECT_EQ(walk(store), expected);
        const std::string after = readBytes(dir / "DATA.EDB");
        // Each foreign record's 512-byte name field must stay byte-identical to the original, even
        // when it now sits in a different slot.
        for (std::size_t k = 0; k < c.after.size(); ++k)
            if (c.after[k].foreign)
                EXPECT_TRUE(nameField(after, static_cast<int>(k + 1)) == nameField(main, c.after[k].foreign))
                    << "name field of foreign record " << c.after[k].foreign << " changed";
    }
}

TEST(ChapterStoreForeign, ATextStoredByAnotherProgramIsReportedDamagedAndItsBlocksAreLeftAlone) {
    // Record 1 refers to block 1, which holds foreign bytes rather than a value of the store's
    // own. Record 2 has no text.
    const std::vector<HandRecord> foreign = {{27, 1, gbkName(u8"第一章")}, {0, 0, gbkName(u8"第二章")}};
    const std::string main = handMadeMain(foreign);
    struct Case {
        const char* label;
        std::string data;
    };
    const Case cases[] = {
        {"whole blocks", foreignCompanion(3)},
        {"a last block in part", foreignCompanion(1).substr(0, 512 + 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeBytes(dir / "DATA.EDB", main);
        writeBytes(dir / "DATA.edt", c.data);
        // Everything from block 1 on must survive every change below.
        const std::string foreignBytes = c.data.substr(512);
        auto checkFirst = [&](ChapterStore& store) {
            ASSERT_TRUE(goTo(store, 1));
            EXPECT_EQ(store.ReadField(nameFieldName()), foreign[0].name);
            // The text reads empty and is reported damaged, while the name is still listed.
            EXPECT_EQ(store.ReadField(contentFieldName()), "");
            EXPECT_TRUE(store.lastReadDamaged());
        };
        {
            ChapterStore store;
            ASSERT_TRUE(store.Open(dir / "data.edb"));
            checkFirst(store);
            // Renaming alone would carry the unreadable text over: refused, the record stays as it is.
            EXPECT_FALSE(store.ModifyCurrent({{nameFieldName(), "renamed"}}));
            checkFirst(store);
            // Saves of every size, added and deleted chapters: none may take a block of the foreign text.
            ASSERT_TRUE(goTo(store, 2));
            for (int v = 0; v < 12; ++v)
                ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), chapterText(2, v, 100 + 700 * (v % 5))},
                                                 {nameFieldName(), foreign[1].name}}));
            ASSERT_TRUE(store.AppendBlank());
            ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), chapterText(3, 0, 1500)}, {nameFieldName(), "C"}}));
            ASSERT_TRUE(store.DeleteCurrent());
            ASSERT_TRUE(store.Compact());
        }
        EXPECT_TRUE(readBytes(dir / "DATA.edt").substr(512, foreignBytes.size()) == foreignBytes)
            << "foreign text overwritten";
        const std::string mainAfter = readBytes(dir / "DATA.EDB");
        // Record 1's reference at 260 + 4 must still be block 1, so the record was never
        // rewritten.
        EXPECT_EQ(le32(mainAfter, 260 + 4), 1u);
        EXPECT_TRUE(nameField(mainAfter, 1) == nameField(main, 1)) << "name field changed";
        {
            ChapterStore store;
            ASSERT_TRUE(store.Open(dir / "data.edb"));
            checkFirst(store);
            ASSERT_TRUE(goTo(store, 2));
            EXPECT_EQ(store.ReadField(nameFieldName()), foreign[1].name);
            // The last of the twelve saves is v = 11, and 11 % 5 == 1, so its length is 100 + 700
            // = 800.
            EXPECT_EQ(store.ReadField(contentFieldName()), chapterText(2, 11, 100 + 700));
            // Once the author writes the chapter, it is an ordinary one.
            ASSERT_TRUE(goTo(store, 1));
            // A full save with a new text makes the record an ordinary one, so the following
            // Compact may drop the foreign blocks.
            ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), "new text"}, {nameFieldName(), foreign[0].name}}));
            ASSERT_TRUE(store.Compact());
        }
        ChapterStore store;
        ASSERT_TRUE(store.Open(dir / "data.edb"));
        EXPECT_EQ(walk(store), (std::vector<Rec>{{foreign[0].name, "new text", false},
                                                 {foreign[1].name, chapterText(2, 11, 100 + 700), false}}));
        EXPECT_EQ(store.checkIntegrity(), "");
    }
}

namespace {
// How many bytes of the torn write go through, and whether the one tear has been used.
std::size_t gTearAt = 0;
bool gTorn = false;
// Lets only the first gTearAt bytes of the next record write through, as a crash would.
std::size_t tearRecord(core::store_testing::IoKind kind, std::uint64_t, std::size_t size) {
    // Only the first 520-byte write, a whole record slot, is cut short. Every other call passes
    // its full size.
    if (kind != core::store_testing::IoKind::Write || size != 520 || gTorn) return size;
    gTorn = true;
    return gTearAt;
}
}  // namespace

TEST(ChapterStoreForeign, ARecordTornAnywhereReadsAsItsOldOrItsNewSelf) {
    // Sectors break at multiples of four bytes into a record: before the reference is whole the old
    // record stands, after it the new one.
    TempDir base;
    // A 10-byte name, so that renaming to longer or shorter names changes bytes on both sides of
    // the cut.
    buildStore(base.path(), {{"ABCDEFGHIJ", chapterText(1, 0, 700), false}, {"B", "bravo", false}});
    const std::string oursMain = readBytes(base / "DATA.EDB"), oursData = readBytes(base / "DATA.edt");
    const std::string foreignMain = handMadeMain({{27, 0, gbkName(u8"第一章")}, {0, 0, "B"}});
    struct Case {
        const char* label;
        std::string main, data;
        Rec before, after;
    };
    const Case cases[] = {
        {"ours renamed longer", oursMain, oursData, {"ABCDEFGHIJ", chapterText(1, 0, 700), false},
         {gbkName(u8"第一章 风起云涌"), "new text", false}},
        {"ours renamed shorter", oursMain, oursData, {"ABCDEFGHIJ", chapterText(1, 0, 700), false},
         {"ABC", "new text", false}},
        {"another program's, first save", foreignMain, shippedCompanion(), {gbkName(u8"第一章"), "", false},
         {gbkName(u8"第一章"), "new text", false}},
        {"another program's, renamed", foreignMain, shippedCompanion(), {gbkName(u8"第一章"), "", false},
         {"x", "new text", false}},
    };
    for (const Case& c : cases) {
        // Tears at every multiple of 4 from 0 to 516 bytes, 130 per case. At 8 bytes and beyond
        // the header word and reference are whole.
        for (std::size_t tear = 0; tear < 520; tear += 4) {
            SCOPED_TRACE(std::string(c.label) + ", torn after " + std::to_string(tear) + " bytes");
            TempDir dir;
            writeBytes(dir / "DATA.EDB", c.main);
            writeBytes(dir / "DATA.edt", c.data);
            {
                ChapterStore store;
                ASSERT_TRUE(store.Open(dir / "data.edb"));
                ASSERT_TRUE(goTo(store, 1));
                gTearAt = tear;
                gTorn = false;
                core::store_testing::setIoHook(tearRecord);
                (void)store.ModifyCurrent({{contentFieldName(), c.after.content}, {nameFieldName(), c.after.name}});
                core::store_testing::setIoHook(nullptr);
                // Proves the save wrote a whole record slot in one call, which the tear needs in
                // order to apply.
                ASSERT_TRUE(gTorn);
            }
            ChapterStore store;
            ASSERT_TRUE(store.Open(dir / "data.edb"));
            const std::vector<Rec> seen = walk(store);
            ASSERT_EQ(seen.size(), 2u);
            // Below 8 bytes the old record must read back; from 8 bytes on, the new one, whichever
            // of the name bytes landed.
            EXPECT_EQ(seen[0], tear < 8 ? c.before : c.after);
            EXPECT_EQ(seen[1].name, "B");
            // Every torn state must also pass the integrity check.
            EXPECT_EQ(store.checkIntegrity(), "");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Main files of the wrong length

namespace {

// The bytes AppendBlank writes for a new record.
std::string blankRecord() {
    // 520 zero bytes with the check computed for reference 0 and an empty name in the first 4
    // bytes.
    std::string record(520, '\0');
    putLe32(record, 0, fmt::recordCheck(0, std::string_view()));
    return record;
}

}  // namespace

TEST(ChapterStoreLength, AMainFileEndingInsideARecordFailsToOpenAndIsLeftAsItIs) {
    TempDir dir;
    // Two records, the second named with six bytes of GBK.
    buildStore(dir.path(), {{"A", "alpha", false}, {gbkName(u8"第二章"), "bravo", false}});
    std::string main = readBytes(dir / "DATA.EDB");
    // 880 = 260 + 520 + 100, so the file ends 100 bytes into record 2.
    main.resize(880);
    // The cut still holds record 2's name, so a store that dropped the partial record would lose a
    // named chapter.
    ASSERT_NE(main.find(gbkName(u8"第二章")), std::string::npos);
    writeBytes(dir / "DATA.EDB", main);
    const std::string data = readBytes(dir / "DATA.edt");
    {
        ChapterStore store;
        EXPECT_FALSE(store.Open(dir / "data.edb"));
        EXPECT_EQ(store.openFailure(), OpenFailure::Damaged);
        EXPECT_EQ(store.failedFile(), dir / "DATA.EDB");
        // What the program does all the same after a failed Open.
        store.GoFirst();
        EXPECT_TRUE(store.IsPastEnd());
        // The failed store must refuse changes, so the partial record is never cleaned up by an
        // append or a Compact.
        EXPECT_FALSE(store.AppendBlank());
        EXPECT_FALSE(store.Compact());
    }
    EXPECT_TRUE(readBytes(dir / "DATA.EDB") == main) << "main file changed";
    EXPECT_TRUE(readBytes(dir / "DATA.edt") == data) << "companion file changed";
}

TEST(ChapterStoreLength, OnlyTheLeftoversOfAnInterruptedAppendAreTidiedAway) {
    const std::vector<Rec> records = {{"A", "alpha", false}, {"B", chapterText(2, 0, 900), false}};
    // A blank record whose header word is also zero, as a file grown with zeros would read.
    std::string zeroWord = blankRecord();
    putLe32(zeroWord, 0, 0);
    std::string named = blankRecord();
    // A blank record with "x" at the start of its name field.
    named.replace(8, 1, "x");
    struct Case {
        const char* label;
        int count;          // the record count noted in the header; -1 keeps the true one
        std::string extra;  // bytes after the last record
        bool opens;
    };
    // Leftovers that are a prefix of one blank record, or zeros, are accepted. A wrong count, a
    // second record, extra bytes, a name, or a non-blank word or reference make Open fail.
    const Case cases[] = {
        {"no leftovers", -1, "", true},
        {"part of the header word", -1, blankRecord().substr(0, 2), true},
        {"the header word", -1, blankRecord().substr(0, 4), true},
        {"header word and reference", -1, blankRecord().substr(0, 8), true},
        {"part of the name", -1, blankRecord().substr(0, 300), true},
        {"the whole blank record, count not yet raised", -1, blankRecord(), true},
        {"file grown with zeros", -1, zeroWord.substr(0, 300), true},
        {"whole record of zeros", -1, zeroWord, true},
        {"count beyond the records", 3, "", false},
        {"count far beyond the records", 1000, "", false},
        {"file ends inside a record", 3, blankRecord().substr(0, 100), false},
        {"a record of ours not counted", 1, "", false},
        {"a named record", -1, named, false},
        {"a blank record and a byte", -1, blankRecord() + "x", false},
        {"two blank records", -1, blankRecord() + blankRecord(), false},
        {"another header word", -1, std::string("\x1b\0\0\0", 4), false},
        {"a reference", -1, blankRecord().substr(0, 4) + std::string("\x05\0\0\0", 4), false},
    };
    TempDir base;
    buildStore(base.path(), records);
    const std::string baseMain = readBytes(base / "DATA.EDB"), baseData = readBytes(base / "DATA.edt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string main = baseMain + c.extra;
        // Cases with a count other than -1 overwrite the header's record count at offset 16.
        if (c.count >= 0) putLe32(main, 16, static_cast<std::uint32_t>(c.count));
        TempDir dir;
        writeBytes(dir / "DATA.EDB", main);
        writeBytes(dir / "DATA.edt", baseData);
        {
            ChapterStore store;
            const bool opened = store.Open(dir / "data.edb");
            EXPECT_EQ(opened, c.opens);
            if (opened) {
                EXPECT_EQ(walk(store), records);
            } else {
                EXPECT_EQ(store.openFailure(), OpenFailure::Damaged);
                EXPECT_EQ(store.failedFile(), dir / "DATA.EDB");
            }
        }
        // Even accepted leftovers are left in place by Open.
        EXPECT_TRUE(readBytes(dir / "DATA.EDB") == main) << "main file changed";
        EXPECT_TRUE(readBytes(dir / "DATA.edt") == baseData) << "companion file changed";
        if (!c.opens) continue;
        {
            ChapterStore store;
            ASSERT_TRUE(store.Open(dir / "data.edb"));
            // After an append and Compact, the leftovers must be gone: the file is exactly 260 + 3
            // × 520 = 1820 bytes.
            ASSERT_TRUE(store.AppendBlank());
            ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), "charlie"}, {nameFieldName(), "C"}}));
            ASSERT_TRUE(store.Compact());
        }
        EXPECT_EQ(readBytes(dir / "DATA.EDB").size(), 260u + 3 * 520);
        ChapterStore store;
        ASSERT_TRUE(store.Open(dir / "data.edb"));
        std::vector<Rec> more = records;
        more.push_back({"C", "charlie", false});
        EXPECT_EQ(walk(store), more);
    }
}

TEST(ChapterStoreLength, AMainFileOfManyRecordsIsCheckedTheSameWay) {
    // Past 1 MiB the main file is read in two steps.
    constexpr int kRecords = 2100;
    std::vector<HandRecord> hand(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        hand[i].name = "chapter " + std::to_string(i + 1);
        // Each record is text-less with a word checked against reference 0 and its name.
        hand[i].word = fmt::recordCheck(0, hand[i].name);
    }
    const std::string whole = handMadeMain(hand);
    ASSERT_GT(whole.size(), 1u << 20);
    struct Case {
        const char* label;
        std::string main;
        bool opens;
    };
    const Case cases[] = {
        {"whole", whole, true},
        {"with an interrupted append", whole + blankRecord().substr(0, 300), true},
        {"last record cut short", whole.substr(0, whole.size() - 100), false},
        {"junk after the records", whole + std::string(2000, 'j'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeBytes(dir / "DATA.EDB", c.main);
        writeBytes(dir / "DATA.edt", shippedCompanion());
        ChapterStore store;
        EXPECT_EQ(store.Open(dir / "data.edb"), c.opens);
        if (c.opens) {
            // The last record must be reachable and must read its own name, across the point where
            // the file is read in two steps.
            ASSERT_TRUE(goTo(store, kRecords));
            EXPECT_EQ(store.ReadField(nameFieldName()), "chapter 2100");
            store.Skip(1);
            EXPECT_TRUE(store.IsPastEnd());
        } else {
            EXPECT_EQ(store.openFailure(), OpenFailure::Damaged);
        }
        EXPECT_TRUE(readBytes(dir / "DATA.EDB") == c.main) << "main file changed";
    }
}

// ---------------------------------------------------------------------------------------------
// Flushing

namespace {
int gSyncs = 0;
// Counts sync calls and lets every call go through in full.
std::size_t countSyncs(core::store_testing::IoKind kind, std::uint64_t, std::size_t size) {
    if (kind == core::store_testing::IoKind::Sync) ++gSyncs;
    return size;
}
}  // namespace

TEST(ChapterStoreFlush, OnlyFlushWaitsForTheDiskAndItNeedsAnOpenStore) {
    TempDir dir;
    fs::path path = buildStore(dir.path(), {{"A", "alpha", false}, {"B", "bravo", false}});
    ChapterStore store;
    ASSERT_TRUE(store.Open(path));
    gSyncs = 0;
    core::store_testing::setIoHook(countSyncs);
    ASSERT_TRUE(goTo(store, 1));
    // A save, an append and a delete together must issue no sync.
    EXPECT_TRUE(store.ModifyCurrent({{contentFieldName(), chapterText(1, 1, 3000)}, {nameFieldName(), "A"}}));
    EXPECT_TRUE(store.AppendBlank());
    EXPECT_TRUE(store.DeleteCurrent());
    EXPECT_EQ(gSyncs, 0) << "an ordinary save waits for no disk";
    EXPECT_TRUE(store.flush());
    // flush syncs each of the two files once.
    EXPECT_EQ(gSyncs, 2) << "both files";
    core::store_testing::setIoHook(nullptr);

    TempDir other;
    // The main file holds text that is not a store, so Open fails with the companion intact.
    writeBytes(other / "DATA.EDB", "not a store");
    writeBytes(other / "DATA.edt", shippedCompanion());
    ChapterStore failed, never;
    EXPECT_FALSE(failed.Open(other / "data.edb"));
    EXPECT_FALSE(failed.flush());
    EXPECT_FALSE(never.flush());
}

// ---------------------------------------------------------------------------------------------
// Moving a chapter among the others

TEST(ChapterStoreMove, TheChapterChangesPlaceWithItsLiveNeighbourAndDeletedRecordsStay) {
    // A, C and E are live; B and D are marked. A move swaps a live chapter with its next live
    // neighbour, and the marked records keep their slots.
    const std::vector<Rec> start = {{"A", chapterText(1, 0, 300), false},  {"B", chapterText(2, 0, 2000), true},
                                    {"C", chapterText(3, 0, 5000), false}, {"D", chapterText(4, 0, 700), true},
                                    {"E", "", false}};
    const Rec &a = start[0], &b = start[1], &c = start[2], &d = start[3], &e = start[4];
    struct Case {
        const char* label;
        int record, places;
        bool moved;
        int cursorAfter;
        std::vector<Rec> after;
    };
    // For example, A at 1 moving down skips marked B and trades places with C, so the order
    // becomes C, B, A, D, E and the cursor ends on 3. A move of two places, off either end, or of
    // a marked record is refused.
    const Case cases[] = {
        {"first down, past a deleted record", 1, 1, true, 3, {c, b, a, d, e}},
        {"last up, past a deleted record", 5, -1, true, 3, {a, b, e, d, c}},
        {"middle up to the first", 3, -1, true, 1, {c, b, a, d, e}},
        {"middle down to the last", 3, 1, true, 5, {a, b, e, d, c}},
        {"first cannot go up", 1, -1, false, 1, start},
        {"last cannot go down", 5, 1, false, 5, start},
        {"a deleted record does not move", 2, 1, false, 2, start},
        {"two places at once are refused", 1, 2, false, 1, start},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        TempDir dir;
        const fs::path path = buildStore(dir.path(), start);
        const std::string mainBefore = readBytes(dir / "DATA.EDB"), dataBefore = readBytes(dir / "DATA.edt");
        {
            ChapterStore store;
            ASSERT_TRUE(store.Open(path));
            ASSERT_TRUE(goTo(store, k.record));
            // The text just read is remembered; it must stay with its chapter, not with the place.
            (void)store.ReadField(contentFieldName());
            EXPECT_EQ(store.moveCurrent(k.places), k.moved);
            EXPECT_EQ(store.RecordNumber(), k.cursorAfter);
            EXPECT_EQ(store.ReadField(nameFieldName()), k.after[k.cursorAfter - 1].name);
            EXPECT_EQ(walk(store), k.after);
            // A save after the move goes to the moved chapter.
            ASSERT_TRUE(goTo(store, k.cursorAfter));
            // The save names only the text, so it must land on the moved chapter and keep its
            // name.
            if (k.moved) ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), "saved after"}}));
        }
        std::vector<Rec> expected = k.after;
        if (k.moved) expected[k.cursorAfter - 1].content = "saved after";
        ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        EXPECT_EQ(walk(store), expected);
        EXPECT_EQ(store.checkIntegrity(), "");
        // A refused move must leave both files byte-identical.
        if (!k.moved) {
            EXPECT_TRUE(readBytes(dir / "DATA.EDB") == mainBefore) << "a refused move wrote the main file";
            EXPECT_TRUE(readBytes(dir / "DATA.edt") == dataBefore) << "a refused move wrote the companion";
        }
        // No file named DATA.EDB.new may remain after any case.
        EXPECT_FALSE(fs::exists(dir / "DATA.EDB.new"));
    }
}

TEST(ChapterStoreMove, ADamagedTornOrForeignNeighbourKeepsWhatItIs) {
    struct Case {
        const char* label;
        std::function<void(Pair&)> damage;
        Rec second;  // record 2 as read before and after the move
        bool damaged;
    };
    // Record 2 is damaged, has a torn name, or is a foreign text-less record. Moving live chapters
    // past it must carry it over unchanged.
    const Case cases[] = {
        {"damaged text",
         [](Pair& p) { p.data[std::size_t{refOf(p, 2)} * 512 + 700] ^= 1; }, {"B", "", false}, true},
        {"name torn past its reference",
         [](Pair& p) { setRecord(p, 2, fmt::recordCheck(refOf(p, 2), "B"), refOf(p, 2), "Bxx half written"); },
         {"B", chapterText(2, 0, 2000), false}, false},
        {"another program's record without text",
         [](Pair& p) { setRecord(p, 2, 12345, 0, rt::gbk(u8"第二章")); }, {rt::gbk(u8"第二章"), "", false}, false},
    };
    const Rec a{"A", chapterText(1, 0, 300), false}, c{"C", chapterText(3, 0, 5000), false};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Pair pair = basePair();
        k.damage(pair);
        TempDir dir;
        writeBytes(dir / "DATA.EDB", pair.main);
        writeBytes(dir / "DATA.edt", pair.data);
        // Captures lastReadDamaged right after the text read, before the name is read.
        auto read = [](ChapterStore& store, int record) {
            EXPECT_TRUE(goTo(store, record));
            Rec r{"", store.ReadField(contentFieldName()), false};
            const bool damaged = store.lastReadDamaged();
            r.name = store.ReadField(nameFieldName());
            return std::make_pair(r, damaged);
        };
        {
            ChapterStore store;
            ASSERT_TRUE(store.Open(dir / "data.edb"));
            EXPECT_EQ(read(store, 2), std::make_pair(k.second, k.damaged));
            // A down past it, then C up past A and past it: C, it, A.
            ASSERT_TRUE(goTo(store, 1));
            // A at 1 trades places with record 2, so slot 1 now holds the damaged or foreign
            // record.
            ASSERT_TRUE(store.moveCurrent(1));
            EXPECT_EQ(read(store, 1), std::make_pair(k.second, k.damaged));
            ASSERT_TRUE(goTo(store, 3));
            ASSERT_TRUE(store.moveCurrent(-1));
            // C climbs from 3 to 2 past A, then to 1 past the other record, giving C, that record,
            // A.
            ASSERT_TRUE(store.moveCurrent(-1));
            EXPECT_EQ(store.RecordNumber(), 1);
        }
        ChapterStore store;
        ASSERT_TRUE(store.Open(dir / "data.edb"));
        EXPECT_EQ(read(store, 1).first, c);
        EXPECT_EQ(read(store, 2), std::make_pair(k.second, k.damaged));
        EXPECT_EQ(read(store, 3).first, a);
    }
}

namespace {
core::store_testing::IoKind gRefuse = core::store_testing::IoKind::Replace;
// Returns 0 bytes for the one kind of I/O chosen in gRefuse, so that kind of call fails.
std::size_t refuseKind(core::store_testing::IoKind kind, std::uint64_t, std::size_t size) {
    return kind == gRefuse ? 0 : size;
}
}  // namespace

TEST(ChapterStoreMove, AFailedWriteLeavesTheOldOrderInTheStoreAndOnDisk) {
    const std::vector<Rec> start = {{"A", "alpha", false}, {"B", "bravo", false}};
    // Fails in turn the write, the sync and the replacement of the file.
    for (auto kind : {core::store_testing::IoKind::Write, core::store_testing::IoKind::Sync,
                      core::store_testing::IoKind::Replace}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TempDir dir;
        const fs::path path = buildStore(dir.path(), start);
        {
            ChapterStore store;
            ASSERT_TRUE(store.Open(path));
            ASSERT_TRUE(goTo(store, 1));
            gRefuse = kind;
            core::store_testing::setIoHook(refuseKind);
            // The move fails, and both the cursor and the order in memory stay as they were.
            EXPECT_FALSE(store.moveCurrent(1));
            core::store_testing::setIoHook(nullptr);
            EXPECT_EQ(store.RecordNumber(), 1);
            EXPECT_EQ(walk(store), start);
            // Still working: the next try goes through.
            ASSERT_TRUE(goTo(store, 1));
            // The same store must still move A down and back, so after reopening the order is A, B
            // again.
            ASSERT_TRUE(store.moveCurrent(1));
            ASSERT_TRUE(store.moveCurrent(-1));
        }
        ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        EXPECT_EQ(walk(store), start);
        EXPECT_FALSE(fs::exists(dir / "DATA.EDB.new"));
    }
}

// ---------------------------------------------------------------------------------------------
// Appending an imported book

namespace {

using Chapters = std::vector<std::pair<std::string, std::string>>;

// What a TXT import hands over: names cut and uncut, texts long and empty, one chapter wholly blank.
Chapters importedChapters() {
    // Names at and past the 512-byte limit, one with a NUL inside, empty names and texts, and a
    // 20,000-byte text.
    std::string allHan;
    while (allHan.size() < 600) allHan += rt::gbk(u8"章");
    return {{chapterName(11, 0), chapterText(11, 0, 3000)},
            {"x" + allHan, chapterText(12, 0, 100)},
            {std::string("ab\0cd", 5), ""},
            {"", ""},
            {"", chapterText(15, 0, 20000)},
            {std::string(700, 'y'), "z"},
            {chapterName(17, 0), chapterText(17, 0, 600)}};
}

// The same as the store gives them back.
std::vector<Rec> importedRecords() {
    std::string allHan;
    while (allHan.size() < 600) allHan += rt::gbk(u8"章");
    // Each name as the store gives it back: 511 bytes where the odd leading byte leaves no room
    // for the last pair, "ab" for the NUL, and 512 'y's.
    return {{chapterName(11, 0), chapterText(11, 0, 3000), false},
            {("x" + allHan).substr(0, 511), chapterText(12, 0, 100), false},
            {"ab", "", false},
            {"", "", false},
            {"", chapterText(15, 0, 20000), false},
            {std::string(512, 'y'), "z", false},
            {chapterName(17, 0), chapterText(17, 0, 600), false}};
}

// Live, deleted and blank records, and a hole in the companion where a long text was shortened, so
// new values go into free space inside the file as well as past its end.
fs::path storeWithHoles(const fs::path& dir) {
    // Record 1's 20,000-byte text is replaced with 100 bytes, leaving free blocks inside the
    // companion as well as space past its end.
    const fs::path path = buildStore(dir, {{"A", chapterText(1, 0, 20000), false},
                                           {"B", chapterText(2, 0, 300), true},
                                           {"C", "", false},
                                           {"D", chapterText(4, 0, 5000), false}});
    ChapterStore store;
    EXPECT_TRUE(store.Open(path));
    EXPECT_TRUE(goTo(store, 1));
    EXPECT_TRUE(store.ModifyCurrent({{contentFieldName(), chapterText(1, 1, 100)}}));
    return path;
}

std::vector<Rec> joined(std::vector<Rec> a, const std::vector<Rec>& b) {
    // Appends b to a copy of a, giving the expected order: old records first, then imported ones.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(ChapterStoreImport, EveryChapterFollowsTheRecordsAlreadyThere) {
    struct Case {
        const char* label;
        std::function<fs::path(const fs::path&)> build;
    };
    const Case cases[] = {
        {"an empty store", [](const fs::path& dir) { return buildStore(dir, {}); }},
        {"the installed pair", [](const fs::path& dir) { return installShipped(dir); }},
        {"live, deleted and blank records and free space", storeWithHoles},
    };
    const Chapters chapters = importedChapters();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const fs::path path = c.build(dir.path());
        std::vector<Rec> before;
        {
            ChapterStore store;
            ASSERT_TRUE(store.Open(path));
            before = walk(store);
            // The text just read stays with its record.
            ASSERT_TRUE(goTo(store, 1) || before.empty());
            (void)store.ReadField(contentFieldName());
            ASSERT_TRUE(store.appendChapters(chapters));
            // The cursor ends on the last imported record, number before + 7.
            EXPECT_EQ(store.RecordNumber(), static_cast<int>(before.size() + chapters.size()));
            EXPECT_EQ(store.ReadField(nameFieldName()), chapterName(17, 0));
            EXPECT_EQ(walk(store), joined(before, importedRecords()));
            EXPECT_EQ(store.checkIntegrity(), "");
        }
        std::vector<Rec> expected = joined(before, importedRecords());
        {
            ChapterStore store;
            ASSERT_TRUE(store.Open(path));
            EXPECT_EQ(walk(store), expected);
            EXPECT_EQ(store.checkIntegrity(), "");
            // Imported chapters are chapters like any other: saved, moved, compacted away.
            ASSERT_TRUE(goTo(store, static_cast<int>(before.size()) + 2));
            ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), "edited"}}));
            ASSERT_TRUE(store.moveCurrent(-1));
            ASSERT_TRUE(store.Compact());
        }
        // Mirrors the edit and the swap, then drops the marked records that Compact removed.
        expected[before.size() + 1].content = "edited";
        std::swap(expected[before.size()], expected[before.size() + 1]);
        std::erase_if(expected, [](const Rec& r) { return r.deleted; });
        ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        EXPECT_EQ(walk(store), expected);
        EXPECT_EQ(store.checkIntegrity(), "");
        EXPECT_FALSE(fs::exists(dir / "DATA.EDB.new"));
    }
}

TEST(ChapterStoreImport, NothingIsWrittenWhenTheRecordsWouldPassTheirLimit) {
    TempDir dir;
    const fs::path path = storeWithHoles(dir.path());
    const std::string mainBefore = readBytes(dir / "DATA.EDB"), dataBefore = readBytes(dir / "DATA.edt");
    ChapterStore store;
    ASSERT_TRUE(store.Open(path));
    const std::vector<Rec> before = walk(store);
    ASSERT_TRUE(goTo(store, 2));
    // One more chapter than kMaxRecords leaves room for, so the whole import is refused rather
    // than cut short.
    Chapters tooMany(fmt::kMaxRecords - before.size() + 1, {"n", "x"});
    EXPECT_FALSE(store.appendChapters(tooMany));
    EXPECT_EQ(store.RecordNumber(), 2);
    EXPECT_EQ(walk(store), before);
    EXPECT_TRUE(readBytes(dir / "DATA.EDB") == mainBefore) << "a refused import wrote the main file";
    EXPECT_TRUE(readBytes(dir / "DATA.edt") == dataBefore) << "a refused import wrote the companion";
    // An empty import is no change at all.
    ASSERT_TRUE(goTo(store, 2));
    // An empty span succeeds without moving the cursor or writing.
    EXPECT_TRUE(store.appendChapters({}));
    EXPECT_EQ(store.RecordNumber(), 2);
    EXPECT_TRUE(readBytes(dir / "DATA.EDB") == mainBefore);
}

namespace {

struct Change {
    core::store_testing::IoKind kind;
    std::uint64_t offset;
    std::size_t size;
};
std::vector<Change> gChanges;
int gFailAt = -1;
bool gFailTorn = false;
// Logs every I/O call in order. The call numbered gFailAt either writes half its size (torn) or
// nothing (refused).
std::size_t logChanges(core::store_testing::IoKind kind, std::uint64_t offset, std::size_t size) {
    const int call = static_cast<int>(gChanges.size());
    gChanges.push_back({kind, offset, size});
    if (call != gFailAt) return size;
    return gFailTorn ? size / 2 : 0;
}

}  // namespace

TEST(ChapterStoreImport, AFailedWriteLeavesTheOldBookAndItsSpaceIsTakenByTheNextTry) {
    using core::store_testing::IoKind;
    const Chapters chapters = importedChapters();
    // The pair as a successful import leaves it, and the changes that import makes.
    TempDir base;
    // Both the successful run and every failing run start from these bytes.
    const fs::path basePath = storeWithHoles(base.path());
    const std::string mainBefore = readBytes(base / "DATA.EDB"), dataBefore = readBytes(base / "DATA.edt");
    std::string mainAfter, dataAfter;
    std::vector<Change> changes;
    {
        TempDir dir;
        writeBytes(dir / "DATA.EDB", mainBefore);
        writeBytes(dir / "DATA.edt", dataBefore);
        ChapterStore store;
        ASSERT_TRUE(store.Open(dir / "data.edb"));
        gChanges.clear();
        gFailAt = -1;
        core::store_testing::setIoHook(logChanges);
        ASSERT_TRUE(store.appendChapters(chapters));
        core::store_testing::setIoHook(nullptr);
        changes = gChanges;
        mainAfter = readBytes(dir / "DATA.EDB");
        dataAfter = readBytes(dir / "DATA.edt");
    }
    // Returns the index of the first matching call, or with last set the final one; -1 if none
    // matches.
    auto find = [&](auto pred, bool last = false) {
        int found = -1;
        for (int i = 0; i < static_cast<int>(changes.size()); ++i)
            if (pred(changes[i]) && (found < 0 || last)) found = i;
        return found;
    };
    // A write at or past kBlockSize lands beyond block 0 of a file.
    const auto valueWrite = [](const Change& c) { return c.kind == IoKind::Write && c.offset >= fmt::kBlockSize; };
    struct Case {
        const char* label;
        int call;
    };
    // Chooses which call to fail, from the successful import's log: first and last value write,
    // first sync, write at offset 0, last sync and the one replace.
    const Case cases[] = {
        {"the first value", find(valueWrite)},
        {"the last value", find(valueWrite, true)},
        {"syncing the companion", find([](const Change& c) { return c.kind == IoKind::Sync; })},
        {"the new main file", find([](const Change& c) { return c.kind == IoKind::Write && c.offset == 0; })},
        {"syncing the new main file", find([](const Change& c) { return c.kind == IoKind::Sync; }, true)},
        {"putting it in place", find([](const Change& c) { return c.kind == IoKind::Replace; })},
    };
    const std::vector<Rec> before = [&] {
        ChapterStore store;
        EXPECT_TRUE(store.Open(basePath));
        return walk(store);
    }();
    for (const Case& c : cases)
        for (bool torn : {false, true})
            for (bool reopen : {false, true}) {
                SCOPED_TRACE(std::string(c.label) + (torn ? ", torn" : ", refused") + (reopen ? ", reopened" : ""));
                ASSERT_GE(c.call, 0);
                TempDir dir;
                writeBytes(dir / "DATA.EDB", mainBefore);
                writeBytes(dir / "DATA.edt", dataBefore);
                const fs::path path = dir / "data.edb";
                {
                    ChapterStore store;
                    ASSERT_TRUE(store.Open(path));
                    ASSERT_TRUE(goTo(store, 2));
                    gChanges.clear();
                    gFailAt = c.call;
                    gFailTorn = torn;
                    core::store_testing::setIoHook(logChanges);
                    const bool appended = store.appendChapters(chapters);
                    core::store_testing::setIoHook(nullptr);
                    EXPECT_FALSE(appended);
                    EXPECT_EQ(store.RecordNumber(), 2);
                    EXPECT_EQ(walk(store), before);
                    EXPECT_EQ(store.checkIntegrity(), "");
                    EXPECT_FALSE(fs::exists(dir / "DATA.EDB.new"));
                    // Without a reopen, the same store retries at once.
                    if (!reopen) ASSERT_TRUE(store.appendChapters(chapters));
                }
                if (reopen) {
                    ChapterStore store;
                    ASSERT_TRUE(store.Open(path));
                    EXPECT_EQ(walk(store), before);
                    EXPECT_EQ(store.checkIntegrity(), "");
                    ASSERT_TRUE(store.appendChapters(chapters));
                }
                // Every block the failed try took is free again, in memory and by a reopen, so the
                // next try lays the values out exactly where an import that never failed does.
                EXPECT_TRUE(readBytes(dir / "DATA.edt") == dataAfter) << "the companion differs from one never failed";
                EXPECT_TRUE(readBytes(dir / "DATA.EDB") == mainAfter) << "the main file differs from one never failed";
                ChapterStore store;
                ASSERT_TRUE(store.Open(path));
                EXPECT_EQ(walk(store), joined(before, importedRecords()));
                EXPECT_EQ(store.checkIntegrity(), "");
            }
}

TEST(ChapterStoreImport, ThousandsOfChaptersCostTwoSyncsAndOneWriteEach) {
    TempDir dir;
    const fs::path path = buildStore(dir.path(), {{"A", "alpha", false}});
    constexpr int kChapters = 5000;
    Chapters chapters;
    chapters.reserve(kChapters);
    // 3,000 two-byte characters a chapter, some 30 MB in all.
    for (int i = 0; i < kChapters; ++i) chapters.emplace_back(chapterName(i, 0), chapterText(i, 0, 6000));
    {
        ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        gChanges.clear();
        gFailAt = -1;
        core::store_testing::setIoHook(logChanges);
        ASSERT_TRUE(store.appendChapters(chapters));
        core::store_testing::setIoHook(nullptr);
        EXPECT_EQ(store.RecordNumber(), kChapters + 1);
    }
    int syncs = 0, replaces = 0, writes = 0;
    for (const Change& c : gChanges) {
        syncs += c.kind == core::store_testing::IoKind::Sync;
        replaces += c.kind == core::store_testing::IoKind::Replace;
        writes += c.kind == core::store_testing::IoKind::Write;
    }
    EXPECT_EQ(syncs, 2) << "the companion, then the new main file";
    EXPECT_EQ(replaces, 1);
    // At most 5002 writes: one per value, plus the block count and the new main file.
    EXPECT_LE(writes, kChapters + 2) << "one per value, the block count and the main file";
    ChapterStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(store.checkIntegrity(), "");
    for (int n : {1, 2, 2500, kChapters + 1}) {
        ASSERT_TRUE(goTo(store, n));
        // Record 1 is A, so record n ≥ 2 holds imported chapter n − 2; record 2500 holds chapter
        // 2498.
        const Rec want = n == 1 ? Rec{"A", "alpha", false} : Rec{chapterName(n - 2, 0), chapterText(n - 2, 0, 6000), false};
        EXPECT_EQ((Rec{store.ReadField(nameFieldName()), store.ReadField(contentFieldName()), store.IsDeleted()}), want);
    }
    store.Skip(1);
    EXPECT_TRUE(store.IsPastEnd());
}
