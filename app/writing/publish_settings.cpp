#include "app/writing/publish_settings.hpp"

#include <charconv>
#include <string>

namespace core {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A small number; anything else leaves `value` as it was.
template <class T>
void readNumber(std::string_view text, T& value, unsigned max) {
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec == std::errc() && end == text.data() + text.size() && n <= max) value = static_cast<T>(n);
}

void readFlag(std::string_view text, bool& value) {
    if (text == "1") value = true;
    if (text == "0") value = false;
}

}  // namespace

PublishSettings publishSettingsFromIni(std::string_view bytes) {
    PublishSettings s;
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = trimmed(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
        auto& l = s.layout;
        if (key == "indent") readNumber(value, l.indent, 3);
        else if (key == "blankLines") readNumber(value, l.blankLines, 2);
        else if (key == "quoteStyle") readNumber(value, l.quoteStyle, 1);
        else if (key == "trimBlanks") readFlag(value, l.trimBlanks);
        else if (key == "fullWidthPunctuation") readFlag(value, l.fullWidthPunctuation);
        else if (key == "pairQuotes") readFlag(value, l.pairQuotes);
        else if (key == "ellipsis") readFlag(value, l.ellipsis);
        else if (key == "dash") readFlag(value, l.dash);
        else if (key == "longParagraph") readNumber(value, s.check.longParagraph, 100000);
    }
    return s;
}

std::string publishSettingsIni(const PublishSettings& s) {
    const auto& l = s.layout;
    auto n = [](auto v) { return std::to_string(static_cast<unsigned>(v)); };
    return "; Penloom: 一键排版 and 发布检查\r\n"
           "[一键排版]\r\n"
           "indent=" + n(l.indent) + "\r\n"
           "blankLines=" + n(l.blankLines) + "\r\n"
           "trimBlanks=" + n(l.trimBlanks) + "\r\n"
           "fullWidthPunctuation=" + n(l.fullWidthPunctuation) + "\r\n"
           "pairQuotes=" + n(l.pairQuotes) + "\r\n"
           "quoteStyle=" + n(l.quoteStyle) + "\r\n"
           "ellipsis=" + n(l.ellipsis) + "\r\n"
           "dash=" + n(l.dash) + "\r\n"
           "[发布检查]\r\n"
           "longParagraph=" + n(s.check.longParagraph) + "\r\n";
}

}  // namespace core
