#pragma once
// The install folder as the author types or picks it: the normalisation table, what we refuse before
// anything is written, the files an installation writes, and what the author is told.
#include <array>
#include <string>
#include <string_view>

namespace setup {

// The ten rows, compared with the whole text byte for byte, letter case significant; the first match
// gives the result. A text no row matches comes back unchanged.
[[nodiscard]] std::string NormaliseInstallFolder(std::string_view text);

// Why a folder text is refused before anything is written.
enum class FolderFault {
    None,
    Empty,      // nothing typed: the paths would begin at the root of the current drive
    NotFull,    // relative, or a drive without its backslash ("Penloom", "\Penloom", "D:Penloom")
    DriveRoot,  // a bare drive or share root: the files would lie loose beside everything else there
    BadName,    // a character no folder name may hold, or a name ending in a space or a dot
};
[[nodiscard]] FolderFault checkInstallFolder(std::wstring_view folder);

// What went wrong with one step of writing the installation.
enum class StepError {
    MissingDrive,    // the folder's drive does not exist
    NotAFolder,      // a file stands where a folder must be
    AccessDenied,    // protected folder, read-only file
    DiskFull,
    InUse,           // another program holds the file open
    PenloomRunning,  // a Penloom runs from the install folder: its executable cannot be replaced
    BadName,
    Damaged,  // the installer's own copy of a file cannot be read back whole
    Other,
};

// The files of an installation, in the order they are written. Paths follow the install folder.
enum class Payload { Program, StoreMain, StoreCompanion, ForumPage, OfflinePage };
struct PayloadFile {
    Payload what;
    std::string_view literal;  // UTF-8, begins with a backslash
    bool chapterStore;         // written only where the folder holds no store yet
};
inline constexpr std::string_view kDataFolder = "\\小说数据";
inline constexpr std::array<PayloadFile, 5> kPayloadFiles{{
    {Payload::Program, "\\Penloom.exe", false},
    {Payload::StoreMain, "\\小说数据\\DATA.EDB", true},
    {Payload::StoreCompanion, "\\小说数据\\DATA.edt", true},
    {Payload::ForumPage, "\\Inkhall.url", false},
    {Payload::OfflinePage, "\\index.htm", false},
}};

// Texts of the message boxes, GBK. Paths are given as GBK text.
[[nodiscard]] std::string refusalMessage(FolderFault fault, std::string_view folder);
[[nodiscard]] std::string failureMessage(StepError error, std::string_view path, unsigned long systemCode);
// "安装完成", with one more line when no shortcut can be put on the desktop.
[[nodiscard]] std::string completionMessage(bool desktopFound);
[[nodiscard]] std::string shortcutFailureMessage(std::string_view link, std::string_view target);

}  // namespace setup
