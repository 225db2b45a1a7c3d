/*
 * Keeps a book's chapter history on disk as numbered, append-only files of checksummed records,
 * and in memory as an index rebuilt from them. `open` reads every file of ours into `entries_`
 * (one per version), `chapters_` (each chapter's version seqs) and `order_` (the book's chapter
 * ids in place order); every writer checks `open_` and does nothing before it. A version is stored
 * either as a whole deflated text or as a difference from the chapter's previous version, with
 * chains at most `kLongestChain` long; `textOf` walks such a chain back and replays it. Writers
 * build one record, append it in a single write and only then update the index, so `nextSeq_`,
 * `nextChapter_`, `writing_` and `fileBytes_` always match the disk. `thin` rewrites the kept
 * versions into one file and calls `open` again.
 */
#include "app/history/history_store.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <system_error>

#include "app/history/version_delta.hpp"
#include "runtime/files.hpp"

namespace core {

namespace fs = std::filesystem;

namespace {

// A file of ours begins with these 16 bytes; then records, each:
//   u32 tag, u32 length of the whole record, u32 CRC-32 of what follows it, u8 kind, 3 bytes 0,
//   u64 seq, then the kind's own part.
constexpr char kFileTag[16] = {'P', 'e', 'n', 'l', 'o', 'o', 'm', 'H', 'i', 's', 't', 'o', 'r', 'y', '0', '1'};
// Every record starts with these four bytes; after damage the reader looks for the next occurrence
// of them to pick up again.
constexpr char kRecordTag[4] = {'P', 'L', 'H', 'R'};
// 4 bytes tag + 4 length + 4 checksum + 1 kind + 3 zero + 8 seq = 24.
constexpr std::size_t kRecordHead = 24;
// The kind is byte 12 of a record; a record of any other kind passes its checks and is then
// skipped by its length.
enum Kind : std::uint8_t { kVersion = 1, kOrder = 2, kPurge = 3, kThinned = 4 };
// Version: u64 chapter, i64 time, u8 reason, u8 delta, u16 name length, u16 label length, u16 0,
//   u32 count, u32 place, u32 text length, u32 CRC-32 of the text, u64 base; name, label, data.
constexpr std::size_t kVersionFixed = 48;
// Order: u64 next chapter, i64 time, u32 chapters, u32 0; deflated (zigzag id step, name length, name)*.

// Beyond this many differences in a row, a whole text: reading an old version stays quick.
constexpr std::uint32_t kLongestChain = 32;
// Nothing this long is ours: a length beyond it is damage.
constexpr std::uint64_t kLongestRecord = 1ull << 31;

// Base of every history file name; `fileNumbered` adds the number and extension.
const char8_t kFileName[] = u8"章节历史";

// The value's bytes as they lie in memory; `load` reads them back the same way.
void put16(std::string& s, std::uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
void put32(std::string& s, std::uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void put64(std::string& s, std::uint64_t v) { s.append(reinterpret_cast<const char*>(&v), 8); }
template <class T>
T load(const char* p) {
    T v;
    // `memcpy` rather than a pointer cast, so a field may sit at any offset in the byte buffer.
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Seven bits per byte, lowest first, with the high bit set on every byte but the last: 300 is
// written as 0xAC 0x02.
void putVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}
// False when the input ends mid-number or no ending byte comes within ten bytes; `at` is left past
// the bytes consumed either way.
bool getVarint(std::string_view in, std::size_t& at, std::uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= in.size()) return false;
        const auto byte = static_cast<unsigned char>(in[at++]);
        v |= std::uint64_t{byte & 0x7Fu} << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// The length field counts the whole record, head included. The checksum covers everything from
// offset 12 (kind, padding, seq and body), so it is computed once those are in place and then
// written over the zero placeholder at offset 8.
std::string record(Kind kind, std::uint64_t seq, std::string_view body) {
    std::string r(kRecordTag, 4);
    put32(r, static_cast<std::uint32_t>(kRecordHead + body.size()));
    put32(r, 0);
    r.push_back(static_cast<char>(kind));
    r.append(3, '\0');
    put64(r, seq);
    r.append(body);
    const std::uint32_t crc = checksum(std::string_view(r).substr(12));
    std::memcpy(r.data() + 8, &crc, 4);
    return r;
}

// The history file of this number: 章节历史.dat, 章节历史-2.dat, …
fs::path fileNumbered(const fs::path& folder, int n) {
    std::u8string name = kFileName;
    // Number 1 has no suffix, so the first file is plain `章节历史.dat`.
    if (n > 1) name += u8"-" + std::u8string(reinterpret_cast<const char8_t*>(std::to_string(n).c_str()));
    name += u8".dat";
    return folder / fs::path(name);
}

// Whether the bytes are what was written. The fuzzer turns the check off to reach what lies behind it.
bool holds(std::uint32_t stored, std::string_view bytes) {
#ifdef PENLOOM_HISTORY_FUZZING
    (void)stored;
    (void)bytes;
    return true;
#else
    return stored == checksum(bytes);
#endif
}

// Days from 1970-01-01 to a proleptic Gregorian date, reckoning the year from March so a leap day
// falls last. For 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097
// + 135080 − 719468 gives 0.
std::int64_t daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

// The date and time are counted as given, with no time zone applied: 1970-01-02 00:00:00 gives
// 86400. Hours and minutes may be out of range and are simply added.
std::int64_t localSeconds(int year, int month, int day, int hour, int minute, int second) {
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// Only Left, Periodic and BeforeEditing are automatic versions; every other reason survives
// thinning whatever its age or the size limit, and `takeVersion` also uses this to decide when an
// unchanged text is still written.
bool alwaysKept(VersionReason reason) {
    return reason != VersionReason::Left && reason != VersionReason::Periodic && reason != VersionReason::BeforeEditing;
}

// A reason byte from a file that matches none of these gets an empty label.
std::string reasonText(VersionReason reason) {
    switch (reason) {
    case VersionReason::Left: return "离开本章";
    case VersionReason::Periodic: return "定时";
    case VersionReason::Manual: return "手动保存";
    case VersionReason::BeforeReplace: return "替换之前";
    case VersionReason::BeforeBookReplace: return "全书替换之前";
    case VersionReason::BeforeDelete: return "删除之前";
    case VersionReason::BeforeRestore: return "恢复之前";
    case VersionReason::BeforeBulk: return "批量修改之前";
    case VersionReason::BeforeEditing: return "改动之前";
    case VersionReason::Imported: return "导入";
    }
    return "";
}

// ---------------------------------------------------------------------------------------------
// Reading

void HistoryStore::noteTrouble(Trouble trouble, const fs::path& file) {
    // Only the first trouble of a reading is kept, with its file; later ones are ignored until
    // `open` resets the store.
    if (trouble_ != Trouble::None) return;
    trouble_ = trouble;
    troubleFile_ = file;
}

// Everything is reset first, `open_` included, so a failed or partial reading never mixes with the
// state before it.
void HistoryStore::open(const fs::path& where) {
    // A copy first: `where` may be our own folder_ (reading again after thinning), cleared just below.
    const fs::path folder = where;
    *this = HistoryStore();
    folder_ = folder;
    // Ours are read in number order; the first that is not ours ends the numbers we write to.
    int n = 1;
    for (;; ++n) {
        const fs::path file = fileNumbered(folder, n);
        std::error_code ec;
        if (!fs::exists(file, ec)) break;
        std::ifstream in(file, std::ios::binary);
        char head[16] = {};
        if (!in || !in.read(head, 16) || std::memcmp(head, kFileTag, 16) != 0) {
            noteTrouble(in ? Trouble::Foreign : Trouble::Unreadable, file);
            continue;
        }
        files_.push_back(file);
        readFile(file);
    }
    // New versions go to the last file of ours, or a new one after the last number when that is not ours.
    writing_ = !files_.empty() && files_.back() == fileNumbered(folder, n - 1) ? files_.back() : fileNumbered(folder, n);
    // Deleted: a chapter no longer in the book.
    const std::set<std::uint64_t> inBook(order_.begin(), order_.end());
    // A chapter with versions but no place in the last order record was deleted; its deletion is
    // dated by its newest version, for example a chapter last saved 3 days ago shows as deleted 3
    // days ago.
    for (auto& [id, chapter] : chapters_) {
        if (inBook.count(id) || chapter.versions.empty()) continue;
        chapter.deletedAt = entries_.at(chapter.versions.back()).info.time;
    }
    // Set only after all files are read and `writing_` is chosen, since every writer checks it.
    open_ = true;
}

namespace {

// A time from a file, within years 1970 to 9999, so ages reckoned from it cannot overflow.
std::int64_t plausibleTime(std::int64_t t) { return std::clamp<std::int64_t>(t, 0, 253402300799); }

}  // namespace

// The whole file is read into memory and scanned from just past its 16-byte tag; records are taken
// in file order, so a later order record replaces an earlier one.
void HistoryStore::readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        noteTrouble(Trouble::Unreadable, file);
        return;
    }
    fileBytes_ += bytes.size();
    std::size_t at = 16;
    bool lost = false;
    // A record needs at least its full 24-byte head to be looked at.
    while (at + kRecordHead <= bytes.size()) {
        const char* p = bytes.data() + at;
        const auto length = load<std::uint32_t>(p + 4);
        const bool tagged = std::memcmp(p, kRecordTag, 4) == 0;
        // A record is taken only when it is tagged, its length covers at least the head and fits
        // in the bytes left, and its checksum holds.
        if (tagged && length >= kRecordHead && length <= bytes.size() - at &&
            holds(load<std::uint32_t>(p + 8), std::string_view(p + 12, length - 12))) {
            const auto kind = static_cast<Kind>(static_cast<unsigned char>(p[12]));
            const auto seq = load<std::uint64_t>(p + 16);
            const std::string_view body(p + kRecordHead, length - kRecordHead);
            // Taken from records of every kind, so new seqs stay above anything in the files.
            nextSeq_ = std::max(nextSeq_, seq + 1);
            // A version whose seq was already read is passed over, so the first copy read stays in
            // the index.
            if (kind == kVersion && body.size() >= kVersionFixed && entries_.count(seq)) {
                // Read already: a thinning cut off by a kill before it removed the file it replaced.
            } else if (kind == kVersion && body.size() >= kVersionFixed) {
                Entry e;
                const char* b = body.data();
                e.info.seq = seq;
                e.info.chapter = load<std::uint64_t>(b);
                e.info.time = plausibleTime(load<std::int64_t>(b + 8));
                // The reason byte is taken as it stands; `reasonText` labels values it does not
                // know with an empty string.
                e.info.reason = static_cast<VersionReason>(static_cast<unsigned char>(b[16]));
                e.delta = b[17] != 0;
                const auto nameLength = load<std::uint16_t>(b + 18), labelLength = load<std::uint16_t>(b + 20);
                e.info.count = load<std::uint32_t>(b + 24);
                e.info.place = load<std::uint32_t>(b + 28);
                e.textLength = load<std::uint32_t>(b + 32);
                e.textCheck = load<std::uint32_t>(b + 36);
                e.base = load<std::uint64_t>(b + 40);
                // Name and label must lie inside the body; the text data is what follows them, and
                // `readRecord` finds it again from these same lengths.
                if (std::size_t{nameLength} + labelLength <= body.size() - kVersionFixed) {
                    e.info.name.assign(b + kVersionFixed, nameLength);
                    e.info.label.assign(b + kVersionFixed + nameLength, labelLength);
                    e.file = file;
                    e.offset = at;
                    const auto baseEntry = entries_.find(e.base);
                    // A difference can only be applied if its base was read before it, in this
                    // file or an earlier-numbered one.
                    if (e.delta && baseEntry == entries_.end()) {
                        lost = true;  // its base is gone: it cannot be read back
                    } else {
                        // The chain counts differences back to a whole text; `encode` stops making
                        // differences once it reaches `kLongestChain`.
                        e.chain = e.delta ? baseEntry->second.chain + 1 : 0;
                        nextChapter_ = std::max(nextChapter_, e.info.chapter + 1);
                        chapters_[e.info.chapter].versions.push_back(seq);
                        entries_[seq] = std::move(e);
                    }
                }
            } else if (kind == kOrder && body.size() >= 24) {
                const auto count = load<std::uint32_t>(body.data() + 16);
                // The inflated list is capped at count × 1044 bytes and never more than 1 GiB: 100
                // chapters allow 104,400 bytes, so a damaged count cannot ask for unbounded
                // memory.
                const auto list = inflateUpTo(body.substr(24), std::min<std::size_t>(std::size_t{count} * (20 + 1024), 1u << 30));
                std::vector<std::uint64_t> ids;
                std::vector<std::string> names;
                std::size_t i = 0;
                std::uint64_t id = 0;
                bool whole = list.has_value();
                for (std::uint32_t k = 0; whole && k < count; ++k) {
                    std::uint64_t step = 0, nameLength = 0;
                    // Each name length is checked against the bytes still left in the list before
                    // the name is copied.
                    whole = getVarint(*list, i, step) && getVarint(*list, i, nameLength) && nameLength <= list->size() - i;
                    if (!whole) break;
                    // Zigzag decoding of the id step: 4 gives +2, 3 gives −2. Ids are rebuilt by
                    // adding steps to a running total from 0.
                    id += static_cast<std::uint64_t>(static_cast<std::int64_t>(step >> 1) ^ -static_cast<std::int64_t>(step & 1));
                    ids.push_back(id);
                    names.emplace_back(*list, i, nameLength);
                    i += nameLength;
                }
                // Only a list read in full replaces the order; a broken one leaves the previous
                // order and marks the file Damaged.
                if (whole) {
                    order_ = std::move(ids);
                    orderNames_ = std::move(names);
                    orderTime_ = plausibleTime(load<std::int64_t>(body.data() + 8));
                    // `nextChapter_` rises past both the stored next id and every id listed, so a
                    // new chapter never reuses one.
                    nextChapter_ = std::max(nextChapter_, load<std::uint64_t>(body.data()));
                    for (std::uint64_t c : order_) nextChapter_ = std::max(nextChapter_, c + 1);
                } else {
                    lost = true;
                }
            } else if (kind == kPurge && body.size() >= 8) {
                // Only chapters already read are removed; the ids are read one by one while both
                // the count and the body's size allow.
                purged_ = true;  // the texts are still in the file until it is rewritten
                const auto count = load<std::uint32_t>(body.data());
                for (std::uint32_t k = 0; k < count && 8 + 8 * std::size_t{k} + 8 <= body.size(); ++k) {
                    const auto id = load<std::uint64_t>(body.data() + 8 + 8 * k);
                    if (auto c = chapters_.find(id); c != chapters_.end()) {
                        for (std::uint64_t s : c->second.versions) entries_.erase(s);
                        chapters_.erase(c);
                    }
                }
            } else if (kind == kThinned && body.size() >= 8) {
                // The latest thinning time over all files counts, so `thinningDue` waits a day
                // from it.
                lastThinned_ = std::max(lastThinned_, plausibleTime(load<std::int64_t>(body.data())));
            }
            // Known and unknown kinds alike are stepped over by the record's length.
            at += length;
            continue;
        }
        // Not a record of ours here: a record cut off by a kill ends the file; anything else is damage,
        // and the next whole record after it is looked for.
        if (tagged && length >= kRecordHead && length > bytes.size() - at && length <= kLongestRecord &&
            bytes.find(std::string_view(kRecordTag, 4), at + 1) == std::string::npos) {
            // A tagged record longer than what is left, of a believable size and with no tag after
            // it, is one whose write was cut off; reading of this file stops there.
            noteTrouble(Trouble::CutShort, file);
            return;
        }
        // Anything else is damage: the scan jumps to the next tag after this point, and a tag
        // found inside damaged bytes simply fails its checks and the search moves on again.
        lost = true;
        const std::size_t next = bytes.find(std::string_view(kRecordTag, 4), at + 1);
        if (next == std::string::npos) break;
        at = next;
    }
    // Fewer than 24 bytes left at the end cannot hold a record head, so the file counts as cut
    // short.
    if (at < bytes.size() && at + kRecordHead > bytes.size()) noteTrouble(Trouble::CutShort, file);
    if (lost) noteTrouble(Trouble::Damaged, file);
}

// A place past the end of the order gives 0.
std::uint64_t HistoryStore::chapterAt(std::size_t place) const { return place < order_.size() ? order_[place] : 0; }

// Newest first: the versions are stored in the order they were read or written and walked
// backwards.
std::vector<VersionInfo> HistoryStore::versionsOf(std::uint64_t chapter) const {
    std::vector<VersionInfo> out;
    if (auto c = chapters_.find(chapter); c != chapters_.end())
        for (auto s = c->second.versions.rbegin(); s != c->second.versions.rend(); ++s) out.push_back(entries_.at(*s).info);
    return out;
}

// The newest version is the last seq in the chapter's list, the one most recently read or written.
std::optional<VersionInfo> HistoryStore::newestOf(std::uint64_t chapter) const {
    auto c = chapters_.find(chapter);
    if (c == chapters_.end() || c->second.versions.empty()) return std::nullopt;
    return entries_.at(c->second.versions.back()).info;
}

// The record is read again from disk at its noted offset, tag, length and checksum checked once
// more, and only the bytes after the name and label are returned.
std::optional<std::string> HistoryStore::readRecord(const Entry& e) {
    std::ifstream in(e.file, std::ios::binary);
    char head[kRecordHead];
    if (!in.seekg(static_cast<std::streamoff>(e.offset)) || !in.read(head, kRecordHead)) return std::nullopt;
    const auto length = load<std::uint32_t>(head + 4);
    if (std::memcmp(head, kRecordTag, 4) != 0 || length < kRecordHead + kVersionFixed) return std::nullopt;
    std::string r(head, kRecordHead);
    r.resize(length);
    if (!in.read(r.data() + kRecordHead, length - kRecordHead)) return std::nullopt;
    if (!holds(load<std::uint32_t>(r.data() + 8), std::string_view(r).substr(12))) return std::nullopt;
    const std::size_t data = kRecordHead + kVersionFixed + e.info.name.size() + e.info.label.size();
    if (data > r.size()) return std::nullopt;
    return r.substr(data);
}

// The cache holds only the text of the version most recently taken, which is the usual base for
// the next one; seq 0 means no cache.
std::optional<std::string> HistoryStore::textOf(std::uint64_t seq) {
    if (seq == cachedSeq_ && cachedSeq_ != 0) return cachedText_;
    // Back to the whole text the differences start from, then forward through them.
    std::vector<const Entry*> chain;
    // Bases are followed back until a whole text is reached; a missing base, or a chain longer
    // than a sound file could make, gives no text, so damaged base links cannot loop forever.
    for (auto e = entries_.find(seq);; e = entries_.find(e->second.base)) {
        if (e == entries_.end() || chain.size() > kLongestChain + 1) return std::nullopt;
        chain.push_back(&e->second);
        if (!e->second.delta) break;
    }
    std::string text;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Entry& e = **it;
        const auto data = readRecord(e);
        if (!data) return std::nullopt;
        // Each step of the chain is checked against its stored text checksum, so one bad
        // difference fails the whole reading rather than giving wrong text.
        auto next = e.delta ? applyDelta(text, *data, e.textLength) : inflateText(*data, e.textLength);
        if (!next || !holds(e.textCheck, *next)) return std::nullopt;
        text = std::move(*next);
    }
    return text;
}

// Deleted chapters still within `kDeletedKeptSeconds`, shown with the name, place and count of
// their newest version, most recently saved first.
std::vector<DeletedChapter> HistoryStore::deleted(std::int64_t now) const {
    std::vector<DeletedChapter> out;
    for (const auto& [id, chapter] : chapters_) {
        if (!chapter.deletedAt || chapter.versions.empty() || now - chapter.deletedAt > kDeletedKeptSeconds) continue;
        const VersionInfo& last = entries_.at(chapter.versions.back()).info;
        out.push_back({id, last.name, chapter.deletedAt, last.place, last.count, last.seq});
    }
    std::sort(out.begin(), out.end(), [](const DeletedChapter& a, const DeletedChapter& b) { return a.seq > b.seq; });
    return out;
}

// ---------------------------------------------------------------------------------------------
// Writing

bool HistoryStore::append(std::string_view rec) {
    // A new or empty file gets the 16-byte file tag in the same write as its first record.
    std::error_code ec;
    const bool fresh = !fs::exists(writing_, ec) || fs::file_size(writing_, ec) == 0;
    std::ofstream out(writing_, std::ios::binary | std::ios::app);
    if (!out) return false;
    // One write, so a kill leaves the record whole or cut off at the end, where reading stops.
    std::string bytes;
    if (fresh) bytes.assign(kFileTag, 16);
    bytes.append(rec);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return false;
    // A file just started is noted among ours, so thinning and the next `open` treat it like the
    // others.
    if (fresh && std::find(files_.begin(), files_.end(), writing_) == files_.end()) files_.push_back(writing_);
    // The running size of our files is what `thinningDue` compares with its limit.
    fileBytes_ += bytes.size();
    return true;
}

// Ids are stored as zigzag steps from the previous id: ids 5, 6, 9, 7 give steps 5, 1, 3, −2,
// written as 10, 2, 6, 3. Each is followed by its name's length and bytes, and the list is
// deflated. Order records all carry seq 0.
std::string HistoryStore::orderRecord(std::int64_t now) const {
    std::string list;
    std::uint64_t previous = 0;
    for (std::size_t i = 0; i < order_.size(); ++i) {
        // The unsigned difference wraps, and the cast turns a backward step into a negative
        // number.
        const auto step = static_cast<std::int64_t>(order_[i] - previous);
        putVarint(list, (static_cast<std::uint64_t>(step) << 1) ^ static_cast<std::uint64_t>(step >> 63));
        previous = order_[i];
        const std::string& name = i < orderNames_.size() ? orderNames_[i] : std::string();
        putVarint(list, name.size());
        list += name;
    }
    std::string body;
    put64(body, nextChapter_);
    put64(body, static_cast<std::uint64_t>(now));
    put32(body, static_cast<std::uint32_t>(order_.size()));
    put32(body, 0);
    body += deflateText(list);
    return record(kOrder, 0, body);
}

bool HistoryStore::writeOrder(std::int64_t now) {
    // Names are padded to one per chapter, so every id in the record has a name entry, if an empty
    // one.
    orderNames_.resize(order_.size());
    orderTime_ = now;
    return append(orderRecord(now));
}

// The newest version's name is used when it is no older than the last order record or the order
// has no name for that place; otherwise the name recorded with the order wins, as after a rename
// saved without a version.
std::string HistoryStore::nameOf(std::size_t place) const {
    const std::uint64_t id = chapterAt(place);
    const auto newest = newestOf(id);
    if (newest && (newest->time >= orderTime_ || place >= orderNames_.size())) return newest->name;
    return place < orderNames_.size() ? orderNames_[place] : std::string();
}

// Gives each chapter name the book now lists a chapter id, reusing ids of the known order where
// the names fit and making new ones where they do not, then writes the order if it changed.
// Returns true with no write when both ids and names are as before.
bool HistoryStore::matchChapters(const std::vector<std::string>& names, std::int64_t now) {
    if (!open_) return false;
    std::vector<std::string> known(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) known[i] = nameOf(i);
    std::vector<std::uint64_t> matched;
    // With the same number of chapters, places are kept when at most half the names differ or
    // there are fewer than 4 chapters: 10 chapters with 5 renamed keep all their ids. Two
    // neighbours found exchanged are swapped back.
    if (order_.size() == names.size()) {
        std::size_t differ = 0;
        for (std::size_t i = 0; i < names.size(); ++i) differ += known[i] != names[i];
        // The same book: a chapter renamed keeps its place. A move cut off by a kill is set right.
        if (differ * 2 <= names.size() || names.size() < 4) {
            matched = order_;
            for (std::size_t i = 0; i + 1 < names.size(); ++i)
                if (known[i] != names[i] && known[i] == names[i + 1] && known[i + 1] == names[i]) {
                    std::swap(matched[i], matched[i + 1]);
                    std::swap(known[i], known[i + 1]);
                }
        }
    }
    if (matched.empty() && !names.empty()) {
        // By name, in order: a chapter a little further on in either list is taken as one that came or
        // went; one with no match near is a rename when both lists still have one there.
        constexpr std::size_t kLook = 8;
        std::size_t i = 0;
        // Known and listed names are walked together; a listed name is looked for up to 8 places
        // ahead in the known list (chapters gone) and the known name up to 8 places ahead in the
        // list (chapters come).
        for (std::size_t j = 0; j < names.size(); ++j) {
            if (i < known.size() && known[i] == names[j]) {
                matched.push_back(order_[i++]);
                continue;
            }
            std::size_t gone = 0, came = 0;
            for (std::size_t k = 1; k <= kLook && !gone; ++k)
                if (i + k < known.size() && known[i + k] == names[j]) gone = k;
            for (std::size_t k = 1; k <= kLook && !came; ++k)
                if (i < known.size() && j + k < names.size() && known[i] == names[j + k]) came = k;
            // When both are found, the nearer wins, and a tie is read as chapters gone; the
            // skipped known chapters are left out of the match.
            if (gone && (!came || gone <= came)) {
                i += gone;
                matched.push_back(order_[i++]);
            } else if (came || i >= known.size()) {
                // A chapter the history did not know: one deleted a moment ago whose removal from
                // the store never happened comes back with its versions.
                std::uint64_t back = 0;
                // A deleted chapter counts as coming back only if deleted less than a day ago, its
                // newest version has this exact name, and it is not matched already.
                for (auto& [id, chapter] : chapters_)
                    if (chapter.deletedAt && now - chapter.deletedAt < 86400 && !chapter.versions.empty() &&
                        entries_.at(chapter.versions.back()).info.name == names[j] &&
                        std::find(matched.begin(), matched.end(), id) == matched.end())
                        back = id;
                if (back) {
                    chapters_[back].deletedAt = 0;
                    matched.push_back(back);
                } else {
                    // Otherwise a fresh id, with no history yet.
                    matched.push_back(nextChapter_++);
                }
            } else {
                // Neither name found nearby: the known chapter at this place is taken as renamed.
                matched.push_back(order_[i++]);
            }
        }
    }
    // Hardly a name in common: another book altogether, whose chapters have no history here yet.
    if (order_.size() != names.size() || matched != order_) {
        // When both lists have at least 4 chapters and fewer than half of the matched names agree,
        // every chapter gets a fresh id: for 6 and 8 chapters with 2 agreeing, 4 < 6, so the book
        // is treated as a new one.
        std::size_t same = 0;
        for (std::size_t j = 0; j < matched.size(); ++j)
            if (auto at = std::find(order_.begin(), order_.end(), matched[j]); at != order_.end())
                same += known[static_cast<std::size_t>(at - order_.begin())] == names[j];
        if (std::min(known.size(), names.size()) >= 4 && same * 2 < std::min(known.size(), names.size()))
            for (std::uint64_t& id : matched) id = nextChapter_++;
    } else if (names.size() >= 4) {
        std::size_t same = 0;
        for (std::size_t j = 0; j < names.size(); ++j) same += known[j] == names[j];
        if (same * 2 < names.size())
            for (std::uint64_t& id : matched) id = nextChapter_++;
    }
    // The names noted too, so the next reading (after a thinning, say) matches as this one did.
    if (matched == order_ && orderNames_ == names) return true;
    // Those no longer in the book are deleted as of now; their versions stay for 30 days.
    const std::set<std::uint64_t> inBook(matched.begin(), matched.end());
    // Chapters left out get a deletion time of now, unless already deleted, so their versions show
    // in `deleted` for the kept period.
    for (std::uint64_t id : order_)
        if (!inBook.count(id))
            if (auto c = chapters_.find(id); c != chapters_.end() && !c->second.deletedAt) c->second.deletedAt = now;
    // The new order replaces the old in memory before the write; `writeOrder` only appends the
    // record.
    order_ = std::move(matched);
    orderNames_ = names;
    return writeOrder(now);
}

// A new blank chapter gets the next id at the end of the order and no version until one is taken.
bool HistoryStore::chapterAppended(std::int64_t now) {
    if (!open_) return false;
    order_.push_back(nextChapter_++);
    orderNames_.resize(order_.size());
    return writeOrder(now);
}

// Appends several chapters with a first version each in one write: the order record, then one
// version record per chapter. Offsets are worked out in advance from the file's size, so the index
// matches the disk without reading it back.
bool HistoryStore::chaptersAppended(std::span<const NewChapter> chapters, VersionReason reason, std::int64_t now) {
    if (!open_) return false;
    for (const NewChapter& c : chapters)
        if (c.text.size() > UINT32_MAX) return false;
    const auto oldOrder = order_;
    const auto oldNames = orderNames_;
    const std::uint64_t firstId = nextChapter_;
    orderNames_.resize(order_.size());
    for (const NewChapter& c : chapters) {
        order_.push_back(nextChapter_++);
        orderNames_.emplace_back(c.name.substr(0, UINT16_MAX));
    }
    std::string bytes = orderRecord(now);
    std::error_code ec;
    const std::uint64_t size = fs::exists(writing_, ec) ? fs::file_size(writing_, ec) : 0;
    // An empty or missing file will get the 16-byte tag first, so records start at 16; the order
    // record comes before the first version.
    std::uint64_t at = (size == 0 ? 16 : size) + bytes.size();
    std::vector<Entry> made;
    made.reserve(chapters.size());
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        Entry e;
        e.info.seq = nextSeq_ + i;
        e.info.chapter = firstId + i;
        e.info.time = now;
        e.info.reason = reason;
        e.info.name = std::string(chapters[i].name.substr(0, UINT16_MAX));
        e.info.count = chapters[i].count;
        e.info.place = static_cast<std::uint32_t>(oldOrder.size() + i);
        e.textLength = static_cast<std::uint32_t>(chapters[i].text.size());
        e.textCheck = checksum(chapters[i].text);
        std::string data;
        // No base, so each first version is a whole deflated text.
        encode(e, chapters[i].text, nullptr, 0, kLongestChain, data);
        e.file = writing_;
        e.offset = at;
        const std::string rec = versionRecord(e, data);
        at += rec.size();
        bytes += rec;
        made.push_back(std::move(e));
    }
    // On a failed write the order and id counter go back to what they were; no entry was added
    // yet, so the index is as before.
    if (!append(bytes)) {
        order_ = oldOrder;
        orderNames_ = oldNames;
        nextChapter_ = firstId;
        return false;
    }
    orderTime_ = now;
    for (Entry& e : made) {
        chapters_[e.info.chapter].versions.push_back(e.info.seq);
        entries_[e.info.seq] = std::move(e);
    }
    nextSeq_ += chapters.size();
    return true;
}

// A version with reason BeforeDelete is taken first; an unchanged text is enough, and only a
// failed write stops the deletion.
bool HistoryStore::chapterDeleted(std::size_t place, std::string_view name, std::string_view text,
                                  std::uint32_t count, std::int64_t now) {
    if (!open_ || place >= order_.size()) return false;
    if (takeVersion(place, name, text, count, VersionReason::BeforeDelete, now) == Taken::Failed) return false;
    const std::uint64_t id = order_[place];
    chapters_[id].deletedAt = now;
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(place));
    // The names are padded so the place can always be erased from them, even when fewer names than
    // chapters were recorded.
    orderNames_.resize(std::max(orderNames_.size(), place + 1));
    orderNames_.erase(orderNames_.begin() + static_cast<std::ptrdiff_t>(place));
    return writeOrder(now);
}

// A blank chapter goes without a version; it is marked deleted only if it has versions, so a
// chapter never saved leaves nothing to show.
bool HistoryStore::blankChapterDropped(std::size_t place, std::int64_t now) {
    if (!open_ || place >= order_.size()) return false;
    const std::uint64_t id = order_[place];
    if (auto c = chapters_.find(id); c != chapters_.end() && !c->second.versions.empty()) c->second.deletedAt = now;
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(place));
    orderNames_.resize(std::max(orderNames_.size(), place + 1));
    orderNames_.erase(orderNames_.begin() + static_cast<std::ptrdiff_t>(place));
    return writeOrder(now);
}

// The chapter is taken out and put back at `to`, which is its place in the new order: moving place
// 0 of a, b, c to 2 gives b, c, a.
bool HistoryStore::chapterMoved(std::size_t from, std::size_t to, std::int64_t now) {
    if (!open_ || from >= order_.size() || to >= order_.size()) return false;
    orderNames_.resize(order_.size());
    const std::uint64_t id = order_[from];
    std::string name = orderNames_[from];
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(from));
    orderNames_.erase(orderNames_.begin() + static_cast<std::ptrdiff_t>(from));
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(to), id);
    orderNames_.insert(orderNames_.begin() + static_cast<std::ptrdiff_t>(to), std::move(name));
    return writeOrder(now);
}

// A restored chapter goes back at the end of the book, under its newest version's name.
bool HistoryStore::chapterRestored(std::uint64_t chapter, std::int64_t now) {
    auto c = chapters_.find(chapter);
    if (!open_ || c == chapters_.end() || !c->second.deletedAt) return false;
    c->second.deletedAt = 0;
    order_.push_back(chapter);
    // The names are made one shorter than the order so the pushed name lines up with the chapter
    // just appended.
    orderNames_.resize(order_.size() - 1);
    orderNames_.push_back(entries_.at(c->second.versions.back()).info.name);
    return writeOrder(now);
}

// The fixed part adds up to the 48 bytes of `kVersionFixed`: 8 + 8 + 1 + 1 + 2 + 2 + 2 + 4 + 4 + 4
// + 4 + 8; name, label and data follow with no padding.
std::string HistoryStore::versionRecord(const Entry& e, std::string_view data) const {
    std::string body;
    put64(body, e.info.chapter);
    put64(body, static_cast<std::uint64_t>(e.info.time));
    body.push_back(static_cast<char>(e.info.reason));
    body.push_back(e.delta ? 1 : 0);
    put16(body, static_cast<std::uint16_t>(e.info.name.size()));
    put16(body, static_cast<std::uint16_t>(e.info.label.size()));
    put16(body, 0);
    put32(body, e.info.count);
    put32(body, e.info.place);
    put32(body, e.textLength);
    put32(body, e.textCheck);
    put64(body, e.base);
    body += e.info.name;
    body += e.info.label;
    body += data;
    return record(kVersion, e.info.seq, body);
}

// A difference from the base is used only when a base text is given and its chain is under
// `kLongestChain`. A text of 4,000 bytes with a 900-byte difference takes the difference at once
// (3,600 ≤ 4,000); otherwise it must beat the deflated whole text. Passing `kLongestChain` as the
// chain forces a whole text.
void HistoryStore::encode(Entry& e, std::string_view text, const std::string* baseText, std::uint64_t baseSeq,
                          std::uint32_t baseChain, std::string& data) {
    e.delta = false;
    e.base = 0;
    e.chain = 0;
    if (baseText && baseChain < kLongestChain) {
        std::string delta = encodeDelta(*baseText, text);
        // A difference a quarter the text's size or less wins without trying the whole text.
        if (delta.size() * 4 <= text.size() || delta.size() < deflateText(text).size()) {
            e.delta = true;
            e.base = baseSeq;
            e.chain = baseChain + 1;
            data = std::move(delta);
            return;
        }
    }
    data = deflateText(text);
}

HistoryStore::Taken HistoryStore::takeVersion(std::size_t place, std::string_view name, std::string_view text,
                                              std::uint32_t count, VersionReason reason, std::int64_t now,
                                              std::string_view label) {
    // Needs an open store and a chapter at `place`; a text over 4 GiB cannot be described by the
    // record's 32-bit length.
    if (!open_ || place >= order_.size() || text.size() > UINT32_MAX) return Taken::Failed;
    const std::uint64_t id = order_[place];
    const auto newest = newestOf(id);
    std::optional<std::string> newestText;
    if (newest) newestText = textOf(newest->seq);
    // Unchanged means the same name and the same text as the newest version, read back in full.
    const bool same = newest && newestText && newest->name == name && *newestText == text;
    // An automatic reason never repeats an unchanged text. Manual always writes. Any other kept
    // reason repeats it only when the newest version was automatic, so the text gets a version
    // that thinning keeps.
    if (same && (!alwaysKept(reason) || (reason != VersionReason::Manual && alwaysKept(newest->reason))))
        return Taken::Unchanged;

    Entry e;
    e.info.seq = nextSeq_;
    e.info.chapter = id;
    e.info.time = now;
    e.info.reason = reason;
    e.info.name = std::string(name.substr(0, UINT16_MAX));
    e.info.label = std::string(label.substr(0, UINT16_MAX));
    e.info.count = count;
    e.info.place = static_cast<std::uint32_t>(place);
    e.textLength = static_cast<std::uint32_t>(text.size());
    e.textCheck = checksum(text);
    std::string data;
    encode(e, text, newestText ? &*newestText : nullptr, newest ? newest->seq : 0,
           newest && newestText ? entries_.at(newest->seq).chain : kLongestChain, data);
    e.file = writing_;
    std::error_code ec;
    const std::uint64_t size = fs::exists(writing_, ec) ? fs::file_size(writing_, ec) : 0;
    // The record will start where the file ends now, or at 16 after the tag in a new file.
    e.offset = size == 0 ? 16 : size;
    if (!append(versionRecord(e, data))) return Taken::Failed;
    ++nextSeq_;
    chapters_[id].versions.push_back(e.info.seq);
    // The text just written is cached, so the next version's base comes from memory rather than a
    // chain read from disk.
    cachedSeq_ = e.info.seq;
    cachedText_.assign(text);
    entries_[e.info.seq] = std::move(e);
    return Taken::Written;
}

// ---------------------------------------------------------------------------------------------
// Thinning

bool HistoryStore::thinningDue(std::int64_t now, std::uint64_t limit) const {
    // Due once our files pass the size limit or a day has gone by since the last thinning.
    return open_ && !entries_.empty() && (fileBytes_ > limit || now - lastThinned_ >= 86400);
}

// Which versions stay, per chapter, newest first: the newest always, every kept reason, and all
// under a day old; under 7 days one automatic version per clock hour, under 90 days one per day,
// none older. Walking newest first keeps the latest of each hour or day. Chapters deleted longer
// ago than the kept period lose all their versions.
bool HistoryStore::thin(std::int64_t now, std::uint64_t limit) {
    if (!open_) return false;
    // Which versions stay: by chapter, newest first.
    std::set<std::uint64_t> keep;
    // Only automatic versions other than a chapter's newest are noted, so nothing else can be
    // dropped for size.
    std::vector<std::pair<std::int64_t, std::uint64_t>> automatic;  // (time, seq) that may still go for size
    for (const auto& [id, chapter] : chapters_) {
        if (chapter.versions.empty()) continue;
        if (chapter.deletedAt && now - chapter.deletedAt > kDeletedKeptSeconds) continue;
        std::set<std::int64_t> hours, days;
        for (auto s = chapter.versions.rbegin(); s != chapter.versions.rend(); ++s) {
            const VersionInfo& v = entries_.at(*s).info;
            const std::int64_t age = now - v.time;
            bool kept = s == chapter.versions.rbegin() || alwaysKept(v.reason) || age < 86400;
            if (!kept && age < 7 * 86400) kept = hours.insert(v.time / 3600).second;
            else if (!kept && age < 90 * 86400) kept = days.insert(v.time / 86400).second;
            if (!kept) continue;
            keep.insert(*s);
            if (s != chapter.versions.rbegin() && !alwaysKept(v.reason)) automatic.push_back({v.time, *s});
        }
    }
    // The size limit reckoned from the texts' lengths, so nothing is read for versions that stay put.
    const auto stored = [this](std::uint64_t s) { return entries_.at(s).textLength / 4 + 64ull; };
    // Each version is reckoned at a quarter of its text length plus 64 bytes: a 40,000-byte text
    // counts as 10,064.
    std::uint64_t total = 0;
    for (std::uint64_t s : keep) total += stored(s);
    // The oldest automatic versions go first, until the reckoned total is within the limit.
    std::sort(automatic.begin(), automatic.end());
    for (const auto& [time, s] : automatic) {
        if (total <= limit) break;
        total -= stored(s);
        keep.erase(s);
    }
    // Nothing to drop from sound files: they stay as they are and the day's thinning is only noted, so a
    // big book does not wait for its whole history to be rewritten at every first opening of a day.
    if (keep.size() == entries_.size() && !purged_ && trouble_ == Trouble::None && files_.size() <= 1) {
        std::string body;
        put64(body, static_cast<std::uint64_t>(now));
        if (!append(record(kThinned, 0, body))) return false;
        lastThinned_ = now;
        return true;
    }

    // The rewrite: a new file with the tag, a thinned record, the order record with its old time,
    // then the kept versions in seq order.
    std::string bytes(kFileTag, 16);
    std::string body;
    put64(body, static_cast<std::uint64_t>(now));
    bytes += record(kThinned, 0, body);
    bytes += orderRecord(orderTime_);
    std::map<std::uint64_t, Entry> entries;
    // Each chapter's newest kept text, the base of its next: the only texts held at once.
    std::map<std::uint64_t, std::pair<std::uint64_t, std::string>> newestKept;  // chapter → (seq, text)
    // The first file of ours is rewritten, or the writing file when that is number 1 or there are
    // none.
    const fs::path target = fileNumbered(folder_, 1) == writing_ || files_.empty() ? writing_ : files_.front();
    for (std::uint64_t s : keep) {
        // A text that cannot be read back keeps the old files: nothing is written before all are read.
        auto text = textOf(s);
        if (!text) return false;
        Entry e = entries_.at(s);
        const auto base = newestKept.find(e.info.chapter);
        std::string data;
        encode(e, *text, base != newestKept.end() ? &base->second.second : nullptr,
               base != newestKept.end() ? base->second.first : 0,
               base != newestKept.end() ? entries.at(base->second.first).chain : kLongestChain, data);
        e.file = target;
        // The offset is the record's place in the new bytes, as they will be in the target file.
        e.offset = bytes.size();
        bytes += versionRecord(e, data);
        // Each kept version is encoded again against the chapter's previous kept one, since the
        // version it was a difference from may be gone.
        newestKept[e.info.chapter] = {s, std::move(*text)};
        entries[s] = std::move(e);
    }
    if (!rt::writeFileReplacing(target, bytes)) return false;
    // Every other file of ours is deleted; what that returns is ignored.
    for (const fs::path& f : files_)
        if (f != target) (void)rt::deleteFile(f);
    // Read again from what is now on the disk.
    const Trouble before = trouble_;
    const fs::path beforeFile = troubleFile_;
    open(folder_);
    // `open` resets the trouble; trouble from before the rewrite is put back if the new reading
    // found none, so it is still reported.
    if (before != Trouble::None && trouble_ == Trouble::None) {
        trouble_ = before;
        troubleFile_ = beforeFile;
    }
    return true;
}

// All deleted chapters go, whatever their age: a purge record is written, their versions leave the
// index, and `thin` then rewrites the files without their texts.
bool HistoryStore::emptyDeleted(std::int64_t now) {
    if (!open_) return false;
    std::string body;
    std::vector<std::uint64_t> gone;
    for (const auto& [id, chapter] : chapters_)
        if (chapter.deletedAt) gone.push_back(id);
    if (gone.empty()) return true;
    put32(body, static_cast<std::uint32_t>(gone.size()));
    put32(body, 0);
    for (std::uint64_t id : gone) put64(body, id);
    if (!append(record(kPurge, 0, body))) return false;
    for (std::uint64_t id : gone) {
        for (std::uint64_t s : chapters_[id].versions) entries_.erase(s);
        chapters_.erase(id);
    }
    purged_ = true;
    // The cached text may belong to a version just erased.
    cachedSeq_ = 0;
    // The texts are out of the files only once they are rewritten.
    return thin(now);
}

}  // namespace core
