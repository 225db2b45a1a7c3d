/*
 * Turns the install folder the author typed into one the installer can use, and builds the GBK
 * texts of the installer's message boxes. NormaliseInstallFolder swaps a typed text for a fixed
 * one by table lookup. checkInstallFolder then sorts a wide path into one FolderFault by its form
 * (drive, share, or neither) and by its folder names. The message builders turn UTF-8 literals
 * into GBK with rt::gbk and splice in the caller's path bytes as they are, so each path passed in
 * must already be GBK.
 */
#include "installer/install_folder.hpp"

#include "runtime/text.hpp"

namespace setup {

namespace {

// One table entry: a whole typed text and what replaces it.
struct Row {
    std::string_view text, result;
};
// In the texts each backslash is one character: row 7 holds two in a row.
constexpr Row kRows[] = {
    {"D:\\", "D:\\Penloom"},
    {"E:\\", "E:\\Penloom"},
    {"F:\\", "F:\\Penloom"},
    {"C:\\", "C:\\Program Files\\Penloom"},
    {"", "D:\\Penloom"},
    {"\\Penloom", "D:\\Penloom"},
    {"D:\\\\Penloom", "D:\\Penloom"},
    {"E:\\\\Penloom", "E:\\Penloom"},
    {"F:\\\\Penloom", "F:\\Penloom"},
    {"C:\\\\Penloom", "C:\\Program Files\\Penloom"},
};

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
// ASCII letters only, so a full-width drive letter fails the drive form and the path is NotFull.
bool isLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Characters Windows refuses in a file or folder name.
bool forbiddenInName(wchar_t c) {
    // Neither separator is listed: names are split at them before this test. A colon past the
    // drive, as in "D:\a:b", makes the name bad. Codes below 32 include NUL.
    return c < 32 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' || c == L'*';
}

std::string gbkText(std::u8string_view s) { return rt::gbk(s); }

// Wraps the path in Chinese curly quotes; the path bytes go in unchanged.
std::string quoted(std::string_view path) { return gbkText(u8"“") + std::string(path) + gbkText(u8"”"); }

}  // namespace

// The first row whose text equals the input wins. For example, "" gives "D:\Penloom" and "C:\"
// gives "C:\Program Files\Penloom", while "G:\" or "d:\" matches no row and is returned as given.
std::string NormaliseInstallFolder(std::string_view text) {
    for (const Row& row : kRows) {
        if (text == row.text) return std::string(row.result);
    }
    return std::string(text);
}

FolderFault checkInstallFolder(std::wstring_view folder) {
    // Only spaces count as blank here; a path of tabs goes on and fails as NotFull.
    if (folder.find_first_not_of(L' ') == std::wstring_view::npos) return FolderFault::Empty;
    std::size_t rest = 0;
    // "D:Penloom" fails here for want of a separator. It fails the share test too, so it is
    // NotFull.
    if (folder.size() >= 3 && isLetter(folder[0]) && folder[1] == L':' && isSeparator(folder[2])) {
        rest = 3;
    } else if (folder.size() >= 2 && isSeparator(folder[0]) && isSeparator(folder[1])) {
        // \\server\share: both parts must be there; the share is the root.
        std::size_t server = folder.find_first_of(L"\\/", 2);
        // A server position of 2 means a third separator right after the two leading ones, as in
        // "\\\x": the server name is empty. npos means a server with no share, as in "\\srv".
        if (server == 2 || server == std::wstring_view::npos) return FolderFault::NotFull;
        std::size_t share = folder.find_first_of(L"\\/", server + 1);
        if (share == server + 1) return FolderFault::NotFull;
        // With no separator after the share, rest is the whole length. "\\srv\share" then finds no
        // name in the loop below and ends as DriveRoot.
        rest = share == std::wstring_view::npos ? folder.size() : share + 1;
        // Checks the server and share names; the single separator between them passes
        // forbiddenInName.
        for (wchar_t c : folder.substr(2, rest - 2)) {
            if (forbiddenInName(c)) return FolderFault::BadName;
        }
    } else {
        return FolderFault::NotFull;
    }
    bool anyName = false;
    std::size_t start = rest;
    // The `<=` lets the loop see the name after the last separator. For "D:\" (size 3), start is
    // 3, the name is empty and start becomes 4, so no name is found and the result is DriveRoot.
    while (start <= folder.size()) {
        std::size_t end = start;
        while (end < folder.size() && !isSeparator(folder[end])) ++end;
        std::wstring_view name = folder.substr(start, end - start);
        // Repeated separators name nothing: the system reads "G:\\Penloom" as G:\Penloom.
        if (!name.empty()) {
            anyName = true;
            for (wchar_t c : name) {
                if (forbiddenInName(c)) return FolderFault::BadName;
            }
            // The system drops trailing dots and spaces, so the folder made would not be the one named.
            if (name.back() == L'.' || name.back() == L' ') return FolderFault::BadName;
        }
        // Steps over the separator that ended this name, or past the end of the text.
        start = end + 1;
    }
    return anyName ? FolderFault::None : FolderFault::DriveRoot;
}

// Every text but the one for Empty quotes the folder. None gives an empty string.
std::string refusalMessage(FolderFault fault, std::string_view folder) {
    switch (fault) {
        case FolderFault::Empty:
            return gbkText(u8"安装目录是空的，没有安装任何文件。\r\n\r\n"
                           u8"请填写完整的安装目录（例如 D:\\Penloom），或点击“自定义目录”选择一个文件夹，然后再点击“开始安装”。");
        case FolderFault::NotFull:
            return quoted(folder) +
                   gbkText(u8"不是完整的安装目录，没有安装任何文件。\r\n\r\n"
                           u8"请填写以盘符开头的完整路径（例如 D:\\Penloom），或点击“自定义目录”选择一个文件夹。");
        case FolderFault::DriveRoot:
            return gbkText(u8"不能直接安装到磁盘的根目录 ") + quoted(folder) +
                   gbkText(u8"，没有安装任何文件。\r\n\r\n请在后面加上一个文件夹名，例如 D:\\Penloom。");
        case FolderFault::BadName:
            return gbkText(u8"安装目录 ") + quoted(folder) +
                   gbkText(u8" 中有文件夹名称不能使用的字符（* ? \" < > | 或多余的冒号），"
                           u8"或有以空格、句点结尾的文件夹名，没有安装任何文件。\r\n\r\n请修改安装目录后再点击“开始安装”。");
        case FolderFault::None: break;
    }
    return {};
}

// Whatever the error, the text opens with the same first line and ends with a note that existing
// chapter data is left as it was. systemCode appears only for Other. Only NotAFolder quotes the
// path; the other cases put it on a line of its own.
std::string failureMessage(StepError error, std::string_view path, unsigned long systemCode) {
    std::string text = gbkText(u8"安装没有完成。\r\n\r\n");
    switch (error) {
        case StepError::MissingDrive:
            text += gbkText(u8"找不到这个驱动器，无法创建安装目录：\r\n") + std::string(path) +
                    gbkText(u8"\r\n\r\n请选择一个存在的磁盘上的文件夹。");
            break;
        case StepError::NotAFolder:
            text += quoted(path) + gbkText(u8"是一个文件，不是文件夹，无法在这里安装。\r\n\r\n请选择其他安装目录。");
            break;
        case StepError::AccessDenied:
            text += gbkText(u8"没有权限写入（文件夹受保护，或文件是只读的）：\r\n") + std::string(path) +
                    gbkText(u8"\r\n\r\n请选择其他安装目录，或右键点击安装程序，选择“以管理员身份运行”。");
            break;
        case StepError::DiskFull:
            text += gbkText(u8"磁盘空间不足，无法写入：\r\n") + std::string(path) +
                    gbkText(u8"\r\n\r\n请清理磁盘空间，或选择其他磁盘上的安装目录。");
            break;
        case StepError::InUse:
            text += gbkText(u8"这个文件正被其他程序使用，无法替换：\r\n") + std::string(path) +
                    gbkText(u8"\r\n\r\n请关闭正在使用它的程序后，再点击“开始安装”。");
            break;
        case StepError::PenloomRunning:
            text += gbkText(u8"Penloom 正在从这个文件夹运行，无法替换其中的 Penloom.exe：\r\n") + std::string(path) +
                    gbkText(u8"\r\n\r\n请先关闭 Penloom（包括码字窗口和通知区域里的图标），再点击“开始安装”。");
            break;
        case StepError::BadName:
            text += gbkText(u8"这个路径的名称无效：\r\n") + std::string(path) + gbkText(u8"\r\n\r\n请修改安装目录。");
            break;
        case StepError::Damaged:
            text += gbkText(u8"安装程序已损坏（下载不完整？），无法提取：\r\n") + std::string(path) +
                    gbkText(u8"\r\n\r\n请重新下载安装程序后再安装。");
            break;
        case StepError::Other:
            text += gbkText(u8"无法写入：\r\n") + std::string(path) + gbkText(u8"\r\n\r\n（系统错误代码 ") +
                    std::to_string(systemCode) + gbkText(u8"）请选择其他安装目录后重试。");
            break;
    }
    text += gbkText(u8"\r\n\r\n已有的章节数据不会被改动。");
    return text;
}

// With desktopFound false, for example, the result is "安装完成" followed by a second line saying no
// desktop shortcut was made.
std::string completionMessage(bool desktopFound) {
    std::string text = gbkText(u8"安装完成");
    if (!desktopFound) text += gbkText(u8"\r\n没有找到桌面文件夹，所以没有在桌面创建快捷方式。");
    return text;
}

// Names both the shortcut that could not be made and the program path to start from instead.
std::string shortcutFailureMessage(std::string_view link, std::string_view target) {
    return gbkText(u8"无法在桌面创建快捷方式：\r\n") + std::string(link) +
           gbkText(u8"\r\n\r\nPenloom 已经安装好，请从安装目录直接启动：\r\n") + std::string(target);
}

}  // namespace setup
