#pragma once
// The companion file's blocks: how many the file has and, once the map is built from the values the
// records name, how many values hold each block and which runs of blocks are free. The map touches no
// file: the store reads the value headers, feeds their runs in, and writes where the map says.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/store/store_format.hpp"

namespace core {

class BlockMap {
public:
    using Extent = store_format::Extent;

    // A file of this many blocks whose holders are not known yet.
    explicit BlockMap(std::uint64_t fileBlocks = 0) : size_(fileBlocks) {}

    // The file's length in blocks as the map has it: a value placed past the end lengthens it, and
    // dropping the free tail shortens it.
    [[nodiscard]] std::uint64_t size() const { return size_; }
    [[nodiscard]] bool built() const { return built_; }

    // Building: startBuilding, claim the runs of every value read, reserveUnclaimed when some value
    // could not be read, finishBuilding. Block 0, the file's header, is never free.
    void startBuilding();
    // One more holder for each block of the runs; a block with 255 holders keeps them for good.
    void claim(const std::vector<Extent>& extents);
    // Every block of a file this long (the map grows to it) that no value holds is reserved: never
    // handed out again, and no longer free.
    void reserveUnclaimed(std::uint64_t fileBlocks);
    void finishBuilding();

    // One holder fewer for each block; a block nobody holds any more is free again.
    void release(const std::vector<Extent>& extents);
    // Runs for a value with a name and content this long, claimed: the lowest free run that takes it
    // whole; else one run at the end while the file stays within its bound; else free runs in address
    // order and the end for the rest. replacedBlocks are held by the value this one replaces, records
    // is the number of records. Empty when the file would pass its largest size.
    [[nodiscard]] std::vector<Extent> allocate(std::size_t nameLength, std::uint64_t contentLength,
                                               std::uint64_t replacedBlocks, std::size_t records);
    // The lowest free run holding `blocks` that ends at or below limit, claimed; or nothing.
    [[nodiscard]] std::vector<Extent> allocateBelow(std::uint64_t blocks, std::uint64_t limit);
    // Blocks [first, first + blocks), free or past the end of the file, claimed as one extent.
    [[nodiscard]] std::vector<Extent> take(std::uint64_t first, std::uint64_t blocks);

    // The first block of the free run that ends the file; the file's end when its last block is held.
    [[nodiscard]] std::uint64_t freeTail() const;
    // The file was cut where its free tail began.
    void dropFreeTail();

    // Free runs in address order, none touching the next.
    [[nodiscard]] const std::vector<Extent>& freeRuns() const { return free_; }
    [[nodiscard]] std::uint64_t usedBlocks() const { return usedBlocks_; }
    // Blocks none of our values holds, kept untouched because some record's value is unreadable.
    [[nodiscard]] std::uint64_t reservedBlocks() const { return reservedBlocks_; }
    // The most blocks the file may keep with this many blocks in use and this many records.
    [[nodiscard]] std::uint64_t bound(std::uint64_t usedBlocks, std::size_t records) const;

private:
    void addFree(std::uint32_t first, std::uint32_t count);
    void removeFree(std::uint32_t first, std::uint32_t count);

    std::uint64_t size_ = 0;
    bool built_ = false;
    std::vector<std::uint8_t> claims_;  // holders per block, saturating
    std::vector<Extent> free_;
    std::uint64_t usedBlocks_ = 0;
    std::uint64_t reservedBlocks_ = 0;
};

}  // namespace core
