#include "app/pages/song_list.hpp"

#include "runtime/text.hpp"

namespace core {

std::vector<std::string_view> songListLines(std::string_view fileBytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < fileBytes.size()) {
        const std::size_t end = fileBytes.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(fileBytes.substr(start));
            break;
        }
        lines.push_back(fileBytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> songListItems(std::string_view fileBytes) {
    const std::vector<std::string_view> lines = songListLines(fileBytes);
    return {lines.rbegin(), lines.rend()};
}

SongListCharset songListCharset(std::string_view fileBytes) {
    if (fileBytes.starts_with("\xEF\xBB\xBF")) return SongListCharset::Utf8WithBom;
    // GBK characters often read as two-byte UTF-8 (C2..DF lead, 80..BF trail), rarely as three-byte
    // runs: a file is taken as UTF-8 only with some character of three or four bytes and none of two.
    bool wide = false;
    for (std::size_t i = 0; i < fileBytes.size();) {
        char32_t cp = 0;
        const std::size_t len = rt::utf8CharacterAt(fileBytes, i, cp);
        if (len == 0 || len == 2) return SongListCharset::Stored;
        wide = wide || len > 2;
        i += len;
    }
    return wide ? SongListCharset::Utf8 : SongListCharset::Stored;
}

std::string_view withoutByteOrderMark(std::string_view fileBytes) {
    return fileBytes.starts_with("\xEF\xBB\xBF") ? fileBytes.substr(3) : fileBytes;
}

std::string appendSong(std::string_view fileBytes, std::string_view path) {
    std::string out;
    out.reserve(fileBytes.size() + path.size() + 2);
    out.append(fileBytes).append(path).append("\r\n");
    return out;
}

}  // namespace core
