// Opening the pair: finding its files, checking what they hold and settling records torn by a crash.
#include <algorithm>
#include <cstring>
#include <exception>

#include "app/store/chapter_store.hpp"
#include "app/store/store_internal.hpp"

namespace core {

namespace fmt = store_format;
using store_internal::recordOffset;

namespace {

// AppendBlank writes its blank record past the last one, then raises the count; cut short, it leaves a
// prefix of that record after the counted ones, its header word perhaps still zeros where the file
// grew before the bytes landed. Those bytes are ours to ignore; nothing else past the records is.
bool isAppendLeftover(const unsigned char* extra, std::size_t size) {
    if (size > fmt::kRecordSize) return false;
    static const std::uint32_t blankWord = [] {
        const unsigned char noName[fmt::kNameSize] = {};
        return fmt::recordCheck(0, noName);
    }();
    unsigned char word[4];
    fmt::store32(word, blankWord);
    const std::size_t wordBytes = std::min<std::size_t>(size, 4);
    const auto zero = [](unsigned char b) { return b == 0; };
    if (std::memcmp(extra, word, wordBytes) != 0 && !std::all_of(extra, extra + wordBytes, zero)) return false;
    return std::all_of(extra + wordBytes, extra + size, zero);
}

OpenFailure failureOf(FileStatus status) {
    switch (status) {
    case FileStatus::Ok: return OpenFailure::None;
    case FileStatus::Missing: return OpenFailure::Missing;
    case FileStatus::Locked: return OpenFailure::Locked;
    case FileStatus::Io: return OpenFailure::Io;
    }
    return OpenFailure::Io;
}

}  // namespace

void ChapterStore::reset() {
    main_.close();
    data_.close();
    open_ = false;
    mainPath_.clear();
    dataPath_.clear();
    image_.clear();
    slots_.clear();
    tornNames_.clear();
    cursor_ = 0;
    blocks_ = BlockMap();
    noteBlocks_ = 0;
    movedRecords_.clear();
    cachedIndex_ = SIZE_MAX;
    cachedContent_.clear();
    lastReadDamaged_ = false;
}

bool ChapterStore::Open(const std::filesystem::path& mainFile) {
    reset();
    failure_ = OpenFailure::None;
    failedFile_.clear();
    try {
        if (openPair(mainFile)) {
            open_ = true;
            return true;
        }
    } catch (const std::exception&) {
        if (failure_ == OpenFailure::None) {
            failure_ = OpenFailure::Io;
            failedFile_ = mainPath_.empty() ? mainFile : mainPath_;
        }
    }
    reset();
    return false;
}

bool ChapterStore::openPair(const std::filesystem::path& mainFile) {
    auto fail = [&](OpenFailure why, const std::filesystem::path& file) {
        failure_ = why;
        failedFile_ = file;
        return false;
    };
    const std::filesystem::path folder = mainFile.has_parent_path() ? mainFile.parent_path() : ".";
    auto mainFound = findIgnoringCase(folder, mainFile.filename());
    if (!mainFound) return fail(OpenFailure::Missing, mainFile);
    mainPath_ = *mainFound;
    std::filesystem::path dataName = mainPath_.filename();
    dataName.replace_extension(".edt");
    auto dataFound = findIgnoringCase(folder, dataName);
    if (!dataFound) return fail(OpenFailure::Missing, folder / dataName);
    dataPath_ = *dataFound;

    if (OpenFailure why = failureOf(main_.openExisting(mainPath_)); why != OpenFailure::None)
        return fail(why, mainPath_);
    if (OpenFailure why = failureOf(data_.openExisting(dataPath_)); why != OpenFailure::None)
        return fail(why, dataPath_);
    if (OpenFailure why = loadMain(); why != OpenFailure::None) return fail(why, mainPath_);
    if (OpenFailure why = loadCompanion(); why != OpenFailure::None) return fail(why, dataPath_);

    slots_.resize((image_.size() - fmt::kRecordsOffset) / fmt::kRecordSize);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        recoverRecord(i);
        if (refOf(i) == 0) {
            slots_[i].known = true;
            slots_[i].hash = fmt::contentHash({});
        }
    }
    return true;
}

OpenFailure ChapterStore::loadMain() {
    auto size = main_.size();
    if (!size) return OpenFailure::Io;
    if (*size < fmt::kRecordsOffset) return OpenFailure::Damaged;
    // One read of the whole file; a large one is first measured against its record count, so a
    // hostile length costs no allocation.
    constexpr std::uint64_t kWholeRead = 1u << 20;
    if (*size > kWholeRead) {
        unsigned char head[fmt::kRecordsOffset];
        if (!main_.readAt(0, head, sizeof head)) return OpenFailure::Io;
        const std::uint32_t count = fmt::load32(head + fmt::kRecordCountOffset);
        if (count > fmt::kMaxRecords || *size > recordOffset(count) + fmt::kRecordSize) return OpenFailure::Damaged;
    }
    image_.resize(*size);
    if (!main_.readAt(0, image_.data(), *size)) return OpenFailure::Io;

    const unsigned char* p = image_.data();
    if (std::memcmp(p, fmt::kMainMagic, 4) != 0 || std::memcmp(p + 4, fmt::kVersion, 4) != 0)
        return OpenFailure::Damaged;
    if (fmt::load32(p + fmt::kRecordLengthOffset) != fmt::kRecordSize) return OpenFailure::Damaged;
    if (fmt::load32(p + fmt::kFieldCountOffset) != fmt::kFieldCount) return OpenFailure::Damaged;
    bool haveContent = false, haveName = false;
    for (std::size_t f = 0; f < fmt::kFieldCount; ++f) {
        const unsigned char* d = p + fmt::kFieldTableOffset + f * fmt::kFieldDescriptorSize;
        const char* text = reinterpret_cast<const char*>(d);
        std::string_view name(text, strnlen(text, fmt::kFieldNameSize));
        std::uint32_t type = fmt::load32(d + 20), offset = fmt::load32(d + 24), width = fmt::load32(d + 28);
        if (!haveContent && name == contentFieldName() && type == fmt::kTypeBytes && offset == fmt::kRefOffset &&
            width == 0)
            haveContent = true;
        else if (!haveName && name == nameFieldName() && type == fmt::kTypeText && offset == fmt::kNameOffset &&
                 width == fmt::kNameSize)
            haveName = true;
        else
            return OpenFailure::Damaged;
    }

    // Records missing, or bytes past them that no interrupted append of ours leaves: the file was cut or
    // written by someone else, and reading on would drop chapters without a word.
    const std::uint32_t count = fmt::load32(p + fmt::kRecordCountOffset);
    if (count > fmt::kMaxRecords || image_.size() < recordOffset(count)) return OpenFailure::Damaged;
    if (!isAppendLeftover(p + recordOffset(count), image_.size() - recordOffset(count))) return OpenFailure::Damaged;
    image_.resize(recordOffset(count));
    return OpenFailure::None;
}

OpenFailure ChapterStore::loadCompanion() {
    auto size = data_.size();
    if (!size) return OpenFailure::Io;
    if (*size < fmt::kBlockSize) return OpenFailure::Damaged;
    unsigned char head[fmt::kBlockSize];
    if (!data_.readAt(0, head, sizeof head)) return OpenFailure::Io;
    if (std::memcmp(head, fmt::kDataMagic, 4) != 0 || std::memcmp(head + 4, fmt::kVersion, 4) != 0)
        return OpenFailure::Damaged;
    // The file's real length counts, not the block count noted in its header: a crash may part them.
    const std::uint64_t blocks = *size / fmt::kBlockSize;
    if (blocks > fmt::kMaxDataBlocks) return OpenFailure::Damaged;
    blocks_ = BlockMap(blocks);
    noteBlocks_ = fmt::load32(head + fmt::kBlockCountOffset);
    return OpenFailure::None;
}

// Takes the record as it is in image_ and decides where its name comes from.
void ChapterStore::recoverRecord(std::size_t index) {
    Slot& slot = slots_[index];
    const std::uint32_t ref = refOf(index);
    const std::uint32_t word = fmt::load32(recordAt(index)) & ~fmt::kDeletedBit;
    std::size_t nameLength = 0;
    const std::uint32_t check = fmt::recordCheck(ref, recordAt(index) + fmt::kNameOffset, &nameLength);
    slot.nameLength = static_cast<std::uint16_t>(nameLength);
    if (slot.nameFromValue) tornNames_.erase(index);
    slot.nameFromValue = false;
    if (word == check || ref == 0) return;
    // Torn by a crash, or written by another program whose header words mean something else; only a
    // value of ours can tell. A record goes out in one call, header word, reference, name: torn past
    // the reference, its header word checks with the reference and the name copied into that value.
    // Anything else keeps the record's own name, which is then the old one or another program's.
    Value v = readValue(ref, false);
    if (!v.headerOk) return;
    std::string name = std::move(v.header.name);
    name.resize(strnlen(name.c_str(), name.size()));
    if (word != fmt::recordCheck(ref, name)) return;
    slot.nameFromValue = true;
    tornNames_[index] = std::move(name);
}

}  // namespace core
