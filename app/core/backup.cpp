#include "app/core/app.hpp"
#include "app/core/backup_logic.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "runtime/win/services.hpp"
#include "runtime/win/window.hpp"

namespace app {

namespace {
// Long enough for thousands of chapter files; the author is waiting on no window meanwhile.
constexpr int kBatchWaitMs = 30000;
}

void BackupChapterFiles(Penloom& app) {
    // The last window may go inside the confirmation's loop; the copy and its clean-up still finish.
    rt::ProgramHold hold;
    // Without its folder, copy would join every chapter into one file named like the folder.
    (void)rt::createFolder(app.path("\\小说文件备份"));
    const auto batch = app.path("\\复制文件.bat");
    rt::UniqueKernelHandle interpreter;
    const bool written = rt::writeFileReplacing(batch, core::backupBatchLine(rt::commandPathText(app.programDir())));
    if (written) interpreter = rt::runBatchHidden(app.programDir(), batch.filename().wstring());
    if (interpreter) {
        (void)app.ui().messageBox(rt::gbk(u8"小说文件备份成功"), "", rt::kMbOk);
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
