// The chapter store's block map: cases worked out by hand, and the map against a plain count of
// holders per block on random operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/store/store_blocks.hpp"
#include "app/store/store_format.hpp"

using core::BlockMap;
using Extent = BlockMap::Extent;
using Extents = std::vector<Extent>;
namespace fmt = core::store_format;

namespace {

// Renders extents for failure messages: {{3,2},{6,4}} prints as "{ [3+2] [6+4] }".
std::string show(const Extents& extents) {
    std::string out = "{";
    for (const Extent& e : extents) out += " [" + std::to_string(e.first) + "+" + std::to_string(e.count) + "]";
    return out + " }";
}

// Content that makes a value without a name fill exactly this many blocks as one run.
std::uint64_t contentFilling(std::uint64_t blocks) { return blocks * fmt::kBlockSize - fmt::valueHeaderSize(1, 0); }

// Builds a map the way opening a file does: startBuilding, then one claim per record's value, then
// finishBuilding. A value listed twice is claimed twice.
BlockMap built(std::uint64_t fileBlocks, const std::vector<Extents>& values) {
    BlockMap map(fileBlocks);
    map.startBuilding();
    for (const Extents& v : values) map.claim(v);
    map.finishBuilding();
    return map;
}

// Every odd block from 1 held by a one-block value, up to `last`.
std::vector<Extents> oddBlocks(std::uint32_t last) {
    // oddBlocks(39) holds 1, 3, …, 39. In a 41-block file that leaves twenty one-block free runs
    // at the even blocks 2 to 40.
    std::vector<Extents> values;
    for (std::uint32_t b = 1; b <= last; b += 2) values.push_back({{b, 1}});
    return values;
}

}  // namespace

// Each case builds a map and runs one operation. It then checks the extents returned, the free
// runs, the file size and the used blocks. No case calls reserveUnclaimed, so reserved stays 0
// throughout.
TEST(BlockMap, WorkedCases) {
    struct Case {
        const char* label;
        std::uint64_t fileBlocks;
        std::vector<Extents> values;
        // Returns the extents handed out, or an empty list for an operation that hands none out or
        // is refused.
        std::function<Extents(BlockMap&)> op;
        Extents result;
        Extents freeAfter;
        std::uint64_t sizeAfter;
        std::uint64_t usedAfter;
    };
    // Seven used blocks (1–2, 5, 8–11). The run 12+8 is the free tail because it ends the file.
    const std::vector<Extents> threeValues = {{{1, 2}}, {{5, 1}}, {{8, 4}}};  // in a file of 20: free 3+2, 6+2, 12+8
    // Bound trace for the six-block file with 1–5 held: there is no free run. End 6 plus need 2 is
    // 8, within 1 + 2·7 + 1 = 16, so the value goes at 6 and the file grows to 8. In the
    // oddBlocks(39) file, replacing all 20 blocks makes the bound 1 + 2·3 = 7, which end 40
    // passes, so the value is spread. Each extra run entry enlarges its header, which pushes it
    // into a fourth block: 2, 4, 6, 8.
    const Case cases[] = {
        {"built: block 0 and the values are held, the rest is free", 10, {{{1, 2}}, {{5, 1}}},
         [](BlockMap&) { return Extents{}; }, {}, {{3, 2}, {6, 4}}, 10, 3},
        {"a value named by two records keeps its blocks after one release", 4, {{{1, 2}}, {{1, 2}}},
         [](BlockMap& m) { m.release({{1, 2}}); return Extents{}; }, {}, {{3, 1}}, 4, 2},
        {"the second release frees them, joined to the free run after", 4, {{{1, 2}}, {{1, 2}}},
         [](BlockMap& m) { m.release({{1, 2}}); m.release({{1, 2}}); return Extents{}; }, {}, {{1, 3}}, 4, 0},
        {"released blocks join the runs on both sides", 8, {{{1, 1}}, {{2, 2}}, {{4, 1}}},
         [](BlockMap& m) { m.release({{1, 1}}); m.release({{4, 1}}); m.release({{2, 2}}); return Extents{}; }, {},
         {{1, 7}}, 8, 0},
        {"a value released in the middle of a longer run frees only its own blocks", 8, {{{1, 6}}, {{3, 1}}},
         [](BlockMap& m) { m.release({{1, 6}}); return Extents{}; }, {}, {{1, 2}, {4, 4}}, 8, 1},
        {"a block claimed 255 times is held for good", 3, std::vector<Extents>(300, Extents{{1, 1}}),
         [](BlockMap& m) { for (int i = 0; i < 300; ++i) m.release({{1, 1}}); return Extents{}; }, {}, {{2, 1}}, 3, 1},
        {"allocate: the lowest free run that takes the value whole", 20, threeValues,
         [](BlockMap& m) { return m.allocate(0, contentFilling(2), 0, 3); }, {{3, 2}}, {{6, 2}, {12, 8}}, 20, 9},
        {"allocate: runs too small are passed over", 20, threeValues,
         [](BlockMap& m) { return m.allocate(0, contentFilling(3), 0, 3); }, {{12, 3}}, {{3, 2}, {6, 2}, {15, 5}}, 20, 10},
        {"allocate: the name counts in the value's size", 20, threeValues,
         [](BlockMap& m) { return m.allocate(1, contentFilling(2), 0, 3); }, {{12, 3}}, {{3, 2}, {6, 2}, {15, 5}}, 20, 10},
        {"allocate: at the end of a full file, which grows", 6, {{{1, 5}}},
         [](BlockMap& m) { return m.allocate(0, contentFilling(2), 0, 1); }, {{6, 2}}, {}, 8, 7},
        {"allocate: past the bound, spread over free runs in address order", 41, oddBlocks(39),
         [](BlockMap& m) { return m.allocate(0, contentFilling(3), 20, 0); }, {{2, 1}, {4, 1}, {6, 1}, {8, 1}},
         [] {
             // After the spread takes 2, 4, 6 and 8, the one-block runs 10 to 40 stay free, and
             // used becomes 20 + 4 = 24.
             Extents runs;
             for (std::uint32_t b = 10; b <= 40; b += 2) runs.push_back({b, 1});
             return runs;
         }(),
         41, 24},
        {"allocate: at most 31 free runs, then the end of the file for the rest", 82, oddBlocks(81),
         [](BlockMap& m) { return m.allocate(0, contentFilling(40), 41, 0); },
         [] {
             // The first 31 even blocks, 2 to 62, are taken. Once the header lists 32 runs, the
             // value still needs 10 more blocks. These go at 82, the old end, so the file grows to
             // 92.
             Extents plan;
             for (std::uint32_t b = 2; b <= 62; b += 2) plan.push_back({b, 1});
             plan.push_back({82, 10});
             return plan;
         }(),
         [] {
             // Even blocks 64 to 80 stay free. Used becomes the 41 odd blocks plus 41 new ones,
             // 82.
             Extents runs;
             for (std::uint32_t b = 64; b <= 80; b += 2) runs.push_back({b, 1});
             return runs;
         }(),
         92, 82},
        {"allocate: nothing when the file would pass its largest size", 2, {},
         [](BlockMap& m) { return m.allocate(0, fmt::kMaxDataBlocks * fmt::kBlockSize, 0, 0); }, {}, {{1, 1}}, 2, 0},
        {"allocateBelow: the lowest run that takes it and ends at the limit", 20, threeValues,
         [](BlockMap& m) { return m.allocateBelow(2, 5); }, {{3, 2}}, {{6, 2}, {12, 8}}, 20, 9},
        {"allocateBelow: nothing when the run would end past the limit", 20, threeValues,
         [](BlockMap& m) { return m.allocateBelow(2, 4); }, {}, {{3, 2}, {6, 2}, {12, 8}}, 20, 7},
        {"allocateBelow: a higher run when the lower ones are too small", 20, threeValues,
         [](BlockMap& m) { return m.allocateBelow(3, 15); }, {{12, 3}}, {{3, 2}, {6, 2}, {15, 5}}, 20, 10},
        {"take: inside a free run splits it", 20, threeValues, [](BlockMap& m) { return m.take(13, 2); }, {{13, 2}},
         {{3, 2}, {6, 2}, {12, 1}, {15, 5}}, 20, 9},
        {"take: past the end lengthens the file", 20, threeValues, [](BlockMap& m) { return m.take(20, 3); }, {{20, 3}},
         {{3, 2}, {6, 2}, {12, 8}}, 23, 10},
        {"take: across the end shortens the free tail", 20, threeValues, [](BlockMap& m) { return m.take(18, 4); },
         {{18, 4}}, {{3, 2}, {6, 2}, {12, 6}}, 22, 11},
        {"take: nothing past the largest file", 20, threeValues,
         [](BlockMap& m) { return m.take(fmt::kMaxDataBlocks - 1, 2); }, {}, {{3, 2}, {6, 2}, {12, 8}}, 20, 7},
        {"the free tail dropped", 20, threeValues, [](BlockMap& m) { m.dropFreeTail(); return Extents{}; }, {},
         {{3, 2}, {6, 2}}, 12, 7},
        {"no free tail to drop when the last block is held", 12, threeValues,
         [](BlockMap& m) { m.dropFreeTail(); return Extents{}; }, {}, {{3, 2}, {6, 2}}, 12, 7},
    };
    // Trace for take(18, 4) on the shared start: 18–19 come out of the free tail and 20–21 lie
    // past the end. The file therefore grows to 22 and the tail shrinks to 12+6. allocateBelow(2,
    // 4) finds nothing, since even the lowest run ends at 3 + 2 = 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BlockMap map = built(c.fileBlocks, c.values);
        // The operation runs on the built map in place, so the checks below see its effect.
        const Extents result = c.op(map);
        EXPECT_EQ(result, c.result) << show(result);
        EXPECT_EQ(map.freeRuns(), c.freeAfter) << show(map.freeRuns());
        EXPECT_EQ(map.size(), c.sizeAfter);
        EXPECT_EQ(map.usedBlocks(), c.usedAfter);
        EXPECT_EQ(map.reservedBlocks(), 0u);
    }
}

// freeTail is the first block of the free run reaching the end, or the file size when none does.
// It is 12 at first. After dropFreeTail cuts the file to 12 it is again 12. Releasing 8–11 then
// joins 3–7 with it into one run reaching the end, so it becomes 3.
TEST(BlockMap, TheFreeTailIsTheRunEndingTheFile) {
    BlockMap map = built(20, {{{1, 2}}, {{8, 4}}});
    EXPECT_EQ(map.freeTail(), 12u);
    map.dropFreeTail();
    EXPECT_EQ(map.freeTail(), 12u) << "the file ends on a held block now";
    EXPECT_EQ(map.size(), 12u);
    map.release({{8, 4}});
    EXPECT_EQ(map.freeTail(), 3u) << "joined with the run before";
}

// The file starts at 10 blocks with 2–3 claimed. reserveUnclaimed(12) grows it to 12 and reserves
// every unheld block past the header. No free run is then left for any placement inside the file.
TEST(BlockMap, AnUnreadableValueReservesEveryBlockNoneHoldsAndNewValuesGoPastTheEnd) {
    BlockMap map(10);
    map.startBuilding();
    map.claim({{2, 2}});
    map.reserveUnclaimed(12);  // the last block, in part, was made whole
    map.finishBuilding();
    EXPECT_EQ(map.size(), 12u);
    EXPECT_TRUE(map.freeRuns().empty());
    EXPECT_EQ(map.reservedBlocks(), 9u);  // 1 and 4 to 11
    EXPECT_EQ(map.usedBlocks(), 2u);
    // One, plus the 9 reserved, plus twice 2, plus 3 gives 17. This is the sum
    // LiteralMap::allocate compares the end against.
    EXPECT_EQ(map.bound(2, 3), 1u + 9 + 4 + 3);
    // One block is wanted. End 12 + 1 = 13 is within 1 + 9 + 2·3 + 1 = 17, so it goes at the end.
    EXPECT_EQ(map.allocate(0, contentFilling(1), 0, 1), (Extents{{12, 1}}));
    EXPECT_TRUE(map.allocateBelow(1, 100).empty());
    // Our own value's blocks are ours to free; the reserved ones stay.
    map.release({{2, 2}});
    EXPECT_EQ(map.freeRuns(), (Extents{{2, 2}}));
    EXPECT_EQ(map.reservedBlocks(), 9u);
}

// A second startBuilding discards the claims made since the first. Only block 5 counts, so 1–4 and
// 6–7 come out free.
TEST(BlockMap, BuildingAgainStartsFromTheFileAlone) {
    BlockMap map(8);
    map.startBuilding();
    map.claim({{1, 3}});
    // A read failed half way: the store starts over, and what was claimed before counts no more.
    map.startBuilding();
    map.claim({{5, 1}});
    map.finishBuilding();
    EXPECT_TRUE(map.built());
    EXPECT_EQ(map.freeRuns(), (Extents{{1, 4}, {6, 2}}));
    EXPECT_EQ(map.usedBlocks(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Against a literal model

namespace {

// Holders counted block by block, free runs found by looking at every block: no bookkeeping to go wrong.
struct LiteralMap {
    // One entry per block of the file; entry 0 is the header.
    struct Block {
        // Claims not yet released; used() counts the blocks that have any.
        int holders = 0;
        bool forGood = false;  // the header, a saturated block or a reserved one
    };
    // Its size is the file size in blocks. place and reserveUnclaimed grow it, and dropFreeTail
    // cuts it.
    std::vector<Block> blocks;
    // Counts only blocks marked by reserveUnclaimed, for comparison with reservedBlocks().
    // Saturated blocks are not included.
    std::uint64_t reserved = 0;

    // A file of zero blocks has no header entry to mark.
    explicit LiteralMap(std::uint64_t size) : blocks(size) {
        if (size > 0) blocks[0].forGood = true;
    }
    // Block 0 is never free. Neither is a held, saturated or reserved block.
    bool isFree(std::uint64_t b) const { return b >= 1 && blocks[b].holders == 0 && !blocks[b].forGood; }
    // Reserved blocks and the header have no holders, so they are not counted. A saturated block
    // keeps its 255 holders, so it is.
    std::uint64_t used() const {
        return static_cast<std::uint64_t>(std::count_if(blocks.begin(), blocks.end(), [](const Block& k) { return k.holders > 0; }));
    }
    // Extends the last run when a free block follows it directly. Free blocks 3, 4 and 6 give
    // {3,2},{6,1}.
    Extents runs() const {
        Extents out;
        for (std::uint64_t b = 0; b < blocks.size(); ++b) {
            if (!isFree(b)) continue;
            if (!out.empty() && std::uint64_t{out.back().first} + out.back().count == b) ++out.back().count;
            else out.push_back({static_cast<std::uint32_t>(b), 1});
        }
        return out;
    }
    // With runs {3,2},{12,8} in 20 blocks this gives 12. With {3,2},{6,2} in a 12-block file it
    // gives 12, the size.
    std::uint64_t tail() const {
        const Extents r = runs();
        return !r.empty() && std::uint64_t{r.back().first} + r.back().count == blocks.size() ? r.back().first : blocks.size();
    }
    // Claims on the header or a saturated block are dropped. The 255th holder marks a block held
    // for good.
    void claim(const Extents& extents) {
        for (const Extent& e : extents)
            for (std::uint64_t b = e.first; b < std::uint64_t{e.first} + e.count; ++b) {
                if (blocks[b].forGood) continue;
                // Once forGood, both claim and release skip the block, so 300 releases leave it
                // held.
                if (++blocks[b].holders == 255) blocks[b].forGood = true;
            }
    }
    // Releasing a block that has no holders changes nothing, so counts never go below zero.
    void release(const Extents& extents) {
        for (const Extent& e : extents)
            for (std::uint64_t b = e.first; b < std::uint64_t{e.first} + e.count; ++b)
                if (!blocks[b].forGood && blocks[b].holders > 0) --blocks[b].holders;
    }
    // Grows the file first, then marks every free block for good, including the added ones. A
    // smaller size shrinks nothing.
    void reserveUnclaimed(std::uint64_t size) {
        if (size > blocks.size()) blocks.resize(size);
        for (std::uint64_t b = 1; b < blocks.size(); ++b)
            if (isFree(b)) {
                blocks[b].forGood = true;
                ++reserved;
            }
    }
    // Where the value goes: every block of it free or past the end, which then holds it.
    Extents place(const Extents& plan) {
        // Fails the test for any block inside the file that is not free. Blocks past the end are
        // added below before claim indexes them.
        for (const Extent& e : plan)
            for (std::uint64_t b = e.first; b < std::uint64_t{e.first} + e.count; ++b)
                if (b < blocks.size()) EXPECT_TRUE(isFree(b)) << "block " << b << " handed out while held";
        for (const Extent& e : plan)
            if (std::uint64_t{e.first} + e.count > blocks.size()) blocks.resize(std::uint64_t{e.first} + e.count);
        claim(plan);
        return plan;
    }
    // Placement in three steps. First, the lowest free run that holds the value with a one-run
    // header. Second, the end of the file if that stays within the bound. Third, free runs in
    // address order, then the end for the rest.
    Extents allocate(std::size_t nameLength, std::uint64_t contentLength, std::uint64_t replaced, std::size_t records) {
        auto need = [&](std::size_t runCount) {
            // need(k) is the value's block count when its header lists k runs plus the name, so
            // each extra run can cost blocks.
            return fmt::blocksFor(fmt::valueHeaderSize(runCount, nameLength) + contentLength);
        };
        const Extents free = runs();
        const std::uint64_t end = tail();
        for (const Extent& r : free)
            if (r.count >= need(1)) return place({{r.first, static_cast<std::uint32_t>(need(1))}});
        // Counts used blocks after the replaced value goes and the new one arrives. min stops the
        // subtraction wrapping: used 7, replaced 10 and need 2 give 0 + 2 = 2.
        const std::uint64_t usedAfter = used() - std::min(used(), replaced) + need(1);
        if (end + need(1) <= 1 + reserved + 2 * usedAfter + records) {
            // Within the bound but past the largest file: the value is refused rather than spread.
            if (end + need(1) > fmt::kMaxDataBlocks) return {};
            return place({{static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(need(1))}});
        }
        Extents plan;
        std::uint64_t have = 0;
        for (const Extent& r : free) {
            // Stops at the free tail, since the end placement covers it. It also keeps one run
            // entry back for that end placement.
            if (r.first == end || plan.size() == fmt::kMaxExtents - 1) break;
            // The wanted size grows with the run count, so each run added is checked against the
            // need for that many runs.
            const std::uint64_t wanted = need(plan.size() + 1);
            if (have + r.count >= wanted) {
                // The last run gives only what is missing: with 3 blocks had and 4 wanted, it
                // takes 1.
                plan.push_back({r.first, static_cast<std::uint32_t>(wanted - have)});
                return place(plan);
            }
            plan.push_back(r);
            have += r.count;
        }
        // The end placement adds one more run, so the need is for plan.size() + 1 runs.
        const std::uint64_t rest = need(plan.size() + 1) - have;
        if (end + rest > fmt::kMaxDataBlocks) return {};
        plan.push_back({static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(rest)});
        return place(plan);
    }
    // Takes the lowest run whose first n blocks end at or before limit. If there is none, nothing
    // changes.
    Extents allocateBelow(std::uint64_t n, std::uint64_t limit) {
        for (const Extent& r : runs())
            if (r.count >= n && r.first + n <= limit) return place({{r.first, static_cast<std::uint32_t>(n)}});
        return {};
    }
    // With no free tail, tail() is the size and nothing changes.
    void dropFreeTail() { blocks.resize(tail()); }
};

}  // namespace

// Each of 300 rounds builds a fresh file of up to 120 blocks from random values. It then runs 60
// random operations on map and model alike and compares everything observable after each step.
TEST(BlockMap, MatchesALiteralMapOnRandomOperations) {
    std::mt19937 rng(77);
    // A number in [0, n), with 0 for n of 0 so no modulo by zero happens.
    auto pick = [&](std::uint64_t n) { return n == 0 ? 0 : rng() % n; };
    int allocations = 0, spread = 0, grown = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A file of 1 to 120 blocks.
        const std::uint64_t size = 1 + pick(120);
        BlockMap map(size);
        LiteralMap model(size);
        std::vector<Extents> values;
        // Values as a file may hold them: apart, in several runs, some named twice, one block by hundreds.
        map.startBuilding();
        // Walks from block 1, leaving a 0–3 block gap before each 1–6 block run. It stops at the
        // first run that would pass the end.
        for (std::uint64_t b = 1; b < size;) {
            const std::uint64_t skip = pick(4), length = 1 + pick(6);
            if (b + skip + length > size) break;
            Extents v{{static_cast<std::uint32_t>(b + skip), static_cast<std::uint32_t>(length)}};
            // About a quarter of runs join the previous value, up to three runs per value.
            if (rng() % 4 == 0 && !values.empty() && values.back().size() < 3) {
                values.back().push_back(v[0]);
            } else {
                values.push_back(v);
            }
            b += skip + length;
        }
        // n is fixed before the loop, so copies are never copied again. Each original has a
        // one-in-eight chance of a second claim.
        for (std::size_t i = 0, n = values.size(); i < n; ++i)
            if (rng() % 8 == 0) values.push_back(values[i]);
        // Every 25th round the first value gets 260 more claims, past the 255 that saturate its
        // blocks.
        if (round % 25 == 0 && !values.empty())
            for (int i = 0; i < 260; ++i) values.push_back(values.front());
        for (const Extents& v : values) {
            map.claim(v);
            model.claim(v);
        }
        // Runs before finishBuilding, with a size up to two blocks past the file.
        if (rng() % 6 == 0) {
            const std::uint64_t whole = size + pick(3);
            map.reserveUnclaimed(whole);
            model.reserveUnclaimed(whole);
        }
        map.finishBuilding();

        // values keeps one entry per claim, so releasing an entry stands for one record letting go
        // of its value.
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            Extents got, expected;
            const int roll = static_cast<int>(rng() % 100);
            // Split: 40% allocate, 25% release, 15% allocateBelow, 12% take, 8% dropFreeTail.
            if (roll < 40) {
                // A third of allocations carry a name of 0 to 512 bytes, which varies the header
                // size.
                const std::size_t nameLength = pick(3) == 0 ? pick(513) : 0;
                const std::uint64_t contentLength = pick(24 * fmt::kBlockSize);
                std::uint64_t replaced = 0;
                // old == values.size() means no value is replaced.
                std::size_t old = values.size();
                if (!values.empty() && rng() % 2) {
                    old = pick(values.size());
                    for (const Extent& e : values[old]) replaced += e.count;
                }
                // As if all the live data were replaced: the bound then leaves no room at the end, so the
                // value is spread over the free runs.
                if (rng() % 5 == 0) replaced = map.usedBlocks() + pick(4);
                // Records are added once to the bound, so they widen how far the end may grow.
                const std::size_t records = pick(20);
                const std::uint64_t before = map.size();
                got = map.allocate(nameLength, contentLength, replaced, records);
                expected = model.allocate(nameLength, contentLength, replaced, records);
                if (!got.empty()) {
                    ++allocations;
                    // Counts a spread when there is more than one run and a growth when the file
                    // got longer.
                    spread += got.size() > 1;
                    grown += map.size() > before;
                    values.push_back(got);
                    // As a save does: the old value goes once the record names the new one.
                    if (old < values.size() - 1) {
                        map.release(values[old]);
                        model.release(values[old]);
                        values.erase(values.begin() + static_cast<std::ptrdiff_t>(old));
                    }
                }
            } else if (roll < 65) {
                // Nothing changed, so the comparisons are skipped for this step.
                if (values.empty()) continue;
                const std::size_t i = pick(values.size());
                map.release(values[i]);
                model.release(values[i]);
                values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (roll < 80) {
                // The limit may lie past the file, so runs reaching the end are candidates too.
                const std::uint64_t blocks = 1 + pick(8), limit = pick(map.size() + 8);
                got = map.allocateBelow(blocks, limit);
                expected = model.allocateBelow(blocks, limit);
                if (!got.empty()) values.push_back(got);
            } else if (roll < 92) {
                // Blocks free or past the end, as Compact slides a value into them.
                const std::uint64_t first = 1 + pick(map.size()), blocks = 1 + pick(8);
                bool takeable = true;
                // Only blocks inside the model's file are checked; blocks past the end are always
                // takeable.
                for (std::uint64_t b = first; b < first + blocks && b < model.blocks.size(); ++b)
                    takeable = takeable && model.isFree(b);
                if (!takeable) continue;
                got = map.take(first, blocks);
                expected = model.place({{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(blocks)}});
                // The taken blocks become a value that a later step may release.
                values.push_back(got);
            } else {
                map.dropFreeTail();
                model.dropFreeTail();
            }
            // ASSERT ends the test at the first difference, so later steps don't pile up errors.
            ASSERT_EQ(got, expected) << show(got) << " against " << show(expected);
            ASSERT_EQ(map.freeRuns(), model.runs()) << show(map.freeRuns()) << " against " << show(model.runs());
            ASSERT_EQ(map.size(), model.blocks.size());
            ASSERT_EQ(map.usedBlocks(), model.used());
            ASSERT_EQ(map.reservedBlocks(), model.reserved);
            ASSERT_EQ(map.freeTail(), model.tail());
        }
    }
    // The random walk reached every way of placing a value.
    EXPECT_GT(allocations, 1000);
    // These floors show the seed reached both the spread and the growing paths often enough for
    // the comparison to cover them.
    EXPECT_GT(spread, 200);
    EXPECT_GT(grown, 500);
}
