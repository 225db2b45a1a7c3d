#pragma once
// The key=value lines of the small settings files beside the program, as Notepad may have saved them:
// a UTF-8 BOM, CR LF or LF, blanks around keys and values. Other lines (sections, comments) are passed over.
#include <string_view>

namespace core {

inline std::string_view trimmedIni(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

template <class Take>
void forEachIniSetting(std::string_view bytes, Take&& take) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = trimmedIni(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        const std::size_t eq = line.find('=');
        if (eq != std::string_view::npos) take(trimmedIni(line.substr(0, eq)), trimmedIni(line.substr(eq + 1)));
    }
}

}  // namespace core
