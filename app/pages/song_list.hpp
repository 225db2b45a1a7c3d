#pragma once
// 歌曲目录.gq: one song path a line, stored text (GB18030, GBK's bytes for what GBK holds), every line
// ending in CR LF, oldest first.
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The file's lines: split at each CR LF; a final CR LF ends the last line and starts none; an empty
// line inside the file is an empty entry. A lone CR or LF is part of its line.
[[nodiscard]] std::vector<std::string_view> songListLines(std::string_view fileBytes);

// The list as shown, top to bottom: the file's lines newest first.
[[nodiscard]] std::vector<std::string> songListItems(std::string_view fileBytes);

// Ours are stored text. One saved from an editor (Notepad saves UTF-8) is read, shown and added to in its own form,
// so neither its lines nor the one added become unreadable.
enum class SongListCharset { Stored, Utf8, Utf8WithBom };
// A byte-order mark; else UTF-8 when the bytes are strict UTF-8 throughout with some character of three
// or four bytes and none of two (GBK text hardly ever is; Chinese, Japanese and Korean need no two-byte
// ones); else stored text.
[[nodiscard]] SongListCharset songListCharset(std::string_view fileBytes);
// The bytes after a UTF-8 byte-order mark, or all of them.
[[nodiscard]] std::string_view withoutByteOrderMark(std::string_view fileBytes);

// The file after a song is opened: the old content as it is, the path, CR LF.
[[nodiscard]] std::string appendSong(std::string_view fileBytes, std::string_view path);

}  // namespace core
