/*
 * Reads and writes the 一键排版 and 发布检查 settings as INI text. publishSettingsFromIni starts from
 * PublishSettings' defaults and lets forEachIniSetting hand it each key and value; a chain of key
 * comparisons either parses a bounded number or a 0/1 flag into the matching field or leaves the
 * default. publishSettingsIni writes every field back as digits under two sections, with CR LF
 * line ends.
 */
#include "app/writing/publish_settings.hpp"

#include <charconv>
#include <string>

#include "app/writing/ini_lines.hpp"

namespace core {

namespace {

// A small number; anything else leaves `value` as it was.
template <class T>
void readNumber(std::string_view text, T& value, unsigned max) {
    // n is unsigned, so text with a minus sign, or a number too large for unsigned, fails to parse
    // and leaves value as it was.
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be the number, and it must be at most max. With max 3: "3" sets 3, while
    // "4", "3a" and "" leave the old value.
    if (ec == std::errc() && end == text.data() + text.size() && n <= max) value = static_cast<T>(n);
}

// Only the exact texts "1" and "0" change the flag; "true", "yes" or "2" leave it as it was.
void readFlag(std::string_view text, bool& value) {
    if (text == "1") value = true;
    if (text == "0") value = false;
}

}  // namespace

PublishSettings publishSettingsFromIni(std::string_view bytes) {
    PublishSettings s;
    forEachIniSetting(bytes, [&s](std::string_view key, std::string_view value) {
        auto& l = s.layout;
        // The caps are the highest index of each choice: indent 0 to 3 and blankLines 0 to 2 match
        // the four indent and three blank-line radio buttons that LayoutDialog::showRules indexes
        // by these values.
        if (key == "indent") readNumber(value, l.indent, 3);
        else if (key == "blankLines") readNumber(value, l.blankLines, 2);
        else if (key == "quoteStyle") readNumber(value, l.quoteStyle, 1);
        else if (key == "trimBlanks") readFlag(value, l.trimBlanks);
        else if (key == "fullWidthPunctuation") readFlag(value, l.fullWidthPunctuation);
        else if (key == "pairQuotes") readFlag(value, l.pairQuotes);
        else if (key == "ellipsis") readFlag(value, l.ellipsis);
        else if (key == "dash") readFlag(value, l.dash);
        else if (key == "longParagraph") readNumber(value, s.check.longParagraph, 100000);
    });
    return s;
}

std::string publishSettingsIni(const PublishSettings& s) {
    const auto& l = s.layout;
    // Each field is cast through unsigned, so bools come out as "1" or "0" and enums as their
    // numeric value, the forms readNumber and readFlag accept.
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
