/*
 * Keeps a saturating count of holders for each companion-file block and a sorted list of free runs
 * derived from those counts. While the map is built, claim fills the counts and finishBuilding
 * turns the zero counts into free runs. After that, allocate, allocateBelow and take carve runs
 * out of the free list and claim them, and release gives blocks back. usedBlocks_ and
 * reservedBlocks_ feed bound, which caps how far allocate may grow the file at its end.
 */
#include "app/store/store_blocks.hpp"

#include <algorithm>
#include <iterator>

#include "app/store/store_internal.hpp"

namespace core {

namespace fmt = store_format;
using store_internal::endOf;
using Extent = BlockMap::Extent;

namespace {
// These order runs by their first block, for the binary searches over free_, which is kept in
// address order.
bool before(const Extent& run, std::uint32_t block) { return run.first < block; }
bool after(std::uint32_t block, const Extent& run) { return block < run.first; }
}  // namespace

void BlockMap::startBuilding() {
    built_ = false;
    claims_.assign(size_, 0);
    // Block 0 starts saturated, so no claim, release or scan for free runs ever frees the header
    // block.
    if (!claims_.empty()) claims_[0] = 0xFF;
    usedBlocks_ = 0;
    reservedBlocks_ = 0;
    free_.clear();
}

void BlockMap::claim(const std::vector<Extent>& extents) {
    for (const Extent& e : extents)
        for (std::uint64_t b = e.first; b < std::uint64_t{e.first} + e.count; ++b) {
            // usedBlocks_ counts a block once, at its first holder.
            if (claims_[b] == 0) ++usedBlocks_;
            // Saturated blocks are never handed out again: a hostile file may let many values share one.
            if (claims_[b] != 0xFF) ++claims_[b];
        }
}

void BlockMap::reserveUnclaimed(std::uint64_t fileBlocks) {
    if (fileBlocks > size_) {
        size_ = fileBlocks;
        claims_.resize(fileBlocks, 0);
    }
    // A reserved block gets the saturated count, so release never frees it. It is counted apart
    // from used blocks.
    for (std::uint64_t b = 1; b < size_; ++b)
        if (claims_[b] == 0) {
            claims_[b] = 0xFF;
            ++reservedBlocks_;
        }
}

// Each stretch of zero counts from block 1 on becomes one run. Counts 0xFF,2,0,0,1,0 give runs
// {2,2} and {5,1}, in address order, none touching.
void BlockMap::finishBuilding() {
    for (std::uint64_t b = 1; b < size_;) {
        if (claims_[b] != 0) {
            ++b;
            continue;
        }
        std::uint64_t e = b;
        while (e < size_ && claims_[e] == 0) ++e;
        free_.push_back({static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e - b)});
        b = e;
    }
    built_ = true;
}

void BlockMap::addFree(std::uint32_t first, std::uint32_t count) {
    // it is the first run starting at or after first. The new run joins the run before when that
    // one ends at first, then also the run after when the joined run reaches it. Runs {5,3} and
    // {10,4} plus {8,2} become {5,9}.
    auto it = std::lower_bound(free_.begin(), free_.end(), first, before);
    if (it != free_.begin()) {
        auto prev = std::prev(it);
        if (prev->first + prev->count == first) {
            prev->count += count;
            if (it != free_.end() && prev->first + prev->count == it->first) {
                prev->count += it->count;
                free_.erase(it);
            }
            return;
        }
    }
    if (it != free_.end() && first + count == it->first) {
        it->first = first;
        it->count += count;
        return;
    }
    free_.insert(it, {first, count});
}

void BlockMap::release(const std::vector<Extent>& extents) {
    for (const Extent& e : extents) {
        std::uint32_t runStart = 0, runLength = 0;
        for (std::uint32_t b = e.first; b < e.first + e.count; ++b) {
            bool freed = false;
            // Only a count that drops to zero here frees its block; consecutive freed blocks go to
            // addFree as one run.
            if (claims_[b] != 0xFF && claims_[b] != 0) freed = --claims_[b] == 0;
            if (freed) {
                --usedBlocks_;
                if (runLength == 0) runStart = b;
                ++runLength;
            } else if (runLength != 0) {
                addFree(runStart, runLength);
                runLength = 0;
            }
        }
        if (runLength != 0) addFree(runStart, runLength);
    }
}

void BlockMap::removeFree(std::uint32_t first, std::uint32_t count) {
    // The blocks must lie inside one free run. The run before the first one starting past first is
    // the run that holds it. Removing {13,3} from {10,10} leaves {10,3} and {16,4}.
    auto it = std::upper_bound(free_.begin(), free_.end(), first, after);
    --it;  // the run holding first
    const std::uint32_t runFirst = it->first, runEnd = it->first + it->count;
    if (runFirst == first && runEnd == first + count) {
        free_.erase(it);
    } else if (runFirst == first) {
        *it = {first + count, runEnd - first - count};
    } else if (runEnd == first + count) {
        it->count = first - runFirst;
    } else {
        it->count = first - runFirst;
        free_.insert(std::next(it), {first + count, runEnd - first - count});
    }
}

std::vector<Extent> BlockMap::allocate(std::size_t nameLength, std::uint64_t contentLength, std::uint64_t replacedBlocks,
                                       std::size_t records) {
    auto need = [&](std::size_t extents) {
        return fmt::blocksFor(fmt::valueHeaderSize(extents, nameLength) + contentLength);
    };
    const std::uint64_t fileEnd = size_;
    const std::uint64_t tailFirst = freeTail();
    const bool hasFreeTail = tailFirst != fileEnd;
    std::vector<Extent> plan;
    // The lowest free run that holds it whole, so values sink to the front and the tail can be given back.
    for (const Extent& run : free_)
        if (run.count >= need(1)) {
            plan = {Extent{run.first, static_cast<std::uint32_t>(need(1))}};
            break;
        }
    // Else in one piece at the end, as long as the file stays within twice the live data.
    const std::uint64_t usedAfter = usedBlocks_ - std::min(usedBlocks_, replacedBlocks) + need(1);
    if (plan.empty() && tailFirst + need(1) <= bound(usedAfter, records)) {
        if (tailFirst + need(1) > fmt::kMaxDataBlocks) return {};
        plan = {Extent{static_cast<std::uint32_t>(tailFirst), static_cast<std::uint32_t>(need(1))}};
    }
    if (plan.empty()) {
        // Else spread over free runs in address order, and the end of the file for the rest.
        std::uint64_t have = 0;
        bool complete = false;
        // The tail run is left out, and at most kMaxExtents-1 interior runs are taken, so the tail
        // piece keeps the plan within kMaxExtents extents.
        const std::size_t interior = free_.size() - (hasFreeTail ? 1 : 0);
        for (std::size_t r = 0; r < interior && plan.size() + 1 < fmt::kMaxExtents; ++r) {
            const Extent run = free_[r];
            // The header grows with each extent, so what is needed is recomputed per run, and only
            // the last run used is cut short.
            const std::uint64_t target = need(plan.size() + 1);
            if (have + run.count >= target) {
                plan.push_back({run.first, static_cast<std::uint32_t>(target - have)});
                complete = true;
                break;
            }
            plan.push_back(run);
            have += run.count;
        }
        if (!complete) {
            const std::uint64_t rest = need(plan.size() + 1) - have;
            if (tailFirst + rest > fmt::kMaxDataBlocks) return {};
            plan.push_back({static_cast<std::uint32_t>(tailFirst), static_cast<std::uint32_t>(rest)});
        }
    }
    for (const Extent& e : plan) {
        // Blocks past the old end were never in free_, so only the part inside the file is removed
        // from it.
        const std::uint64_t inFile = std::min<std::uint64_t>(e.count, fileEnd > e.first ? fileEnd - e.first : 0);
        if (inFile > 0) removeFree(e.first, static_cast<std::uint32_t>(inFile));
    }
    size_ = std::max(fileEnd, endOf(plan));
    claims_.resize(size_, 0);
    claim(plan);
    return plan;
}

std::vector<Extent> BlockMap::allocateBelow(std::uint64_t blocks, std::uint64_t limit) {
    for (const Extent& run : free_) {
        // Runs are in address order, so once one would end past limit, no later run can qualify.
        if (std::uint64_t{run.first} + blocks > limit) break;
        if (run.count >= blocks) return take(run.first, blocks);
    }
    return {};
}

std::vector<Extent> BlockMap::take(std::uint64_t first, std::uint64_t blocks) {
    const std::uint64_t fileEnd = size_;
    const std::uint64_t inFile = std::min<std::uint64_t>(blocks, fileEnd > first ? fileEnd - first : 0);
    // This is checked before anything changes, so an empty result leaves the map as it was.
    if (first + blocks > fmt::kMaxDataBlocks) return {};
    if (inFile > 0) removeFree(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(inFile));
    std::vector<Extent> plan{Extent{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(blocks)}};
    size_ = std::max(fileEnd, first + blocks);
    claims_.resize(size_, 0);
    claim(plan);
    return plan;
}

std::uint64_t BlockMap::freeTail() const {
    if (!free_.empty() && std::uint64_t{free_.back().first} + free_.back().count == size_) return free_.back().first;
    return size_;
}

void BlockMap::dropFreeTail() {
    const std::uint64_t end = freeTail();
    if (end == size_) return;
    size_ = end;
    claims_.resize(end);
    free_.pop_back();
}

// The sum is the header block, the reserved blocks, twice the used blocks, and one block per
// record.
std::uint64_t BlockMap::bound(std::uint64_t usedBlocks, std::size_t records) const {
    return 1 + reservedBlocks_ + 2 * usedBlocks + records;
}

}  // namespace core
