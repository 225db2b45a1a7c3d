/*
 * Turns song paths between the wide form Windows gives and the stored text the list keeps. Where a
 * conversion cannot keep a name, it falls back to the short path.
 */
#include "app/pages/song_paths.hpp"

#include <windows.h>

#include "app/pages/song_list.hpp"
#include "runtime/charsets.hpp"
#include "runtime/text.hpp"

namespace app {

std::optional<std::string> listableSongPath(const std::wstring& path) {
    if (rt::firstLoneSurrogate(path) == rt::kAllConverted) return rt::fromWide(path);
    // A name with half a character in it (another program's doing) is found by its short form.
    std::wstring shortPath(32768, L'\0');
    const DWORD n = GetShortPathNameW(path.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    // Zero means the call failed; a count at or past the buffer's size means the short path did
    // not fit.
    if (n == 0 || n >= shortPath.size()) return std::nullopt;
    shortPath.resize(n);
    // An unchanged path means no short name exists.
    if (shortPath == path || rt::firstLoneSurrogate(shortPath) != rt::kAllConverted) return std::nullopt;
    return rt::fromWide(shortPath);
}

std::vector<std::string> songListItems(std::string_view fileBytes) {
    if (core::songListCharset(fileBytes) == core::SongListCharset::Stored) return core::songListItems(fileBytes);
    std::vector<std::string> items = core::songListItems(core::withoutByteOrderMark(fileBytes));
    for (std::string& item : items) item = rt::fromWide(rt::decodeUtf8(item));
    return items;
}

}  // namespace app
