#include "app/writing/backup.hpp"
#include "app/writing/backup_logic.hpp"
#include "runtime/charsets.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "runtime/win/services.hpp"
#include "runtime/win/system.hpp"
#include "runtime/win/window.hpp"

namespace app {

namespace {
// Long enough for thousands of chapter files; the author is waiting on no window meanwhile.
constexpr int kBatchWaitMs = 30000;
}

void BackupChapterFiles(Context& app) {
    // The last window may go inside the confirmation's loop; the copy and its clean-up still finish.
    rt::ProgramHold hold;
    // Without its folder, copy would join every chapter into one file named like the folder.
    (void)rt::createFolder(app.path("\\小说文件备份"));
    const auto batch = app.path("\\复制文件.bat");
    rt::UniqueKernelHandle interpreter;
    const std::optional<std::string> folder = rt::commandPathText(app.programDir());
    const bool written = folder && rt::writeFileReplacing(batch, core::backupBatchLine(*folder));
    if (written) interpreter = rt::runBatchHidden(app.programDir(), batch.filename().wstring());
    if (interpreter) {
        (void)app.ui().messageBox(rt::gbk(u8"小说文件备份成功"), "", rt::kMbOk);
    } else if (!folder) {
        // The batch is read as GBK: a folder name it cannot hold would copy nothing, or elsewhere.
        const std::u32string path = rt::codePoints(app.programDir().wstring());
        std::string ignored;
        const std::size_t bad = rt::encodeText(rt::Charset::Gbk, path, ignored);
        (void)app.ui().messageBox(rt::gbk(u8"小说文件备份失败：程序所在文件夹的路径里有 GBK 编码写不下的字符 ") +
                                      (bad < path.size() ? rt::characterForMessage(path[bad]) : std::string()) +
                                      rt::gbk(u8"，复制文件.bat 无法写出这个路径：\r\n") +
                                      rt::fromWide(app.programDir().wstring()) +
                                      rt::gbk(u8"\r\n\r\n章节文件仍在“小说文件”文件夹中，可以手工复制；"
                                              u8"把程序文件夹改成中文或英文名称后，备份就能照常进行。"),
                                  rt::gbk(u8"警告"), rt::kMbOkExclamation);
    } else {
        // Never "done" when nothing could even start copying.
        (void)app.ui().messageBox(rt::gbk(u8"小说文件备份失败：无法写入或运行复制文件.bat。\r\n\r\n章节文件仍在“小说文件”文件夹中，可以手工复制。"),
                                  rt::gbk(u8"警告"), rt::kMbOkExclamation);
    }
    // Deleting the batch before the interpreter has read it would lose the backup just confirmed.
    (void)rt::waitPumping(interpreter.get(), kBatchWaitMs);
    // Only our own batch: whatever stood in its way is not ours to remove.
    if (written) (void)rt::deleteFile(batch);
}

}  // namespace app
