#pragma once
// Start-up's steps over the context: the program folder checked, the chapter store opened; and its view
// of the store's files: whether any is there, and what to tell the author when it won't open.
#include <filesystem>
#include <string>

#include "app/store/chapter_store.hpp"

namespace core {

// True when the folder holds data.edb or data.edt in any letter case.
[[nodiscard]] bool anyStoreFilePresent(const std::filesystem::path& folder);

// GBK text of the warning shown when an existing store cannot be opened.
[[nodiscard]] std::string openFailureMessage(const ChapterStore& store);

// GBK text of the warning shown at start when Penloom cannot save into its own folder.
[[nodiscard]] std::string folderNotWritableMessage(const std::filesystem::path& folder);

}  // namespace core

namespace app {

class Context;

// Warns once when the program folder does not take new files: nothing written later would be saved.
// Returns whether it does.
bool checkFolderWritable(Context& context);

// Start-up step 4: opens the store, creating a missing one from the blank store and warning (without
// touching anything) when an existing one cannot be opened; quiet about a store the folder's warning
// already explains.
void openChapterStore(Context& context, bool folderWritable);

}  // namespace app
