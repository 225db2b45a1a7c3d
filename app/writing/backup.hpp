#pragma once
// The chapter files copied into 小说文件备份, when the writing window or the main window closes.
#include "app/context/context.hpp"

namespace app {

// Copies 小说文件\*.txt through the command interpreter and tells the author whether the copy began.
void BackupChapterFiles(Context& app);

}  // namespace app
