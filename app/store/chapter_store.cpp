// The cursor, reading values, the companion file's blocks and changing records. Opening is in
// store_open.cpp; moving, compacting and the integrity check in store_compact.cpp.
#include "app/store/chapter_store.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <iterator>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "app/store/store_internal.hpp"
#include "runtime/text.hpp"

namespace core {

namespace fmt = store_format;
using fmt::Extent;
using store_internal::blockCount;
using store_internal::recordOffset;

const std::string& contentFieldName() {
    static const std::string name = rt::gbk(u8"内容");
    return name;
}
const std::string& nameFieldName() {
    static const std::string name = rt::gbk(u8"名称");
    return name;
}

namespace {

#ifdef PENLOOM_STORE_FUZZING
// The fuzzer cannot forge checksums; with them ignored it reaches the layout checks behind them.
constexpr bool kChecksCount = false;
#else
constexpr bool kChecksCount = true;
#endif

// What ReadField would give back for this value of 名称.
std::string normalName(std::string_view value) {
    std::string cut = rt::cutAtCharBoundary(value, fmt::kNameSize);
    if (auto nul = cut.find('\0'); nul != std::string::npos) cut.resize(nul);
    return cut;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cursor and reading

unsigned char* ChapterStore::recordAt(std::size_t index) { return image_.data() + recordOffset(index); }
const unsigned char* ChapterStore::recordAt(std::size_t index) const { return image_.data() + recordOffset(index); }

std::uint32_t ChapterStore::refOf(std::size_t index) const { return fmt::load32(recordAt(index) + fmt::kRefOffset); }

std::string ChapterStore::nameOf(std::size_t index) const { return std::string(nameView(index)); }

std::string_view ChapterStore::nameView(std::size_t index) const {
    if (!slots_[index].nameFromValue)
        return {reinterpret_cast<const char*>(recordAt(index) + fmt::kNameOffset), slots_[index].nameLength};
    auto torn = tornNames_.find(index);
    return torn == tornNames_.end() ? std::string_view() : std::string_view(torn->second);
}

int ChapterStore::fieldOf(std::string_view gbkFieldName) const {
    static const std::string_view content = contentFieldName(), name = nameFieldName();
    if (gbkFieldName == name) return 1;
    if (gbkFieldName == content) return 0;
    return -1;
}

void ChapterStore::GoFirst() { cursor_ = 0; }

bool ChapterStore::IsPastEnd() const { return !onRecord(); }

bool ChapterStore::IsDeleted() const { return onRecord() && (fmt::load32(recordAt(cursor_)) & fmt::kDeletedBit) != 0; }

int ChapterStore::RecordNumber() const { return onRecord() ? static_cast<int>(cursor_) + 1 : 0; }

void ChapterStore::Skip(int count) {
    long long to = static_cast<long long>(cursor_) + count;
    cursor_ = static_cast<std::size_t>(std::clamp<long long>(to, 0, static_cast<long long>(slots_.size())));
}

std::string ChapterStore::ReadField(std::string_view gbkFieldName) const {
    lastReadDamaged_ = false;
    if (!onRecord()) return {};
    try {
        switch (fieldOf(gbkFieldName)) {
        case 1: return nameOf(cursor_);
        case 0: {
            std::string content;
            if (loadContent(cursor_, content)) return content;
            lastReadDamaged_ = true;
            return {};
        }
        default: return {};
        }
    } catch (const std::exception&) {
        lastReadDamaged_ = true;
        return {};
    }
}

bool ChapterStore::readStream(const std::vector<Extent>& extents, std::uint64_t offset, char* out,
                              std::size_t size) const {
    std::uint64_t start = 0;
    for (const Extent& e : extents) {
        const std::uint64_t length = std::uint64_t{e.count} * fmt::kBlockSize;
        if (size == 0) break;
        if (offset < start + length) {
            std::uint64_t within = offset - start;
            std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, length - within));
            if (!readData(std::uint64_t{e.first} * fmt::kBlockSize + within, out, piece)) return false;
            out += piece;
            offset += piece;
            size -= piece;
        }
        start += length;
    }
    return size == 0;
}

bool ChapterStore::readData(std::uint64_t offset, void* out, std::size_t size) const {
    return data_.readAt(offset, out, size);
}

ChapterStore::Value ChapterStore::readValue(std::uint32_t ref, bool wantContent, bool checkContent) const {
    Value v;
    if (ref == 0 || ref >= blocks_.size()) return v;
    unsigned char block[fmt::kBlockSize];
    if (!readData(std::uint64_t{ref} * fmt::kBlockSize, block, sizeof block)) {
        v.ioError = true;
        return v;
    }
    return parseValue(ref, block, wantContent, checkContent);
}

ChapterStore::Value ChapterStore::parseValue(std::uint32_t ref, const unsigned char* block, bool wantContent,
                                             bool checkContent) const {
    Value v;
    if (ref == 0 || ref >= blocks_.size()) return v;
    if (std::memcmp(block, fmt::kValueTag, 4) != 0) return v;
    const std::uint32_t headerSize = fmt::load32(block + 4);
    const std::uint64_t length = fmt::load64(block + 8);
    const std::uint16_t nameLength = fmt::load16(block + 24);
    const std::uint16_t extentCount = fmt::load16(block + 26);
    if (extentCount < 1 || extentCount > fmt::kMaxExtents || nameLength > fmt::kNameSize ||
        headerSize != fmt::valueHeaderSize(extentCount, nameLength) || length > fmt::kMaxContentLength)
        return v;

    std::vector<Extent> extents(extentCount);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < extentCount; ++i) {
        Extent& e = extents[i];
        e.first = fmt::load32(block + fmt::kValueFixedSize + 8 * i);
        e.count = fmt::load32(block + fmt::kValueFixedSize + 8 * i + 4);
        if (e.first == 0 || e.count == 0 || std::uint64_t{e.first} + e.count > blocks_.size()) return v;
        total += e.count;
    }
    if (extents[0].first != ref || total != fmt::blocksFor(headerSize + length)) return v;
    if (extentCount > 1) {
        std::vector<Extent> sorted = extents;
        std::sort(sorted.begin(), sorted.end(), [](const Extent& a, const Extent& b) { return a.first < b.first; });
        for (std::size_t i = 1; i < sorted.size(); ++i)
            if (std::uint64_t{sorted[i - 1].first} + sorted[i - 1].count > sorted[i].first) return v;
    }

    // The header is read where it lies unless it runs past the first block: building the block map
    // parses every value's header, and copies add up.
    const unsigned char* h = block;
    std::string longHeader;
    if (headerSize > fmt::kBlockSize) {
        longHeader.resize(headerSize);
        std::memcpy(longHeader.data(), block, fmt::kBlockSize);
        if (!readStream(extents, fmt::kBlockSize, longHeader.data() + fmt::kBlockSize, headerSize - fmt::kBlockSize)) {
            v.ioError = true;
            return v;
        }
        h = reinterpret_cast<const unsigned char*>(longHeader.data());
    }
    if (kChecksCount && fmt::load32(h + 32) != fmt::valueHeaderCheck(h, headerSize)) return v;

    v.header.contentLength = length;
    v.header.contentHash = fmt::load64(h + 16);
    v.header.flags = fmt::load32(h + 28);
    v.header.extents = std::move(extents);
    v.header.name.assign(reinterpret_cast<const char*>(h) + headerSize - nameLength, nameLength);
    v.headerOk = true;
    if (!wantContent) return v;
    v.content.resize(length);
    if (!readStream(v.header.extents, headerSize, v.content.data(), length)) {
        v.ioError = true;
        return v;
    }
    if (checkContent) v.contentOk = !kChecksCount || fmt::contentHash(v.content) == v.header.contentHash;
    return v;
}

bool ChapterStore::loadContent(std::size_t index, std::string& content) const {
    if (cachedIndex_ == index) {
        content = cachedContent_;
        return true;
    }
    const std::uint32_t ref = refOf(index);
    if (ref == 0) {
        content.clear();
        return true;
    }
    Value v = readValue(ref, true);
    Slot& slot = slots_[index];
    if (!v.headerOk || !v.contentOk) {
        if (!v.ioError) slot.damaged = true;
        return false;
    }
    slot.known = true;
    slot.damaged = false;
    slot.length = v.header.contentLength;
    slot.hash = v.header.contentHash;
    cachedIndex_ = index;
    cachedContent_ = v.content;
    content = std::move(v.content);
    return true;
}

bool ChapterStore::contentEquals(std::size_t index, std::string_view content, std::uint64_t hash) const {
    const Slot& slot = slots_[index];
    // A damaged value is rewritten even with the text it should have held.
    if (slot.damaged) return false;
    if (cachedIndex_ == index) return cachedContent_ == content;
    if (!slot.known) {
        std::string stored;
        return loadContent(index, stored) && stored == content;
    }
    return slot.length == content.size() && slot.hash == hash;
}

// ---------------------------------------------------------------------------------------------
// Blocks of the companion file

bool ChapterStore::ensureBlockMap() {
    if (blocks_.built()) return true;
    HeaderReading reading(referenceList());
    std::optional<std::jthread> helper = helpReading(reading);
    readHeaderPieces(reading);
    helper.reset();
    return !reading.failed && buildBlockMap(reading.foreign);
}

std::vector<std::pair<std::uint32_t, std::size_t>> ChapterStore::referenceList() const {
    std::vector<std::pair<std::uint32_t, std::size_t>> references(slots_.size());
    for (std::size_t i = 0; i < references.size(); ++i) references[i] = {refOf(i), i};
    return references;
}

ChapterStore::HeaderReading::HeaderReading(std::vector<std::pair<std::uint32_t, std::size_t>> list)
    : references(std::move(list)) {
    std::sort(references.begin(), references.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Copying the file through memory is most of the time here, so a large store is read in pieces by
    // two threads at once, the second joining when it is free.
    constexpr std::size_t kPiece = 512;
    pieceSize = references.size() < 2 * kPiece ? std::max<std::size_t>(references.size(), 1) : kPiece;
}

std::optional<std::jthread> ChapterStore::helpReading(HeaderReading& reading) {
    std::optional<std::jthread> helper;
    if (reading.references.size() <= reading.pieceSize) return helper;
    try {
        helper.emplace([this, &reading] { readHeaderPieces(reading); });
    } catch (const std::system_error&) {
        // Without a thread to be had, the caller reads every piece.
    }
    return helper;
}

void ChapterStore::readHeaderPieces(HeaderReading& reading) noexcept {
    const std::size_t size = reading.references.size();
    for (std::size_t first; (first = reading.next.fetch_add(reading.pieceSize)) < size;) {
        bool foreign = false;
        try {
            const std::span<const std::pair<std::uint32_t, std::size_t>> piece(
                reading.references.data() + first, std::min(reading.pieceSize, size - first));
            if (!readValueHeaders(piece, foreign)) reading.failed = true;
        } catch (const std::exception&) {
            reading.failed = true;
        }
        if (foreign) reading.foreign = true;
    }
}

bool ChapterStore::readValueHeaders(std::span<const std::pair<std::uint32_t, std::size_t>> references,
                                    bool& foreign) {
    // Value headers in file order, neighbours read together with what lies between them: copying 32 KiB
    // costs about what a read of its own does. One read per stretch of up to 256 KiB.
    constexpr std::uint64_t kWindowBlocks = 512, kGapBlocks = 64;
    Bytes window(kWindowBlocks * fmt::kBlockSize);
    std::uint64_t windowFirst = 0, windowBlocks = 0;
    for (std::size_t k = 0; k < references.size(); ++k) {
        const auto [ref, i] = references[k];
        Slot& slot = slots_[i];
        slot.extents.clear();
        slot.unreadable = false;
        if (ref == 0) continue;
        Value v;
        if (ref < blocks_.size()) {
            if (ref < windowFirst || ref >= windowFirst + windowBlocks) {
                std::uint64_t last = ref;
                for (std::size_t n = k + 1; n < references.size(); ++n) {
                    const std::uint64_t next = references[n].first;
                    if (next >= ref + kWindowBlocks || next > last + kGapBlocks) break;
                    last = next;
                }
                windowFirst = ref;
                windowBlocks = std::min<std::uint64_t>(last + 1, blocks_.size()) - ref;
                if (!data_.readAt(windowFirst * fmt::kBlockSize, window.data(), windowBlocks * fmt::kBlockSize))
                    return false;
            }
            v = parseValue(ref, window.data() + (ref - windowFirst) * fmt::kBlockSize, false);
        }
        // Handing out blocks of a value we merely failed to read would destroy it.
        if (v.ioError) return false;
        if (v.headerOk) {
            slot.extents = std::move(v.header.extents);
            slot.storedLength = v.header.contentLength;
        } else {
            slot.unreadable = true;
            foreign = true;
        }
    }
    return true;
}

bool ChapterStore::buildBlockMap(bool foreign) {
    blocks_.startBuilding();
    for (const Slot& slot : slots_) blocks_.claim(slot.extents);
    if (foreign) {
        // A value we cannot read may be another program's, and we know no more of it than where it
        // starts: no block that none of our values holds is handed out, zeroed or cut off, so new
        // values go past the end. A last block in part is made whole first, so none of it is written over.
        std::uint64_t whole = blocks_.size();
        if (std::optional<std::uint64_t> size = data_.size(); !size) {
            return false;
        } else if (*size % fmt::kBlockSize != 0) {
            whole = fmt::blocksFor(*size);
            if (whole > fmt::kMaxDataBlocks || !data_.truncate(whole * fmt::kBlockSize)) return false;
        }
        blocks_.reserveUnclaimed(whole);
    }
    blocks_.finishBuilding();
    return true;
}

bool ChapterStore::writeStream(const std::vector<Extent>& extents, std::string_view header, std::string_view content) {
    // Whole blocks, zero-padded: no earlier text survives in the slack of the last one.
    static const char zeros[fmt::kBlockSize] = {};
    const std::uint64_t total = blockCount(extents) * fmt::kBlockSize;
    const std::string_view stream[] = {header, content,
                                       std::string_view(zeros, total - header.size() - content.size())};
    bool written = true;
    std::uint64_t at = 0;
    for (const Extent& e : extents) {
        const std::uint64_t end = at + std::uint64_t{e.count} * fmt::kBlockSize;
        std::string_view pieces[3];
        std::size_t n = 0;
        std::uint64_t pieceStart = 0;
        for (std::string_view piece : stream) {
            const std::uint64_t from = std::max(at, pieceStart), to = std::min(end, pieceStart + piece.size());
            if (from < to) pieces[n++] = piece.substr(from - pieceStart, to - from);
            pieceStart += piece.size();
        }
        if (!data_.writeAt(std::uint64_t{e.first} * fmt::kBlockSize, std::span<const std::string_view>(pieces, n))) {
            written = false;
            break;
        }
        at = end;
    }
    return written;
}

bool ChapterStore::writeRecord(std::size_t index, std::uint32_t ref, std::string_view name) {
    unsigned char record[fmt::kRecordSize];
    std::memcpy(record, recordAt(index), sizeof record);
    store_internal::putRecord(record, ref, name);
    // One call, header word and reference first: a crash leaves either the old reference with the
    // old name, or the new reference, whose value holds the new name.
    if (!main_.writeAt(recordOffset(index), record, sizeof record)) return false;
    std::memcpy(recordAt(index), record, sizeof record);
    slots_[index].nameLength = static_cast<std::uint16_t>(std::min(name.size(), fmt::kNameSize));
    return true;
}

void ChapterStore::noteBlockCount() {
    if (noteBlocks_ == blocks_.size()) return;
    const auto blocks = static_cast<std::uint32_t>(blocks_.size());
    if (data_.writeAt(fmt::kBlockCountOffset, &blocks, sizeof blocks)) noteBlocks_ = blocks;
}

// ---------------------------------------------------------------------------------------------
// Changing records

bool ChapterStore::writeValue(std::size_t index, std::string_view name, std::string_view content,
                              std::uint64_t hash, std::uint32_t flags) {
    if (!ensureBlockMap()) return false;
    Slot& slot = slots_[index];
    std::vector<Extent> extents = blocks_.allocate(name.size(), content.size(), blockCount(slot.extents), slots_.size());
    if (extents.empty()) return false;
    fmt::ValueHeader header{content.size(), hash, flags, extents, std::string(name)};
    if (!writeStream(extents, fmt::encodeValueHeader(header), content)) {
        blocks_.release(extents);
        return false;
    }
    noteBlockCount();
    const std::uint32_t ref = extents[0].first;
    bool committed = writeRecord(index, ref, name);
    if (!committed) {
        // The record may or may not have reached the file: believe the file.
        unsigned char record[fmt::kRecordSize];
        if (!main_.readAt(recordOffset(index), record, sizeof record)) {
            cachedIndex_ = SIZE_MAX;
            return false;  // both values stay held until the next Open
        }
        std::memcpy(recordAt(index), record, sizeof record);
        recoverRecord(index);
        if (refOf(index) != ref) {
            blocks_.release(extents);
            return false;
        }
    }
    blocks_.release(slot.extents);
    slot.extents = std::move(extents);
    slot.storedLength = content.size();
    slot.unreadable = false;
    if (committed) {
        slot.nameFromValue = false;
        tornNames_.erase(index);
    }
    slot.known = true;
    slot.damaged = false;
    slot.length = content.size();
    slot.hash = hash;
    // Later saves of this record compare by length and hash: no copy of every saved text is kept.
    if (cachedIndex_ == index) cachedIndex_ = SIZE_MAX;
    keepWithinBound();
    return committed;
}

bool ChapterStore::ModifyCurrent(std::initializer_list<std::pair<std::string_view, std::string_view>> fieldValues) {
    if (!onRecord()) return false;
    try {
        const std::size_t index = cursor_;
        std::optional<std::string_view> content;
        std::optional<std::string> name;
        for (const auto& [field, value] : fieldValues) {
            switch (fieldOf(field)) {
            case 0: content = value; break;
            case 1: name = normalName(value); break;
            default: return false;
            }
        }
        const std::string currentName = nameOf(index);
        const std::string& newName = name ? *name : currentName;
        const bool sameName = newName == currentName;
        std::string carried;
        std::string_view newContent;
        std::uint64_t hash = 0;
        if (content) {
            hash = fmt::contentHash(*content);
            if (sameName && contentEquals(index, *content, hash)) return true;
            newContent = *content;
        } else {
            if (sameName) return true;
            // A damaged text is not carried over under a new name.
            if (!loadContent(index, carried)) return false;
            newContent = carried;
            hash = fmt::contentHash(newContent);
        }
        return writeValue(index, newName, newContent, hash, 0);
    } catch (const std::exception&) {
        return false;
    }
}

bool ChapterStore::AppendBlank() {
    if (!open_) return false;
    try {
        const std::size_t index = slots_.size();
        if (index >= fmt::kMaxRecords) return false;
        unsigned char record[fmt::kRecordSize] = {};
        fmt::store32(record, fmt::recordCheck(0, record + fmt::kNameOffset));
        // The record first, then the count that makes it part of the store.
        if (!main_.writeAt(recordOffset(index), record, sizeof record)) return false;
        const auto count = static_cast<std::uint32_t>(index + 1);
        if (!main_.writeAt(fmt::kRecordCountOffset, &count, sizeof count)) return false;
        image_.insert(image_.end(), record, record + sizeof record);
        fmt::store32(image_.data() + fmt::kRecordCountOffset, count);
        Slot slot;
        slot.known = true;
        slot.hash = fmt::contentHash({});
        slots_.push_back(std::move(slot));
        cursor_ = index;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Records appended one by one could be caught halfway through an import; the whole main file in one
// rename has no such middle, and the values it names are on the disk before it.
bool ChapterStore::appendChapters(std::span<const std::pair<std::string, std::string>> chapters) {
    if (!open_) return false;
    if (chapters.empty()) return true;
    const std::size_t first = slots_.size();
    if (chapters.size() > fmt::kMaxRecords - first) return false;
    std::vector<Slot> added;
    // Memory must not keep blocks no record names; the file's free tail goes back too.
    const auto giveBack = [&] {
        try {
            for (const Slot& slot : added) blocks_.release(slot.extents);
            if (open_) (void)cutFreeTail();
        } catch (const std::exception&) {
            // Left held until the next Open, which finds them free.
        }
    };
    try {
        for (const auto& chapter : chapters)
            if (chapter.second.size() > fmt::kMaxContentLength) return false;
        if (!ensureBlockMap()) return false;
        const std::size_t count = chapters.size();
        std::vector<std::string> names(count);
        added.resize(count);
        // Every place is chosen first: a companion that would pass its largest size costs no write.
        for (std::size_t k = 0; k < count; ++k) {
            names[k] = normalName(chapters[k].first);
            const std::string& content = chapters[k].second;
            Slot& slot = added[k];
            slot.nameLength = static_cast<std::uint16_t>(names[k].size());
            slot.known = true;
            slot.length = content.size();
            slot.hash = fmt::contentHash(content);
            // Nothing to keep: a blank record, as AppendBlank leaves one.
            if (names[k].empty() && content.empty()) continue;
            slot.extents = blocks_.allocate(names[k].size(), content.size(), 0, first + k + 1);
            if (slot.extents.empty()) {
                giveBack();
                return false;
            }
            slot.storedLength = content.size();
        }
        std::vector<unsigned char> records(count * fmt::kRecordSize, 0);
        for (std::size_t k = 0; k < count; ++k) {
            const Slot& slot = added[k];
            const std::uint32_t ref = slot.extents.empty() ? 0 : slot.extents[0].first;
            if (ref != 0) {
                const fmt::ValueHeader header{slot.length, slot.hash, 0, slot.extents, names[k]};
                if (!writeStream(slot.extents, fmt::encodeValueHeader(header), chapters[k].second)) {
                    giveBack();
                    return false;
                }
            }
            unsigned char* record = records.data() + k * fmt::kRecordSize;
            fmt::store32(record + fmt::kRefOffset, ref);
            std::memcpy(record + fmt::kNameOffset, names[k].data(), names[k].size());
            fmt::store32(record, fmt::recordCheck(ref, record + fmt::kNameOffset));
        }
        noteBlockCount();

        // Room made now, so nothing after the rename can fail and leave memory unlike the file; and before
        // the pieces below point into the image.
        image_.reserve(image_.size() + records.size());
        slots_.reserve(first + count);
        const auto total = static_cast<std::uint32_t>(first + count);
        const auto bytes = [](const void* p, std::size_t n) { return std::string_view(static_cast<const char*>(p), n); };
        const std::string_view pieces[] = {
            bytes(image_.data(), fmt::kRecordCountOffset), bytes(&total, sizeof total),
            bytes(image_.data() + fmt::kRecordCountOffset + sizeof total,
                  image_.size() - fmt::kRecordCountOffset - sizeof total),
            bytes(records.data(), records.size())};
        // Companion first: the new file must not reach the disk ahead of a value it names.
        if (!data_.sync() || !replaceMain([&](StoreFile& file) { return file.writeAt(0, pieces); })) {
            giveBack();
            return false;
        }
        image_.insert(image_.end(), records.begin(), records.end());
        fmt::store32(image_.data() + fmt::kRecordCountOffset, total);
        slots_.insert(slots_.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        cursor_ = slots_.size() - 1;
        return true;
    } catch (const std::exception&) {
        giveBack();
        return false;
    }
}

bool ChapterStore::DeleteCurrent() {
    if (!onRecord()) return false;
    std::uint32_t word = fmt::load32(recordAt(cursor_));
    if (word & fmt::kDeletedBit) return true;
    word |= fmt::kDeletedBit;
    // Four aligned bytes: the mark is there or it is not.
    if (!main_.writeAt(recordOffset(cursor_), &word, sizeof word)) return false;
    fmt::store32(recordAt(cursor_), word);
    return true;
}

bool ChapterStore::flush() {
    if (!open_) return false;
    // Companion first: a record on disk must never point at a value still in the cache.
    return data_.sync() && main_.sync();
}

// ---------------------------------------------------------------------------------------------

bool SeekLiveRecord(ChapterStore& store, int n) {
    store.GoFirst();
    int live = 0;
    int found = 0;
    while (!store.IsPastEnd()) {
        if (!store.IsDeleted()) ++live;
        // Compared at every record, live or not: n = 0 stops on a marked first record.
        if (live == n) {
            found = store.RecordNumber();
            break;
        }
        store.Skip(1);
    }
    return found != 0;
}

}  // namespace core
