/*
 * Builds the GBK, CR LF-ended texts of the help page from FileFacts: each labelled line is a GBK
 * label followed by a value that is already GBK, and entries are joined by kEntrySeparator on a
 * line of its own.
 */
#include "app/pages/help_texts.hpp"

#include <cstdio>

#include "runtime/text.hpp"

namespace core {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Zero-pads the clock fields to two digits: 5 becomes "05" and 12 stays "12". Year, month and day
// are written unpadded, so March is "3月".
std::string twoDigits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

std::string line(std::u8string_view label, std::string_view value) {
    return rt::gbk(label) + std::string(value) + std::string(kLineEnd);
}

std::string sizeText(std::uint64_t bytes) { return std::to_string(bytes) + rt::gbk(u8" 字节"); }

}  // namespace

std::string fileTimeText(const rt::LocalDateTime& t) {
    return std::to_string(t.year) + rt::gbk(u8"年") + std::to_string(t.month) + rt::gbk(u8"月") + std::to_string(t.day) +
           rt::gbk(u8"日 ") + twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
}

std::string checksumText(std::span<const FileFacts> files, std::string_view none) {
    if (files.empty()) return std::string(none);
    std::string out;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileFacts& f = files[i];
        // The separator goes only between entries: with two files it appears once, never before
        // the first or after the last.
        if (i > 0) out += std::string(kEntrySeparator) + std::string(kLineEnd);
        out += line(u8"文件：", f.name);
        if (!f.version.empty()) out += line(u8"版本：", f.version);
        out += line(u8"大小：", sizeText(f.size));
        out += line(u8"修改时间：", fileTimeText(f.modified));
        if (f.sums) {
            // Each sum on a line of its own, whole, to be compared or copied at once.
            out += line(u8"MD5：", "") + f.sums->md5 + std::string(kLineEnd);
            out += line(u8"SHA1：", "") + f.sums->sha1 + std::string(kLineEnd);
            // CRC32 follows its label on the same line, and that line's end closes the entry.
            out += line(u8"CRC32：", f.sums->crc32);
        } else {
            // Without sums the note stands in their place, so every entry still ends in a line
            // end.
            out += f.note + std::string(kLineEnd);
        }
    }
    return out;
}

std::string programHistoryText(const FileFacts& program) {
    return line(u8"版本：", program.version + rt::gbk(u8"（正在运行的这一版）")) + line(u8"文件：", program.name) +
           line(u8"大小：", sizeText(program.size)) + line(u8"修改时间：", fileTimeText(program.modified)) +
           std::string(kEntrySeparator) + std::string(kLineEnd) + rt::gbk(u8"本机只有这一版的记录。");
}

std::string installerHistoryText(std::string_view version) {
    return line(u8"版本：", version) + line(u8"文件：", "PLMsetup.exe") +
           rt::gbk(u8"安装程序不会复制到程序文件夹里，所以这里列不出它的大小和修改时间。") + std::string(kLineEnd) +
           std::string(kEntrySeparator) + std::string(kLineEnd) + rt::gbk(u8"新版本请看“软件更新”一页。");
}

std::string forumLinkText(std::string_view forumAddress) {
    return std::string(forumAddress) + " " + rt::gbk(u8"Inkhall、创造小说新天地！");
}

}  // namespace core
