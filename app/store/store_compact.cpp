// Moving a chapter among the others, keeping the companion file within its bound, compacting, and the
// integrity check.
#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "app/store/chapter_store.hpp"
#include "app/store/store_internal.hpp"

namespace core {

namespace fmt = store_format;
using fmt::Extent;
using store_internal::blockCount;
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
        if (!data_.sync() ||
            !replaceMain([&](StoreFile& file) { return file.writeAt(0, image.data(), image.size()); }))
            return false;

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
    if (live.size() == slots_.size()) return ensureBlockMap();

    // Record k of the new file: live record live[k], its name as read, no deletion mark.
    auto newRecord = [&](std::size_t k, unsigned char* record) {
        const std::string_view name = nameView(live[k]);
        const std::uint32_t ref = refOf(live[k]);
        std::memset(record, 0, fmt::kRecordSize);
        fmt::store32(record + fmt::kRefOffset, ref);
        std::memcpy(record + fmt::kNameOffset, name.data(), name.size());
        fmt::store32(record, fmt::recordCheck(ref, record + fmt::kNameOffset));
    };
    // The marked records go all at once. The new records are made in place, in the image, and the new
    // file written from there: a second image of the whole file would be fresh memory, slower to touch
    // than the file is to write. live[k] never lies before k, so each record is read before it is
    // written over. Should the new file not take the old one's place, the old records are read back.
    bool madeInPlace = false;
    const auto write = [&](StoreFile& file) {
        madeInPlace = true;
        for (std::size_t k = 0; k < live.size(); ++k) {
            unsigned char record[fmt::kRecordSize];
            newRecord(k, record);
            std::memcpy(recordAt(k), record, sizeof record);
        }
        fmt::store32(image_.data() + fmt::kRecordCountOffset, static_cast<std::uint32_t>(live.size()));
        return file.writeAt(0, image_.data(), recordOffset(live.size()));
    };
    // The marked records' values leave the block map, as they leave the file.
    const auto freeMarked = [&] {
        for (std::size_t i = 0, k = 0; i < slots_.size(); ++i) {
            if (k < live.size() && live[k] == i) ++k;
            else blocks_.release(slots_[i].extents);
        }
    };
    // The value headers, when they are not read already, are read while the new file goes to the disk
    // and into place, and by this thread too once it has. References are taken before the records
    // change in place.
    const bool mappedBefore = blocks_.built();
    std::optional<HeaderReading> reading;
    std::optional<std::jthread> helper;
    if (!mappedBefore) {
        reading.emplace(referenceList());
        helper = helpReading(*reading);
    }
    const std::size_t oldSize = image_.size();
    const bool replaced = replaceMain(write);
    if (reading) {
        readHeaderPieces(*reading);
        helper.reset();
    }
    if (!replaced) {
        // Memory must hold what the file holds, or nothing more may be written.
        if (madeInPlace && (!main_.isOpen() || !main_.readAt(0, image_.data(), oldSize))) open_ = false;
        return false;
    }

    // From here on the file has the new records, and memory must follow it whatever fails. A map not
    // built is built again from the records at the next change.
    bool mapped = false;
    try {
        if (mappedBefore || (!reading->failed && buildBlockMap(reading->foreign))) {
            freeMarked();
            mapped = true;
        }
    } catch (const std::exception&) {
        mapped = false;
    }
    if (!mapped) blocks_ = BlockMap(blocks_.size());
    image_.resize(recordOffset(live.size()));
    for (std::size_t k = 0; k < live.size(); ++k) {
        Slot& slot = slots_[live[k]];
        slot.nameLength = static_cast<std::uint16_t>(
            strnlen(reinterpret_cast<const char*>(recordAt(k) + fmt::kNameOffset), fmt::kNameSize));
        slot.nameFromValue = false;
        if (live[k] != k) slots_[k] = std::move(slot);
    }
    slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(live.size()), slots_.end());
    tornNames_.clear();
    cachedIndex_ = SIZE_MAX;
    return blocks_.built();
}

bool ChapterStore::replaceMain(const std::function<bool(StoreFile& file)>& write) {
    std::filesystem::path tempPath = mainPath_;
    tempPath += ".new";
    StoreFile temp;
    // Synced before the rename, or a power cut could leave the new name on a file without its records.
    // Anything thrown counts as a failure, so the caller can set its memory straight.
    bool done = false;
    try {
        done = temp.createEmpty(tempPath) == FileStatus::Ok && write(temp) && temp.sync() &&
               StoreFile::replace(main_, mainPath_, temp, tempPath);
    } catch (const std::exception&) {
        done = false;
    }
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
    Value v = readValue(refOf(index), true, false);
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

bool ChapterStore::moveIntoHoles(const std::vector<std::size_t>& order) {
    // Every place is chosen first: no move frees blocks before the records go out, so choosing as we
    // go would choose the same.
    struct Planned {
        std::size_t index;
        std::string name;
        std::vector<Extent> to;
    };
    std::vector<Planned> plan;
    for (std::size_t index : order) {
        const Slot& slot = slots_[index];
        std::string name = nameOf(index);
        std::vector<Extent> to = blocks_.allocateBelow(
            fmt::blocksFor(fmt::valueHeaderSize(1, name.size()) + slot.storedLength), lowestOf(slot.extents));
        if (!to.empty()) plan.push_back({index, std::move(name), std::move(to)});
    }

    // The values come from the top of the file, one below the other, so they are read a stretch at
    // a time, going down. No write below touches a value's blocks until the records go out, so what
    // was read of them stays true; holes in the stretch may be written and are never read from it.
    constexpr std::uint64_t kStretchBlocks = 512;
    Bytes stretch, single;
    std::uint64_t stretchFirst = 0, stretchEnd = 0;
    // The value's bytes, header first; empty when they could not be read.
    const auto load = [&](const Slot& slot) -> std::span<const unsigned char> {
        const std::uint64_t low = lowestOf(slot.extents), end = endOf(slot.extents);
        if (slot.extents.size() == 1 && end - low <= kStretchBlocks) {
            if (low < stretchFirst || end > stretchEnd) {
                stretchFirst = end > kStretchBlocks + 1 ? end - kStretchBlocks : 1;
                stretchEnd = end;
                stretch.resize((stretchEnd - stretchFirst) * fmt::kBlockSize);
                if (!data_.readAt(stretchFirst * fmt::kBlockSize, stretch.data(), stretch.size())) {
                    stretchEnd = stretchFirst;
                    return {};
                }
            }
            return {stretch.data() + (low - stretchFirst) * fmt::kBlockSize, (end - low) * fmt::kBlockSize};
        }
        single.resize(blockCount(slot.extents) * fmt::kBlockSize);
        std::size_t at = 0;
        for (const Extent& e : slot.extents) {
            const std::size_t size = std::size_t{e.count} * fmt::kBlockSize;
            if (!data_.readAt(std::uint64_t{e.first} * fmt::kBlockSize, single.data() + at, size)) return {};
            at += size;
        }
        return single;
    };

    bool moved = true;
    std::size_t k = 0;
    try {
        for (; k < plan.size(); ++k) {
            Planned& p = plan[k];
            const Slot& slot = slots_[p.index];
            const std::span<const unsigned char> bytes = load(slot);
            if (bytes.empty()) {
                moved = false;
                break;
            }
            const Value v = parseValue(refOf(p.index), bytes.data(), false, false);
            if (!v.headerOk || v.header.contentLength != slot.storedLength || v.header.extents != slot.extents) {
                blocks_.release(p.to);
                p.to.clear();
                continue;
            }
            const std::size_t headerSize = fmt::valueHeaderSize(v.header.extents.size(), v.header.name.size());
            const std::string_view content(reinterpret_cast<const char*>(bytes.data()) + headerSize,
                                           static_cast<std::size_t>(v.header.contentLength));
            // The stored hash travels with the bytes, so a damaged text stays visibly damaged.
            const fmt::ValueHeader header{v.header.contentLength, v.header.contentHash, v.header.flags, p.to, p.name};
            if (!writeStream(p.to, fmt::encodeValueHeader(header), content)) {
                moved = false;
                break;
            }
            noteBlockCount();
            const std::uint32_t ref = p.to[0].first;
            movedRecords_.push_back({p.index, ref, std::move(p.name), std::move(p.to)});
        }
    } catch (const std::exception&) {
        moved = false;
    }
    // What was placed and not written gives its place back.
    for (; k < plan.size(); ++k)
        if (!plan[k].to.empty()) blocks_.release(plan[k].to);
    return moved;
}

// A moved value keeps its old blocks until its record names the new ones, so a kill leaves every
// record naming a whole value. Records lying close together go out in one write, with the records
// between them rewritten as they are: one write instead of hundreds. A sector boundary never falls
// inside a header word or a reference, so a write torn anywhere leaves each record old, new, or torn
// as a record written alone can be, and Open settles it the same way (a moved value keeps its name).
bool ChapterStore::writeMovedRecords() {
    std::vector<MovedRecord> moved = std::move(movedRecords_);
    movedRecords_.clear();
    std::sort(moved.begin(), moved.end(), [](const MovedRecord& a, const MovedRecord& b) { return a.index < b.index; });
    constexpr std::size_t kCloseRecords = 64;
    bool written = true;
    for (std::size_t k = 0; k < moved.size();) {
        std::size_t end = k + 1;
        while (end < moved.size() && moved[end].index - moved[end - 1].index <= kCloseRecords) ++end;
        const std::span<const MovedRecord> group(moved.data() + k, end - k);
        k = end;
        if (!written) {
            // Never written: the old values stay.
            for (const MovedRecord& m : group) blocks_.release(m.to);
            continue;
        }
        const std::size_t first = group.front().index, last = group.back().index;
        Bytes records(recordAt(first), recordAt(last) + fmt::kRecordSize);
        for (const MovedRecord& m : group)
            store_internal::putRecord(records.data() + (m.index - first) * fmt::kRecordSize, m.ref, m.name);
        if (main_.writeAt(recordOffset(first), records.data(), records.size())) {
            std::memcpy(recordAt(first), records.data(), records.size());
            for (const MovedRecord& m : group) {
                Slot& slot = slots_[m.index];
                slot.nameLength = static_cast<std::uint16_t>(std::min(m.name.size(), fmt::kNameSize));
                blocks_.release(slot.extents);
                slot.extents = m.to;
                slot.nameFromValue = false;
                tornNames_.erase(m.index);
            }
            continue;
        }
        written = false;
        // The records may or may not have reached the file: believe the file. Unread, both values
        // of each stay held until the next Open.
        if (!main_.readAt(recordOffset(first), records.data(), records.size())) continue;
        std::memcpy(recordAt(first), records.data(), records.size());
        for (const MovedRecord& m : group) {
            recoverRecord(m.index);
            if (refOf(m.index) == m.ref) {
                blocks_.release(slots_[m.index].extents);
                slots_[m.index].extents = m.to;
            } else {
                blocks_.release(m.to);
            }
        }
    }
    return written;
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
        if (!dropMarked()) return false;
        cursor_ = slots_.size();
        auto movable = [&] {
            std::vector<std::size_t> order;
            for (std::size_t i = 0; i < slots_.size(); ++i)
                if (!slots_[i].extents.empty() && !slots_[i].unreadable) order.push_back(i);
            return order;
        };
        // Every move below is a crash-safe rewrite of a value and then its record.
        // First the cheap part: values from the top of the file down into holes below them that take
        // them whole, which is all it takes when deleted chapters and later ones are of a size. Their
        // records go out together at the end, each value keeping its old blocks till then; that costs
        // no room, as every value goes below where it stood.
        std::vector<std::pair<std::uint64_t, std::size_t>> byEnd;
        for (std::size_t index : movable()) byEnd.emplace_back(endOf(slots_[index].extents), index);
        std::sort(byEnd.begin(), byEnd.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::size_t> highestFirst;
        for (const auto& entry : byEnd) highestFirst.push_back(entry.second);
        const bool intoHoles = moveIntoHoles(highestFirst);
        if (!writeMovedRecords() || !intoHoles) return false;
        // Then slide what is left down in address order. A value too big for the gap before it goes to
        // the end of the file for a while; the gap then grows by its size, so few need that. With no
        // free run but the tail, no value lies above a gap.
        std::vector<std::pair<std::uint64_t, std::size_t>> byLowest;
        const bool gaps = !blocks_.freeRuns().empty() && blocks_.freeRuns().front().first != blocks_.freeTail();
        if (gaps)
            for (std::size_t index : movable()) byLowest.emplace_back(lowestOf(slots_[index].extents), index);
        std::sort(byLowest.begin(), byLowest.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::size_t> parked;
        for (const auto& entry : byLowest) {
            const std::size_t index = entry.second;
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
        // Values moved whose records were not written stay where they were.
        for (const MovedRecord& m : movedRecords_) blocks_.release(m.to);
        movedRecords_.clear();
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
