/*
 * Builds the two start-up warnings as GBK text and runs two start-up steps over the context.
 * checkFolderWritable warns when the program folder takes no writes and returns that answer.
 * openChapterStore takes the answer, writes the blank store when neither store file exists, and
 * opens data.edb. On failure it shows the open-failure warning unless the folder warning already
 * covers it.
 */
#include "app/shell/startup.hpp"

#include "app/context/context.hpp"
#include "app/forms/resources.hpp"
#include "app/store/store_file.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "runtime/win/system.hpp"

namespace core {

bool anyStoreFilePresent(const std::filesystem::path& folder) {
    // Either file counts, so the blank store is written only when both are absent, and a lone
    // surviving file is left for Open to report.
    return findIgnoringCase(folder, "data.edb").has_value() || findIgnoringCase(folder, "data.edt").has_value();
}

std::string openFailureMessage(const ChapterStore& store) {
    std::u8string why;
    // Any failure other than the three named ones gets the general read-error reason.
    switch (store.openFailure()) {
        case OpenFailure::Locked: why = u8"这个文件正被另一个程序使用（可能是另一个正在运行的 Penloom）。"; break;
        case OpenFailure::Missing: why = u8"章节数据库由 data.edb 和 data.edt 两个文件组成，其中一个找不到了。"; break;
        case OpenFailure::Damaged: why = u8"这个文件已经损坏，或者不是 Penloom 的章节数据库。"; break;
        default: why = u8"读取这个文件时出错。"; break;
    }
    std::u8string file = store.failedFile().u8string();
    // The text runs heading, failed file path, reason, then advice, with blank CRLF lines between,
    // all converted to GBK for the message box.
    std::string text = rt::gbk(u8"无法打开章节数据库：\r\n");
    text += rt::gbk(std::u8string_view(file));
    text += "\r\n\r\n" + rt::gbk(std::u8string_view(why)) + "\r\n\r\n";
    text += rt::gbk(
        u8"为保护您已写下的章节，Penloom 不会改动或替换这个文件，本次运行中章节列表将是空的。"
        u8"请关闭 Penloom，把“小说数据”文件夹复制一份留作备份，然后检查该文件"
        u8"（关闭占用它的程序，或从备份中恢复）后再启动。");
    return text;
}

std::string folderNotWritableMessage(const std::filesystem::path& folder) {
    std::u8string where = folder.u8string();
    std::string text = rt::gbk(u8"Penloom 无法在它所在的文件夹中保存文件：\r\n");
    text += rt::gbk(std::u8string_view(where));
    text += rt::gbk(
        u8"\r\n\r\n在这里写下的章节、自动保存和备份都可能保存不了，章节数据库也可能打不开。请关闭 Penloom，"
        u8"把它重新安装到您有写入权限的文件夹（例如 D:\\Penloom），或者以管理员身份运行安装程序重新安装到这里。");
    return text;
}

}  // namespace core

namespace app {

bool checkFolderWritable(Context& context) {
    if (rt::folderWritable(context.programDir())) return true;
    context.ui().messageBox(core::folderNotWritableMessage(context.programDir()), rt::gbk(u8"警告"), rt::kMbOkExclamation);
    return false;
}

void openChapterStore(Context& context, bool folderWritable) {
    const std::filesystem::path folder = context.path("\\小说数据");
    if (!core::anyStoreFilePresent(folder)) {
        // A copied Penloom.exe without its data gets the blank store the installer would have written.
        (void)rt::createFolder(folder);
        (void)rt::writeFileReplacing(folder / "DATA.EDB", rt::resourceBytes(res::kBlankStoreMain));
        (void)rt::writeFileReplacing(folder / "DATA.edt", rt::resourceBytes(res::kBlankStoreCompanion));
    }
    core::ChapterStore& store = context.store();
    if (store.Open(context.path("\\小说数据\\data.edb"))) return;
    // A folder that takes no writes cannot have its store opened for writing either, and the author was
    // told so; a damaged or missing file is still worth its own word.
    const core::OpenFailure why = store.openFailure();
    // For example, an unwritable folder with a Locked failure stays quiet, while Damaged or
    // Missing is still shown. A writable folder shows every failure.
    if (!folderWritable && why != core::OpenFailure::Damaged && why != core::OpenFailure::Missing) return;
    context.ui().messageBox(core::openFailureMessage(store), rt::gbk(u8"警告"), rt::kMbOkExclamation);
}

}  // namespace app
