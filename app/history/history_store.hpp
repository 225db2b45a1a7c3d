#pragma once
// The chapters' history: every earlier version of each chapter, and the chapters deleted, kept in
// files of our own beside the chapter store. Append-only, a check on every record: a kill loses at
// most the version being written. Never touches the chapter store.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Why a version was taken.
enum class VersionReason : std::uint8_t {
    Left = 1,           // the author left the chapter (another chosen, 新章, the window closed)
    Periodic = 2,       // after five minutes of editing it
    Manual = 3,         // 保存版本…
    BeforeReplace = 4,  // before a replace in the chapter, one or all
    BeforeBookReplace = 5,
    BeforeDelete = 6,   // the chapter's last text, as it was deleted
    BeforeRestore = 7,  // the text a restore put aside
    BeforeBulk = 8,     // before any other tool that changes text in bulk
    BeforeEditing = 9,  // the text as it stood when the author began changing it
    Imported = 10,      // the text a chapter came in with from a TXT book
};
// Kept through every thinning: named by hand or taken before a bulk change.
[[nodiscard]] bool alwaysKept(VersionReason reason);
// The word shown for it in the history window, in UTF-8.
[[nodiscard]] std::string reasonText(VersionReason reason);

struct VersionInfo {
    std::uint64_t seq = 0;      // the order versions were taken in, over the whole book
    std::uint64_t chapter = 0;  // the chapter it belongs to, for as long as the history lasts
    std::int64_t time = 0;      // local seconds (localSeconds)
    VersionReason reason = VersionReason::Left;
    std::string name;           // the chapter's name then, stored bytes
    std::string label;          // the author's own name for it
    std::uint32_t count = 0;    // 字数 then
    std::uint32_t place = 0;    // for BeforeDelete: where in the list the chapter stood
};

struct DeletedChapter {
    std::uint64_t chapter = 0;
    std::string name;
    std::int64_t deletedAt = 0;
    std::uint32_t place = 0;
    std::uint32_t count = 0;
    std::uint64_t seq = 0;  // its last version
};

// Seconds from 1970-01-01 00:00 of a local date and time, for reckoning ages.
[[nodiscard]] std::int64_t localSeconds(int year, int month, int day, int hour, int minute, int second);

inline constexpr std::uint64_t kDefaultHistoryLimit = 200ull * 1024 * 1024;
inline constexpr std::int64_t kDeletedKeptSeconds = 30ll * 24 * 3600;

class HistoryStore {
public:
    // What reading found, told to the author once: the history still takes new versions.
    enum class Trouble { None, Damaged, CutShort, Foreign, Unreadable };

    // Reads every history file of ours in `folder` (小说数据); creates none until a version is taken.
    void open(const std::filesystem::path& folder);
    [[nodiscard]] bool isOpen() const { return open_; }
    [[nodiscard]] Trouble trouble() const { return trouble_; }
    // The file the trouble is in.
    [[nodiscard]] const std::filesystem::path& troubleFile() const { return troubleFile_; }

    // The chapters of the book in list order, matched to the histories known: called with the
    // chapter store's names whenever the list is built. Where the counts agree, each place keeps its
    // chapter; where they do not (a kill between a change of the book and its note here, another
    // program's store), chapters are matched by name in order, the new ones get a history of their own
    // and those no longer in the book count as deleted. False when the note could not be written.
    bool matchChapters(const std::vector<std::string>& names, std::int64_t now);
    [[nodiscard]] std::size_t chapterCount() const { return order_.size(); }
    [[nodiscard]] std::uint64_t chapterAt(std::size_t place) const;

    // Changes of the book, noted as they happen (the chapter store changed first).
    bool chapterAppended(std::int64_t now);
    // Chapters appended together (an import), each with its first version, in one write at the end of the
    // file: a kill leaves the history as it was or cut off where reading stops (matchChapters then follows
    // the store). False, with nothing noted, when it could not be written.
    struct NewChapter {
        std::string_view name, text;
        std::uint32_t count = 0;
    };
    bool chaptersAppended(std::span<const NewChapter> chapters, VersionReason reason, std::int64_t now);
    // The chapter's last text goes in as a version before it leaves the list.
    bool chapterDeleted(std::size_t place, std::string_view name, std::string_view text, std::uint32_t count,
                        std::int64_t now);
    bool chapterMoved(std::size_t from, std::size_t to, std::int64_t now);
    // A chapter that never held anything (the blank one of a new book) leaves the list without a trace
    // in 最近删除; one with versions is deleted as chapterDeleted leaves it, keeping them.
    bool blankChapterDropped(std::size_t place, std::int64_t now);
    // A deleted chapter back at the end of the book, with its versions.
    bool chapterRestored(std::uint64_t chapter, std::int64_t now);

    // A version of the chapter at `place`. Nothing is written when the name and text are those of its
    // newest version, unless asked for by hand, or before a bulk change where the newest was not itself
    // kept for good (so ten presses of 替换 keep one version, not ten).
    enum class Taken { Written, Unchanged, Failed };
    Taken takeVersion(std::size_t place, std::string_view name, std::string_view text, std::uint32_t count,
                      VersionReason reason, std::int64_t now, std::string_view label = {});

    // Newest first.
    [[nodiscard]] std::vector<VersionInfo> versionsOf(std::uint64_t chapter) const;
    [[nodiscard]] std::optional<VersionInfo> newestOf(std::uint64_t chapter) const;
    // A version's text, as stored bytes; nothing when it cannot be read back.
    [[nodiscard]] std::optional<std::string> textOf(std::uint64_t seq);
    // Deleted within the last 30 days, newest first.
    [[nodiscard]] std::vector<DeletedChapter> deleted(std::int64_t now) const;
    // Forgets every deleted chapter and its versions, and rewrites the files without them.
    bool emptyDeleted(std::int64_t now);

    // Keeps every version of the last 24 hours, one an hour for 7 days, one a day for 90 days, each
    // chapter's newest, and those alwaysKept; then, over `limit` bytes, the oldest automatic ones go
    // first. Rewritten into a new file that replaces the old in one step.
    bool thin(std::int64_t now, std::uint64_t limit = kDefaultHistoryLimit);
    // When thinning is due: over the limit, or not done for a day.
    [[nodiscard]] bool thinningDue(std::int64_t now, std::uint64_t limit = kDefaultHistoryLimit) const;

    [[nodiscard]] std::uint64_t fileBytes() const { return fileBytes_; }
    // The file new versions go into.
    [[nodiscard]] const std::filesystem::path& writingFile() const { return writing_; }

private:
    struct Entry {
        VersionInfo info;
        std::filesystem::path file;
        std::uint64_t offset = 0;  // of the record
        bool delta = false;
        std::uint64_t base = 0;    // seq of the version it is a difference from
        std::uint32_t chain = 0;   // differences to read before a whole text
        std::uint32_t textLength = 0;
        std::uint32_t textCheck = 0;
    };
    struct Chapter {
        std::vector<std::uint64_t> versions;  // seqs, oldest first
        std::int64_t deletedAt = 0;           // 0 while in the book
        bool purged = false;
    };

    void readFile(const std::filesystem::path& file);
    void noteTrouble(Trouble trouble, const std::filesystem::path& file);
    bool append(std::string_view record);
    bool writeOrder(std::int64_t now);
    [[nodiscard]] std::string orderRecord(std::int64_t now) const;
    [[nodiscard]] std::string versionRecord(const Entry& e, std::string_view data) const;
    [[nodiscard]] std::optional<std::string> readRecord(const Entry& e);
    // The name the chapter at `place` was last known by.
    [[nodiscard]] std::string nameOf(std::size_t place) const;
    // How a text goes in: as its difference from `baseText` when that is worth it, else whole.
    static void encode(Entry& e, std::string_view text, const std::string* baseText, std::uint64_t baseSeq,
                       std::uint32_t baseChain, std::string& data);

    bool open_ = false;
    std::filesystem::path folder_;
    std::filesystem::path writing_;
    std::vector<std::filesystem::path> files_;  // ours, read in this order
    Trouble trouble_ = Trouble::None;
    std::filesystem::path troubleFile_;
    std::uint64_t fileBytes_ = 0;
    std::uint64_t nextSeq_ = 1;
    std::uint64_t nextChapter_ = 1;
    std::int64_t lastThinned_ = 0;
    bool purged_ = false;  // a chapter's texts were given up but are still in the files
    std::vector<std::uint64_t> order_;       // chapter ids in list order
    std::vector<std::string> orderNames_;    // their names when the order was last written
    std::int64_t orderTime_ = 0;
    std::map<std::uint64_t, Chapter> chapters_;
    std::map<std::uint64_t, Entry> entries_;
    // The newest text of the chapter last written, so the next version of it is a difference at once.
    std::uint64_t cachedSeq_ = 0;
    std::string cachedText_;
};

}  // namespace core
