/*
 * Splits the song list's bytes into CRLF-ended lines and adds songs at the end. Items come out
 * newest first, the reverse of file order. A lone "\n" stays inside its line; empty input or a
 * final CRLF adds no empty line.
 */
#include "app/tools/song_list.hpp"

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

std::string appendSong(std::string_view fileBytes, std::string_view path) {
    std::string out;
    out.reserve(fileBytes.size() + path.size() + 2);
    out.append(fileBytes).append(path).append("\r\n");
    return out;
}

}  // namespace core
