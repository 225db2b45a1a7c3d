// Moving a chapter among the others, keeping the companion file within its bound, compacting, and the
// integrity check.
#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "app/store/chapter_store.hpp"
#include "app/store/store_internal.hpp"

namespace core {

namespace fmt = store_format;
using fmt::Extent;
using store_internal::endOf;
using store_internal::recordOffset;

namespace {

std::uint64_t lowestOf(const std::vector<Extent>& extents) {
    std::uint64_t low = UINT64_MAX;
    for (const Extent& e : extents) low = std::min<std::uint64_t>(low, e.first);
    return low;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The size bound

bool ChapterStore::cutFreeTail() {
    const std::uint64_t end = blocks_.freeTail();
    if (end == blocks_.size()) return false;
    if (!data_.truncate(end * fmt::kBlockSize)) return false;
    blocks_.dropFreeTail();
    noteBlockCount();
    return true;
}

// The companion file stays within twice the live data plus a block per record (and what is reserved):
// past that, the free tail is cut, and a value standing in the way is first moved down into free space.
void ChapterStore::keepWithinBound() {
    // A chapter bouncing between two places stays well inside the bound, so this rarely does anything.
    for (int moves = 0; blocks_.size() > blocks_.bound(blocks_.usedBlocks(), slots_.size());) {
        if (cutFreeTail()) continue;
        if (moves++ == 4) return;
        std::size_t top = SIZE_MAX;
        std::uint64_t topEnd = 0;
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (!slots_[i].unreadable && endOf(slots_[i].extents) > topEnd) {
                topEnd = endOf(slots_[i].extents);
                top = i;
            }
        if (top == SIZE_MAX) return;
        if (moveValue(top, [&](std::uint64_t blocks) { return blocks_.allocateBelow(blocks, topEnd - 1); }) != Move::Moved)
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Moving

// Two records rewritten in place could be caught between them both naming the same value, and the
// other chapter would be gone; the whole main file in one rename has no such middle.
bool ChapterStore::moveCurrent(int places) {
    if (!onRecord() || IsDeleted() || (places != 1 && places != -1)) return false;
    try {
        const std::size_t from = cursor_;
        std::size_t to = from;
        do {
            if (places < 0 ? to == 0 : to + 1 >= slots_.size()) return false;
            to = places < 0 ? to - 1 : to + 1;
        } while (fmt::load32(recordAt(to)) & fmt::kDeletedBit);

        // Both records go out whole, with their names as read: a torn name is settled here too.
        const std::string fromName = nameOf(from), toName = nameOf(to);
        const std::uint32_t fromRef = refOf(from), toRef = refOf(to);
        Bytes image = image_;
        auto put = [&](std::size_t index, std::uint32_t ref, const std::string& name) {
            unsigned char* record = image.data() + recordOffset(index);
            std::memset(record, 0, fmt::kRecordSize);
            fmt::store32(record + fmt::kRefOffset, ref);
            std::memcpy(record + fmt::kNameOffset, name.data(), std::min(name.size(), fmt::kNameSize));
            fmt::store32(record, fmt::recordCheck(ref, record + fmt::kNameOffset));
        };
        put(from, toRef, toName);
        put(to, fromRef, fromName);
        // Companion first: the new file must not reach the disk ahead of a value it names.
        if (!data_.sync() || !replaceMain(image)) return false;

        image_ = std::move(image);
        std::swap(slots_[from], slots_[to]);
        for (std::size_t index : {from, to}) {
            slots_[index].nameFromValue = false;
            slots_[index].nameLength = static_cast<std::uint16_t>(
                strnlen(reinterpret_cast<const char*>(recordAt(index) + fmt::kNameOffset), fmt::kNameSize));
            tornNames_.erase(index);
        }
        if (cachedIndex_ == from) cachedIndex_ = to;
        else if (cachedIndex_ == to) cachedIndex_ = from;
        cursor_ = to;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Compacting

bool ChapterStore::dropMarked() {
    std::vector<std::size_t> live;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (!(fmt::load32(recordAt(i)) & fmt::kDeletedBit)) live.push_back(i);
    if (live.size() == slots_.size()) return true;

    Bytes image(recordOffset(live.size()), 0);
    std::memcpy(image.data(), image_.data(), fmt::kRecordsOffset);
    fmt::store32(image.data() + fmt::kRecordCountOffset, static_cast<std::uint32_t>(live.size()));
    for (std::size_t k = 0; k < live.size(); ++k) {
        const std::string name = nameOf(live[k]);
        const std::uint32_t ref = refOf(live[k]);
        unsigned char* record = image.data() + recordOffset(k);
        fmt::store32(record + fmt::kRefOffset, ref);
        std::memcpy(record + fmt::kNameOffset, name.data(), name.size());
        fmt::store32(record, fmt::recordCheck(ref, record + fmt::kNameOffset));
    }

    // The marked records go all at once.
    if (!replaceMain(image)) return false;

    std::vector<Slot> slots;
    slots.reserve(live.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (k < live.size() && live[k] == i) {
            Slot slot = std::move(slots_[i]);
            slot.nameLength = static_cast<std::uint16_t>(
                strnlen(reinterpret_cast<const char*>(image.data() + recordOffset(k) + fmt::kNameOffset), fmt::kNameSize));
            slot.nameFromValue = false;
            slots.push_back(std::move(slot));
            ++k;
        } else {
            blocks_.release(slots_[i].extents);
        }
    }
    slots_ = std::move(slots);
    tornNames_.clear();
    image_ = std::move(image);
    cachedIndex_ = SIZE_MAX;
    return true;
}

bool ChapterStore::replaceMain(const Bytes& image) {
    std::filesystem::path tempPath = mainPath_;
    tempPath += ".new";
    StoreFile temp;
    // Synced before the rename, or a power cut could leave the new name on a file without its records.
    bool done = temp.createEmpty(tempPath) == FileStatus::Ok && temp.writeAt(0, image.data(), image.size()) &&
                temp.sync() && StoreFile::replace(main_, mainPath_, temp, tempPath);
    if (!done) {
        temp.close();
        std::error_code ec;
        std::filesystem::remove(tempPath, ec);
        if (!main_.isOpen()) open_ = false;
        return false;
    }
    return true;
}

ChapterStore::Move ChapterStore::moveValue(std::size_t index, const Placer& place) {
    Slot& slot = slots_[index];
    const std::string name = nameOf(index);
    // Placed before it is read: most values asked to move have nowhere to go.
    std::vector<Extent> extents = place(fmt::blocksFor(fmt::valueHeaderSize(1, name.size()) + slot.storedLength));
    if (extents.empty()) return Move::Stayed;
    Value v = readValue(refOf(index), true);
    if (!v.headerOk || v.header.contentLength != slot.storedLength) {
        blocks_.release(extents);
        return v.ioError ? Move::Failed : Move::Stayed;
    }
    // The stored hash travels with the bytes, so a damaged text stays visibly damaged.
    fmt::ValueHeader header{v.header.contentLength, v.header.contentHash, v.header.flags, extents, name};
    if (!writeStream(extents, fmt::encodeValueHeader(header), v.content)) {
        blocks_.release(extents);
        return Move::Failed;
    }
    noteBlockCount();
    const std::uint32_t ref = extents[0].first;
    if (!writeRecord(index, ref, name)) {
        unsigned char record[fmt::kRecordSize];
        if (main_.readAt(recordOffset(index), record, sizeof record)) {
            std::memcpy(recordAt(index), record, sizeof record);
            recoverRecord(index);
            if (refOf(index) == ref) {
                blocks_.release(slot.extents);
                slot.extents = std::move(extents);
            } else {
                blocks_.release(extents);
            }
        }
        return Move::Failed;
    }
    blocks_.release(slot.extents);
    slot.extents = std::move(extents);
    slot.nameFromValue = false;
    tornNames_.erase(index);
    return Move::Moved;
}

bool ChapterStore::zeroFreeBlocks() {
    static const std::string zeros(64 * fmt::kBlockSize, '\0');
    for (const Extent& run : blocks_.freeRuns()) {
        for (std::uint32_t done = 0; done < run.count;) {
            const std::uint32_t piece = std::min<std::uint32_t>(run.count - done, 64);
            if (!data_.writeAt(std::uint64_t{run.first + done} * fmt::kBlockSize, zeros.data(),
                               std::size_t{piece} * fmt::kBlockSize))
                return false;
            done += piece;
        }
    }
    return true;
}

bool ChapterStore::Compact() {
    if (!open_) return false;
    try {
        cursor_ = slots_.size();
        if (!ensureBlockMap() || !dropMarked()) return false;
        cursor_ = slots_.size();
        auto movable = [&] {
            std::vector<std::size_t> order;
            for (std::size_t i = 0; i < slots_.size(); ++i)
                if (!slots_[i].extents.empty() && !slots_[i].unreadable) order.push_back(i);
            return order;
        };
        // Every move below is an ordinary crash-safe rewrite of one record.
        // First the cheap part: values from the top of the file down into holes below them that take
        // them whole, which is all it takes when deleted chapters and later ones are of a size.
        std::vector<std::size_t> order = movable();
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return endOf(slots_[a].extents) > endOf(slots_[b].extents); });
        for (std::size_t index : order) {
            auto below = [&](std::uint64_t blocks) { return blocks_.allocateBelow(blocks, lowestOf(slots_[index].extents)); };
            if (moveValue(index, below) == Move::Failed) return false;
        }
        // Then slide what is left down in address order. A value too big for the gap before it goes to
        // the end of the file for a while; the gap then grows by its size, so few need that.
        order = movable();
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return lowestOf(slots_[a].extents) < lowestOf(slots_[b].extents);
        });
        std::vector<std::size_t> parked;
        for (std::size_t index : order) {
            if (blocks_.freeRuns().empty()) break;
            const std::uint64_t low = lowestOf(slots_[index].extents);
            const std::uint64_t gap = blocks_.freeRuns().front().first, gapLength = blocks_.freeRuns().front().count;
            if (gap >= low) continue;
            bool park = false;
            auto slide = [&](std::uint64_t blocks) -> std::vector<Extent> {
                if (gapLength >= blocks && gap + blocks <= low) return blocks_.take(gap, blocks);
                if (gap + gapLength != low) return {};
                park = true;
                const std::uint64_t tail = blocks_.freeTail();
                return blocks_.take(tail > low ? tail : blocks_.size(), blocks);
            };
            const Move move = moveValue(index, slide);
            if (move == Move::Failed) return false;
            if (move == Move::Moved && park) parked.push_back(index);
        }
        for (std::size_t index : parked) {
            auto below = [&](std::uint64_t blocks) { return blocks_.allocateBelow(blocks, lowestOf(slots_[index].extents)); };
            if (moveValue(index, below) == Move::Failed) return false;
        }
        (void)cutFreeTail();
        // What stays free between values may hold text of deleted chapters or of older saves.
        if (!zeroFreeBlocks()) return false;
        if (auto size = main_.size(); size && *size > image_.size() && !main_.truncate(image_.size())) return false;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Checking

std::string ChapterStore::checkIntegrity() {
    if (!open_) return "store not open";
    try {
        std::vector<std::uint8_t> owner(blocks_.size(), 0);
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            const std::string where = "record " + std::to_string(i + 1) + ": ";
            const std::uint32_t ref = refOf(i);
            if (ref == 0) continue;
            Value v = readValue(ref, true);
            if (!v.headerOk) return where + "value header unreadable";
            if (!v.contentOk) return where + "content checksum mismatch";
            if (v.header.name != nameOf(i)) return where + "name differs from the value's copy";
            for (const Extent& e : v.header.extents)
                for (std::uint64_t b = e.first; b < std::uint64_t{e.first} + e.count; ++b)
                    if (owner[b]++) return where + "block " + std::to_string(b) + " shared with another value";
        }
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace core
