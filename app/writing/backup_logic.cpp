/*
 * Builds the text that the backup batch runs, and picks a free name for a timestamped copy.
 */
#include "app/writing/backup_logic.hpp"

#include "runtime/text.hpp"

namespace core {

namespace {
// The quotes keep a path that holds spaces together as one argument of copy.
std::string quoted(std::string_view path) { return "\"" + rt::replaceAll(path, "%", "%%") + "\""; }
}  // namespace

std::string backupBatchLine(std::string_view programDir) {
    const std::string dir(programDir);
    return "copy  " + quoted(dir + rt::gbk(u8"\\小说文件\\*.txt")) + "  " + quoted(dir + rt::gbk(u8"\\小说文件备份"));
}

std::string closingCopyName(const rt::LocalDateTime& when, const std::function<bool(const std::string&)>& taken) {
    static const std::string tail = rt::gbk(u8"【备份】.txt");
    const std::string stamp = rt::dateTimeText(when);
    std::string name = stamp + tail;
    // Numbering starts at 2. For example, if the plain name and " (2)" are taken, " (3)" is
    // returned. The loop stops after " (9999)".
    for (int n = 2; taken(name) && n < 10000; ++n) name = stamp + " (" + std::to_string(n) + ")" + tail;
    return name;
}

}  // namespace core
