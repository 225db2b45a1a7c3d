// The song list file as another program or a damaged disk may leave it: split, reversed and appended to.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/pages/song_list.hpp"
#include "runtime/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const auto items = core::songListItems(file);
    std::size_t bytes = 0;
    for (const auto& item : items) bytes += item.size() + 2;
    if (bytes < file.size()) __builtin_trap();  // every byte but separators lands in an item
    const std::string appended = core::appendSong(file, "X");
    if (core::songListItems(appended).front() != (file.ends_with("\r\n") || file.empty() ? "X" : items.front() + "X"))
        __builtin_trap();
    // A file read as UTF-8 is UTF-8 throughout and comes back byte for byte from its text.
    const core::SongListCharset charset = core::songListCharset(file);
    if (charset != core::SongListCharset::Stored) {
        const std::string_view text = core::withoutByteOrderMark(file);
        bool valid = false;
        const std::wstring wide = rt::decodeUtf8(text, &valid);
        if (charset == core::SongListCharset::Utf8 && (!valid || rt::encodeUtf8(wide) != text)) __builtin_trap();
        if (charset == core::SongListCharset::Utf8WithBom && text.size() != file.size() - 3) __builtin_trap();
    }
    return 0;
}
