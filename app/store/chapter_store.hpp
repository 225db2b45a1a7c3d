#pragma once
// Names: the operations the system names (Open, GoFirst, IsPastEnd, IsDeleted, RecordNumber, Skip,
// ReadField, ModifyCurrent, AppendBlank, DeleteCurrent, Compact, SeekLiveRecord) are PascalCase, as the
// system spells them; everything of ours is camelCase.
//
// The chapter store: one record per chapter (name and text) in a pair of files, data.edb and data.edt,
// with a single cursor shared by the whole application. Layout of the files: store_format.hpp.
//
// What the store promises: a process killed at any instant leaves every record holding its old or its
// new value; a torn or damaged value is reported, never returned as text; a save of what is already
// stored touches no file; every change has reached the operating system when the call returns, and
// the disk once flush returns. A pair laid out the same way by another program keeps its names, and
// texts we cannot read are reported damaged and left where they are. A chapter moved among the others
// is in its old place or its new one, never in both or in neither.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/store/store_blocks.hpp"
#include "app/store/store_file.hpp"
#include "app/store/store_format.hpp"

namespace core {

enum class OpenFailure { None, Missing, Locked, Damaged, Io };

class ChapterStore {
public:
    ChapterStore() = default;
    ChapterStore(const ChapterStore&) = delete;
    ChapterStore& operator=(const ChapterStore&) = delete;

    // Opens the pair (the companion is the same name with ".edt"); names match ignoring letter case.
    // Writes nothing. A main file whose length does not fit its record count fails as Damaged, unless
    // all that is past the records is what an interrupted AppendBlank leaves. Every other operation is
    // safe, and does nothing, while the store is not open.
    [[nodiscard]] bool Open(const std::filesystem::path& mainFile);
    [[nodiscard]] OpenFailure openFailure() const { return failure_; }
    // The file of the pair that made Open fail.
    [[nodiscard]] std::filesystem::path failedFile() const { return failedFile_; }

    void GoFirst();
    [[nodiscard]] bool IsPastEnd() const;
    [[nodiscard]] bool IsDeleted() const;
    // From 1; 0 when the cursor is on no record.
    [[nodiscard]] int RecordNumber() const;
    void Skip(int count);

    // Field names are GBK. "名称" gives the name up to its first NUL; "内容" gives the stored bytes, or
    // nothing when the value is damaged (lastReadDamaged then says so).
    [[nodiscard]] std::string ReadField(std::string_view gbkFieldName) const;
    [[nodiscard]] bool lastReadDamaged() const { return lastReadDamaged_; }

    // (GBK field name, value bytes) pairs for the current record. A name is cut to 512 bytes at a
    // character boundary. With the cursor on no record nothing is written and the result is false.
    [[nodiscard]] bool ModifyCurrent(std::initializer_list<std::pair<std::string_view, std::string_view>> fieldValues);
    [[nodiscard]] bool AppendBlank();
    // Appends these (name, stored content bytes) chapters, all of them or none: a kill at any moment
    // leaves the old book or every one of them. Names are cut as ModifyCurrent cuts them. The values go
    // to the companion, which is synced, then the main file is replaced whole once. The cursor ends on
    // the last new record. False, with the store as it was, when a write failed or the records would
    // pass kMaxRecords (then nothing is written).
    [[nodiscard]] bool appendChapters(std::span<const std::pair<std::string, std::string>> chapters);
    [[nodiscard]] bool DeleteCurrent();
    // Exchanges the live record under the cursor with the nearest live record before it (places -1) or
    // after it (places 1); deleted records between them stay where they are. The cursor follows the
    // moved record. False, with nothing written, when there is no such neighbour or the cursor is on a
    // deleted record or none; false also when the write failed, the order then being the old one.
    [[nodiscard]] bool moveCurrent(int places);
    // Drops the records marked deleted, moves the values down into free space, zeroes what stays free
    // and gives the free tail back. The cursor is left past the end.
    [[nodiscard]] bool Compact();

    // Everything changed so far reaches the disk. Ordinary saves leave that to the system; the window
    // calls this where losing the last changes would hurt most (switching chapters, closing, session end).
    [[nodiscard]] bool flush();

    // Reads every value and checks that no two share a block; empty when all is well, otherwise what is wrong.
    [[nodiscard]] std::string checkIntegrity();

private:
    using Extent = store_format::Extent;

    // Leaves new bytes as they are: Open reads the main file straight over them.
    template <class T>
    struct UninitialisedAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = UninitialisedAllocator<U>;
        };
        UninitialisedAllocator() = default;
        template <class U>
        UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
        template <class U>
        void construct(U* p) noexcept {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    using Bytes = std::vector<unsigned char, UninitialisedAllocator<unsigned char>>;

    struct Slot {
        std::uint16_t nameLength = 0;  // of the name in the record, up to its first NUL
        // Set when the record's own name was torn by a crash: the value's copy (in tornNames_) counts.
        bool nameFromValue = false;
        // Length and hash of the stored content, once read or written.
        bool known = false;
        bool damaged = false;
        // The value header could not be read, so its blocks are unknown: every block no readable value
        // holds is then reserved.
        bool unreadable = false;
        std::uint64_t length = 0;
        std::uint64_t hash = 0;
        // Where the value lies and its content length by its header, once the block map is built;
        // empty with reference 0.
        std::uint64_t storedLength = 0;
        std::vector<Extent> extents;
    };

    struct Value {
        store_format::ValueHeader header;
        std::string content;
        bool headerOk = false;
        bool contentOk = false;
        bool ioError = false;  // a read failed, which says nothing about the value itself
    };

    void reset();
    [[nodiscard]] bool openPair(const std::filesystem::path& mainFile);
    [[nodiscard]] OpenFailure loadMain();
    [[nodiscard]] OpenFailure loadCompanion();

    [[nodiscard]] unsigned char* recordAt(std::size_t index);
    [[nodiscard]] const unsigned char* recordAt(std::size_t index) const;
    [[nodiscard]] std::uint32_t refOf(std::size_t index) const;
    [[nodiscard]] std::string nameOf(std::size_t index) const;
    // The same without a copy, valid until the record or its torn name changes.
    [[nodiscard]] std::string_view nameView(std::size_t index) const;
    [[nodiscard]] bool onRecord() const { return open_ && cursor_ < slots_.size(); }
    [[nodiscard]] int fieldOf(std::string_view gbkFieldName) const;

    // Reads the value at ref; wantContent false stops after the header and name, checkContent false
    // leaves contentOk unset (a moved value carries its stored hash along, right or wrong).
    [[nodiscard]] Value readValue(std::uint32_t ref, bool wantContent, bool checkContent = true) const;
    // The same from the value's first block, already read.
    [[nodiscard]] Value parseValue(std::uint32_t ref, const unsigned char* block, bool wantContent,
                                   bool checkContent = true) const;
    [[nodiscard]] bool readStream(const std::vector<Extent>& extents, std::uint64_t offset, char* out,
                                  std::size_t size) const;
    [[nodiscard]] bool readData(std::uint64_t offset, void* out, std::size_t size) const;
    [[nodiscard]] bool loadContent(std::size_t index, std::string& content) const;
    [[nodiscard]] bool contentEquals(std::size_t index, std::string_view content, std::uint64_t hash) const;

    // Built from the value headers at the first change, so opening and reading read none of them.
    [[nodiscard]] bool ensureBlockMap();
    // (reference, record) for every record.
    [[nodiscard]] std::vector<std::pair<std::uint32_t, std::size_t>> referenceList() const;
    // The value headers, read a piece at a time by whichever thread is free: the references in file
    // order, the next piece to take, and what was found.
    struct HeaderReading {
        explicit HeaderReading(std::vector<std::pair<std::uint32_t, std::size_t>> list);
        std::vector<std::pair<std::uint32_t, std::size_t>> references;
        std::size_t pieceSize = 1;
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::atomic<bool> foreign{false};  // some value cannot be read
    };
    // A second thread taking pieces, when there are pieces enough and a thread to be had.
    [[nodiscard]] std::optional<std::jthread> helpReading(HeaderReading& reading);
    // Takes pieces until none is left. Each record is in one piece only; changes no file.
    void readHeaderPieces(HeaderReading& reading) noexcept;
    // Where each value of these references (in file order) lies, by its header; foreign is set when
    // some value cannot be read.
    [[nodiscard]] bool readValueHeaders(std::span<const std::pair<std::uint32_t, std::size_t>> references,
                                        bool& foreign);
    [[nodiscard]] bool buildBlockMap(bool foreign);
    [[nodiscard]] bool writeStream(const std::vector<Extent>& extents, std::string_view header,
                                   std::string_view content);
    // Keeps the record's deletion mark.
    [[nodiscard]] bool writeRecord(std::size_t index, std::uint32_t ref, std::string_view name);
    void recoverRecord(std::size_t index);
    void noteBlockCount();
    [[nodiscard]] bool cutFreeTail();
    void keepWithinBound();
    [[nodiscard]] bool writeValue(std::size_t index, std::string_view name, std::string_view content,
                                  std::uint64_t hash, std::uint32_t flags);
    // Also builds the block map, reading the value headers while the new main file goes to the disk;
    // false when either fails.
    [[nodiscard]] bool dropMarked();
    // A whole new main file, written by `write`, beside the old one, then one rename: a kill leaves the
    // old file or this one.
    [[nodiscard]] bool replaceMain(const std::function<bool(StoreFile& file)>& write);
    enum class Move { Moved, Stayed, Failed };
    // Where a moved value goes, given its size in blocks as one extent; nothing to leave it.
    using Placer = std::function<std::vector<Extent>(std::uint64_t blocks)>;
    [[nodiscard]] Move moveValue(std::size_t index, const Placer& place);
    // Each of these values, in this order, into a hole below it that takes it whole, where there is
    // one; the records go out together afterwards (writeMovedRecords), each value's old blocks held
    // till then. False when a read or a write failed.
    [[nodiscard]] bool moveIntoHoles(const std::vector<std::size_t>& order);
    [[nodiscard]] bool writeMovedRecords();
    [[nodiscard]] bool zeroFreeBlocks();

    StoreFile main_;
    StoreFile data_;
    std::filesystem::path mainPath_;
    std::filesystem::path dataPath_;
    OpenFailure failure_ = OpenFailure::None;
    std::filesystem::path failedFile_;
    bool open_ = false;

    // The main file as written: header, field table and the records (write-through).
    Bytes image_;
    mutable std::vector<Slot> slots_;  // reading fills in what is known about a value
    std::map<std::size_t, std::string> tornNames_;
    std::size_t cursor_ = 0;

    // Companion file: its length in blocks and, once built, who holds each block.
    BlockMap blocks_;
    std::uint32_t noteBlocks_ = 0;  // last block count written into block 0

    // While compacting: values moved whose records are not written yet.
    struct MovedRecord {
        std::size_t index = 0;
        std::uint32_t ref = 0;
        std::string name;
        std::vector<Extent> to;
    };
    std::vector<MovedRecord> movedRecords_;

    // The text of the record last read, so saving a chapter just loaded costs one compare. After a
    // save the stored length and hash stand in for it (a 64-bit hash: a false match is out of reach).
    mutable std::size_t cachedIndex_ = SIZE_MAX;
    mutable std::string cachedContent_;
    mutable bool lastReadDamaged_ = false;
};

// Puts the cursor on the n-th live record and returns true; false when the store has none. What a
// missing record means is the caller's to say (the writing window: seekLiveRecordOrEnd).
[[nodiscard]] bool SeekLiveRecord(ChapterStore& store, int n);

// The two fields of a chapter record, spelt as the store spells them (GBK).
[[nodiscard]] const std::string& contentFieldName();  // "内容": the chapter's text
[[nodiscard]] const std::string& nameFieldName();     // "名称": the chapter's name

}  // namespace core
