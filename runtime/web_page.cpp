#include "runtime/web_page.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "runtime/text.hpp"

namespace rt {

namespace {

bool isAsciiSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAsciiAlpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
// Folds ASCII capitals only; every other character is returned unchanged.
char32_t lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

int hexValue(wchar_t c) {
    auto ch = lower(static_cast<char32_t>(c));
    // Gives 0 to 15 for a hex digit in either case and -1 for anything else, so callers can test
    // for decimal digits by rejecting values above 9.
    return isAsciiDigit(ch) ? static_cast<int>(ch - '0') : ch >= 'a' && ch <= 'f' ? static_cast<int>(ch - 'a' + 10) : -1;
}

bool startsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(static_cast<char32_t>(text[i])) != lower(static_cast<char32_t>(prefix[i]))) return false;
    }
    return true;
}

// The character at i of wide text, i left on its last unit; a lone half of a pair is U+FFFD.
char32_t wholeCharacterAt(std::wstring_view text, std::size_t& i) {
    const auto cp = static_cast<char32_t>(text[i]);
    if (cp < 0xD800 || cp >= 0xE000) return cp;
    // A high half takes the next unit only when that unit is a low half; i then moves onto it, so
    // the caller's ++i steps past the whole pair.
    if (cp < 0xDC00 && i + 1 < text.size()) {
        const auto low = static_cast<char32_t>(text[i + 1]);
        if (low >= 0xDC00 && low < 0xE000) {
            ++i;
            // E.g. 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            return 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return 0xFFFD;
}

std::wstring decodeUtf16(std::string_view bytes, bool bigEndian) {
    std::wstring out;
    // Reads two bytes per unit; an odd byte left at the end is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        char32_t unit = bigEndian ? (a << 8 | b) : (b << 8 | a);
        // A high half joins a second unit only when a full unit follows and that unit is a low
        // half; otherwise it falls through to the replacement below.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            auto c = static_cast<unsigned char>(bytes[i + 2]), d = static_cast<unsigned char>(bytes[i + 3]);
            char32_t low = bigEndian ? (c << 8 | d) : (d << 8 | c);
            if (low >= 0xDC00 && low < 0xE000) {
                appendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A half of a pair on its own is no character, as in the UTF-8 reader.
        appendCodePoint(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
    }
    return out;
}

enum class Charset { Unknown, Utf8, Gbk };

Charset charsetOfLabel(std::string_view label) {
    static constexpr std::string_view kUtf8[] = {"utf-8", "utf8", "unicode-1-1-utf-8"};
    static constexpr std::string_view kGbk[] = {"gbk",     "gb2312",  "gb_2312", "gb_2312-80", "gb18030",  "x-gbk",
                                                "cp936",   "windows-936", "chinese", "csgb2312", "iso-ir-58", "euc-cn"};
    // Labels must already be in lower case and trimmed, as valueAfter returns them; any other
    // label stays Unknown.
    if (std::find(std::begin(kUtf8), std::end(kUtf8), label) != std::end(kUtf8)) return Charset::Utf8;
    if (std::find(std::begin(kGbk), std::end(kGbk), label) != std::end(kGbk)) return Charset::Gbk;
    return Charset::Unknown;
}

// The value after `key` = in a tag, quotes and spaces skipped, lower case.
std::string valueAfter(std::string_view tag, std::string_view key) {
    // Each occurrence of key is tried, even one inside a longer word or a value, and one not
    // followed by optional spaces and '=' is passed over; in content="text/html; charset=gbk" the
    // search finds charset and returns gbk.
    for (std::size_t at = tag.find(key); at != std::string_view::npos; at = tag.find(key, at + 1)) {
        std::size_t i = at + key.size();
        while (i < tag.size() && isAsciiSpace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && (isAsciiSpace(static_cast<unsigned char>(tag[i])) || tag[i] == '"' || tag[i] == '\'')) ++i;
        std::string value;
        // The value ends at the first character that is not a letter, digit or one of -_.: so a
        // closing quote, ';' or space stops it.
        while (i < tag.size()) {
            char c = tag[i];
            bool keep = isAsciiAlpha(static_cast<unsigned char>(c)) || isAsciiDigit(static_cast<unsigned char>(c)) ||
                        c == '-' || c == '_' || c == '.' || c == ':';
            if (!keep) break;
            value.push_back(static_cast<char>(lower(static_cast<unsigned char>(c))));
            ++i;
        }
        // An empty value, as in charset="", moves on to the next occurrence instead of ending the
        // search.
        if (!value.empty()) return value;
    }
    return {};
}

// Browsers look for the declaration near the start only; 4 KB leaves room for long heads.
Charset declaredCharset(std::string_view bytes) {
    // The copy is lower-cased in place, so the tag, key and label matches below need no case
    // folding.
    std::string head(bytes.substr(0, 4096));
    for (char& c : head) c = static_cast<char>(lower(static_cast<unsigned char>(c)));
    if (head.starts_with("<?xml")) {
        std::size_t end = head.find("?>");
        // Without '?>' end is npos, and the whole head is searched.
        Charset c = charsetOfLabel(valueAfter(std::string_view(head).substr(0, end), "encoding"));
        if (c != Charset::Unknown) return c;
    }
    for (std::size_t at = head.find("<meta"); at != std::string::npos; at = head.find("<meta", at + 5)) {
        std::size_t end = head.find('>', at);
        // A meta tag with no '>' is searched to the end of the head; the first meta giving a known
        // charset wins, so an unknown label in an earlier tag does not stop the search.
        Charset c = charsetOfLabel(valueAfter(std::string_view(head).substr(at, end == std::string::npos ? end : end - at), "charset"));
        if (c != Charset::Unknown) return c;
    }
    return Charset::Unknown;
}

std::wstring decodeDocument(std::string_view bytes) {
    // A byte order mark overrides any declaration and is stripped before decoding.
    if (bytes.starts_with("\xEF\xBB\xBF")) return decodeUtf8(bytes.substr(3), nullptr);
    if (bytes.starts_with("\xFF\xFE")) return decodeUtf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return decodeUtf16(bytes.substr(2), true);
    switch (declaredCharset(bytes)) {
        case Charset::Utf8: return decodeUtf8(bytes, nullptr);
        case Charset::Gbk: return toWide(bytes);
        case Charset::Unknown: break;
    }
    // Undeclared text is kept as UTF-8 only when it decodes validly; otherwise it goes through
    // toWide, the same call a GBK declaration takes.
    bool valid = false;
    std::wstring asUtf8 = decodeUtf8(bytes, &valid);
    return valid ? asUtf8 : toWide(bytes);
}

struct NamedEntity {
    std::wstring_view name;
    char32_t value;
};

// Names are compared exactly, so references are case-sensitive: &AMP; is not found and stays as
// text.
constexpr NamedEntity kEntities[] = {
    {L"amp", '&'},       {L"lt", '<'},         {L"gt", '>'},         {L"quot", '"'},       {L"apos", '\''},
    {L"nbsp", 0xA0},     {L"copy", 0xA9},      {L"reg", 0xAE},       {L"trade", 0x2122},   {L"middot", 0xB7},
    {L"times", 0xD7},    {L"divide", 0xF7},    {L"yen", 0xA5},       {L"laquo", 0xAB},     {L"raquo", 0xBB},
    {L"ndash", 0x2013},  {L"mdash", 0x2014},   {L"lsquo", 0x2018},   {L"rsquo", 0x2019},   {L"ldquo", 0x201C},
    {L"rdquo", 0x201D},  {L"hellip", 0x2026},  {L"bull", 0x2022},    {L"ensp", 0x2002},    {L"emsp", 0x2003},
    {L"thinsp", 0x2009}, {L"deg", 0xB0},       {L"plusmn", 0xB1},    {L"sect", 0xA7},      {L"para", 0xB6},
};

// Decodes the reference at text[i] == '&'; returns the characters it takes, 0 when it is none.
std::size_t decodeEntity(std::wstring_view text, std::size_t i, char32_t& value) {
    std::size_t j = i + 1;
    if (j < text.size() && text[j] == '#') {
        ++j;
        // Hex digits count only after x or X; in a decimal reference a letter from a to f ends the
        // digits.
        bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
        if (hex) ++j;
        std::uint32_t v = 0;
        std::size_t digits = 0;
        for (; j < text.size(); ++j, ++digits) {
            int d = hexValue(text[j]);
            if (d < 0 || (!hex && d > 9)) break;
            // Once v passes 0x10FFFF it stops growing, so a long run of digits cannot wrap it
            // round into a valid value; the check below then turns it into U+FFFD.
            if (v <= 0x10FFFF) v = v * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        }
        // &# or &#x with no digits is no reference, and the caller then takes the '&' as text.
        if (digits == 0) return 0;
        // The semicolon is optional and counted only when present: '&#65;' takes 5 characters,
        // '&#65 ' takes 4.
        if (j < text.size() && text[j] == ';') ++j;
        // Zero, values beyond 0x10FFFF and surrogate halves all become U+FFFD.
        value = v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) ? 0xFFFD : v;
        return j - i;
    }
    // A name is read as up to 10 letters or digits; a longer run is cut at 10 and then fails to
    // match.
    std::size_t start = j;
    while (j < text.size() && j - start < 10 && (isAsciiAlpha(static_cast<char32_t>(text[j])) || isAsciiDigit(static_cast<char32_t>(text[j])))) ++j;
    std::wstring_view name = text.substr(start, j - start);
    bool terminated = j < text.size() && text[j] == ';';
    for (const auto& e : kEntities) {
        if (e.name != name) continue;
        // The five oldest references are honoured without the semicolon, as browsers do.
        if (!terminated && e.value > 0xFF) return 0;
        value = e.value;
        // The count covers the '&', the name and the semicolon when present: '&amp;' returns 5.
        return j - i + (terminated ? 1 : 0);
    }
    return 0;
}

// Elements whose content is not page text, or is the title; their end tag closes them whatever lies inside.
bool isRawElement(std::wstring_view name) {
    return name == L"script" || name == L"style" || name == L"title" || name == L"noscript" || name == L"template" ||
           name == L"iframe" || name == L"object";
}

// 2: a blank line around it; 1: it starts on a line of its own; 0: inline.
int breakOf(std::wstring_view name) {
    static constexpr std::wstring_view kParagraphs[] = {L"p",  L"h1", L"h2",    L"h3",         L"h4",  L"h5",
                                                        L"h6", L"ul", L"ol",    L"dl",         L"pre", L"table",
                                                        L"hr", L"blockquote", L"form", L"fieldset"};
    static constexpr std::wstring_view kLines[] = {L"div",     L"li",     L"tr",     L"dt",      L"dd",     L"body",
                                                   L"section", L"article", L"header", L"footer", L"nav",    L"aside",
                                                   L"main",    L"address", L"center", L"figure", L"figcaption",
                                                   L"caption", L"option",  L"legend", L"html",   L"tbody",  L"thead"};
    // A name found in neither list is inline and adds no break.
    if (std::find(std::begin(kParagraphs), std::end(kParagraphs), name) != std::end(kParagraphs)) return 2;
    if (std::find(std::begin(kLines), std::end(kLines), name) != std::end(kLines)) return 1;
    return 0;
}

// Collects visible text: runs of ASCII white space become one space, except inside <pre>.
class TextBuilder {
public:
    void character(char32_t c, bool fromReference = false) {
        // Outside <pre> any ASCII white space only marks a pending space; characters from
        // references are exempt, so &#32; always reaches the text.
        if (!fromReference && preDepth_ == 0 && isAsciiSpace(c)) {
            pendingSpace_ = true;
            return;
        }
        // Inside <pre> CR is dropped and LF kept as a line end, so CRLF and LF both give one
        // break.
        if (!fromReference && preDepth_ > 0 && (c == '\r' || c == '\n')) {
            if (c == '\n') out_.push_back(L'\n');
            pendingSpace_ = false;
            return;
        }
        // A pending space is written only between visible text, never at the very start or just
        // after a line end.
        if (pendingSpace_ && !out_.empty() && out_.back() != L'\n') out_.push_back(L' ');
        pendingSpace_ = false;
        appendCodePoint(out_, c);
    }
    // At least `lines` line ends before what follows; none at the very start.
    void breakLines(int lines) {
        pendingSpace_ = false;
        if (out_.empty()) return;
        int have = 0;
        // Counts the line ends already at the end; e.g. text ending in one '\n' with lines = 2
        // gets one more.
        for (auto it = out_.rbegin(); it != out_.rend() && *it == L'\n'; ++it) ++have;
        for (; have < lines; ++have) out_.push_back(L'\n');
    }
    // Unlike breakLines, <br> always adds a line end, even after others, so consecutive <br> tags
    // give blank lines.
    void forcedBreak() {
        pendingSpace_ = false;
        out_.push_back(L'\n');
    }
    // Cells are parted by one space at most, and only if text follows.
    void separate() { pendingSpace_ = true; }
    // Counts nested <pre> so an inner end tag does not end preformatting early; an end tag with no
    // start leaves the count at 0.
    void enterPre(bool enter) { preDepth_ += enter ? 1 : (preDepth_ > 0 ? -1 : 0); }

    std::wstring finish() {
        std::wstring result;
        std::size_t lineStart = 0;
        for (wchar_t c : out_) {
            // At each line end the line's trailing spaces and tabs are dropped; lineStart keeps
            // the trim from reaching into the previous line.
            if (c == L'\n') {
                while (result.size() > lineStart && (result.back() == L' ' || result.back() == L'\t')) result.pop_back();
                result.push_back(L'\n');
                lineStart = result.size();
            } else {
                // No-break spaces (the nbsp reference's value) become ordinary spaces only here,
                // after collapsing, so they were kept as text while collapsing.
                result.push_back(c == static_cast<wchar_t>(0xA0) ? L' ' : c);
            }
        }
        while (!result.empty() && (result.back() == L'\n' || result.back() == L' ' || result.back() == L'\t')) result.pop_back();
        while (!result.empty() && result.front() == L'\n') result.erase(0, 1);
        // The result has no line ends at either end and no trailing spaces or tabs.
        return result;
    }

private:
    std::wstring out_;
    bool pendingSpace_ = false;
    int preDepth_ = 0;
};

// Used for the title: references decode and white space collapses to single spaces.
std::wstring collapsedText(std::wstring_view raw) {
    TextBuilder b;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char32_t v = 0;
        if (raw[i] == L'&') {
            if (std::size_t n = decodeEntity(raw, i, v)) {
                b.character(v, true);
                // n - 1, because the loop's ++i adds the last one.
                i += n - 1;
                continue;
            }
        }
        b.character(static_cast<char32_t>(raw[i]));
    }
    return b.finish();
}

// End of the tag starting at text[i] == '<': the index after its '>', quoted attribute values skipped.
std::size_t tagEnd(std::wstring_view text, std::size_t i) {
    wchar_t previous = 0;
    for (std::size_t j = i + 1; j < text.size(); ++j) {
        wchar_t c = text[j];
        // A quote opens a value only right after '=', with spaces allowed between, since spaces do
        // not update previous; a quote anywhere else, such as a stray apostrophe, is an ordinary
        // character.
        if ((c == L'"' || c == L'\'') && previous == L'=') {
            std::size_t close = text.find(c, j + 1);
            // An unclosed quote runs the tag to the end of the text.
            if (close == std::wstring_view::npos) return text.size();
            j = close;
            previous = c;
            continue;
        }
        if (c == L'>') return j + 1;
        if (!isAsciiSpace(static_cast<char32_t>(c))) previous = c;
    }
    return text.size();
}

// Index of the end tag </name> from `from`, or the end of the text.
std::size_t findEndTag(std::wstring_view text, std::size_t from, std::wstring_view name) {
    for (std::size_t at = text.find(L"</", from); at != std::wstring_view::npos; at = text.find(L"</", at + 2)) {
        std::wstring_view rest = text.substr(at + 2);
        // The match ignores case, and the character after the name must not be a letter, so
        // </scripts> does not end a script while a space, digit or '>' after the name does.
        if (startsWithNoCase(rest, name) &&
            (rest.size() == name.size() || !isAsciiAlpha(static_cast<char32_t>(rest[name.size()])))) {
            return at;
        }
    }
    return text.size();
}

}  // namespace

WebAddress classifyAddress(std::wstring_view address) {
    while (!address.empty() && isAsciiSpace(static_cast<char32_t>(address.front()))) address.remove_prefix(1);
    while (!address.empty() && isAsciiSpace(static_cast<char32_t>(address.back()))) address.remove_suffix(1);
    // An empty or all-blank address gives a default WebAddress.
    if (address.empty()) return {};

    auto localPath = [](std::wstring_view path) {
        std::wstring p(path);
        std::replace(p.begin(), p.end(), L'/', L'\\');
        return WebAddress{AddressKind::Local, p};
    };
    // A letter and ':' followed by nothing or a slash is a drive path, as in 'c:', 'C:\x' and
    // 'c:/x'; 'c:foo' is not one.
    bool drive = address.size() >= 2 && isAsciiAlpha(static_cast<char32_t>(address[0])) && address[1] == L':' &&
                 (address.size() == 2 || address[2] == L'\\' || address[2] == L'/');
    // Both UNC forms, \\server and //server, are local too, and their forward slashes become
    // backslashes.
    if (drive || address.starts_with(L"\\\\") || address.starts_with(L"//")) return localPath(address);

    if (startsWithNoCase(address, L"file:")) {
        std::wstring_view rest = address.substr(5);
        while (rest.starts_with(L"/")) rest.remove_prefix(1);
        // '|' is accepted in place of ':' after a drive letter; it is replaced once the path is
        // decoded.
        bool hasDrive = rest.size() >= 2 && isAsciiAlpha(static_cast<char32_t>(rest[0])) && (rest[1] == L':' || rest[1] == L'|');
        // Percent escapes are UTF-8 bytes; the rest of the address is kept as it is.
        std::string bytes;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            // An escape needs two hex digits after '%', e.g. '%20' adds byte 0x20; otherwise the
            // '%' is kept as a character.
            int high = i + 2 < rest.size() && rest[i] == L'%' ? hexValue(rest[i + 1]) : -1;
            int low = high >= 0 ? hexValue(rest[i + 2]) : -1;
            if (low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
            } else {
                // Other characters are encoded again as UTF-8, so they decode together with the
                // escaped bytes.
                rt::appendUtf8(bytes, wholeCharacterAt(rest, i));
            }
        }
        std::wstring path = decodeUtf8(bytes, nullptr);
        if (hasDrive) {
            path[1] = L':';
            return localPath(path);
        }
        return localPath(L"\\\\" + path);
    }

    // A scheme is letters then ':'; "host:8080" is a host with a port, not a scheme.
    std::size_t colon = address.find(L':');
    // colon >= 2 keeps a single-letter prefix from counting as a scheme.
    if (colon != std::wstring_view::npos && colon >= 2 && isAsciiAlpha(static_cast<char32_t>(address[0]))) {
        bool scheme = std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(colon), [](wchar_t c) {
            auto ch = static_cast<char32_t>(c);
            return isAsciiAlpha(ch) || isAsciiDigit(ch) || ch == '+' || ch == '-' || ch == '.';
        });
        bool port = colon + 1 < address.size() && isAsciiDigit(static_cast<char32_t>(address[colon + 1]));
        if (scheme && !port) return {AddressKind::Web, std::wstring(address)};
    }
    return {AddressKind::Web, L"http://" + std::wstring(address)};
}

bool isPageName(std::wstring_view fileName) {
    std::size_t dot = fileName.rfind(L'.');
    if (dot == std::wstring_view::npos) return false;
    std::wstring_view ext = fileName.substr(dot + 1);
    // Only the text after the last dot counts, in any case: 'a.HTM' and 'b.html' pass, while
    // 'c.htmx' and 'd.htm.bak' do not.
    return (ext.size() == 3 || ext.size() == 4) && startsWithNoCase(ext, ext.size() == 3 ? L"htm" : L"html");
}

PageText readPage(std::string_view bytes) {
    std::wstring doc = decodeDocument(bytes);
    std::wstring_view text = doc;
    PageText page;
    bool titleSeen = false;
    TextBuilder body;
    // i advances inside each branch, so every branch must move it by at least one unit.
    for (std::size_t i = 0; i < text.size();) {
        wchar_t c = text[i];
        if (c == L'&') {
            char32_t v = 0;
            if (std::size_t n = decodeEntity(text, i, v)) {
                body.character(v, true);
                i += n;
                continue;
            }
        }
        if (c != L'<') {
            // wholeCharacterAt may step i onto the low half of a pair, and the ++i then moves past
            // it.
            body.character(wholeCharacterAt(text, i));
            ++i;
            continue;
        }
        std::wstring_view rest = text.substr(i);
        if (rest.starts_with(L"<!--")) {
            std::size_t end = text.find(L"-->", i + 4);
            i = end == std::wstring_view::npos ? text.size() : end + 3;
            continue;
        }
        // Doctypes and processing instructions end at the first '>', with no handling of quotes.
        if (rest.starts_with(L"<!") || rest.starts_with(L"<?")) {
            std::size_t end = text.find(L'>', i);
            i = end == std::wstring_view::npos ? text.size() : end + 1;
            continue;
        }
        bool closing = rest.starts_with(L"</");
        std::size_t nameStart = i + (closing ? 2 : 1);
        // A '<' or '</' not followed by a letter is kept as text, and scanning goes on from the
        // next unit.
        if (nameStart >= text.size() || !isAsciiAlpha(static_cast<char32_t>(text[nameStart]))) {
            body.character('<');  // a lone '<' is text
            ++i;
            continue;
        }
        std::size_t nameEnd = nameStart;
        std::wstring name;
        while (nameEnd < text.size() &&
               (isAsciiAlpha(static_cast<char32_t>(text[nameEnd])) || isAsciiDigit(static_cast<char32_t>(text[nameEnd])) || text[nameEnd] == L'-')) {
            name.push_back(static_cast<wchar_t>(lower(static_cast<char32_t>(text[nameEnd]))));
            ++nameEnd;
        }
        std::size_t end = tagEnd(text, i);
        // A tag ending in '/>' is self-closing, so <pre/> gets paragraph breaks but does not start
        // preformatting.
        bool selfClosing = end >= 2 && text[end - 2] == L'/';
        i = end;
        // A raw element's content is skipped unparsed up to its matching end tag; without one it
        // takes the rest of the document.
        if (!closing && isRawElement(name)) {
            std::size_t close = findEndTag(text, i, name);
            // Only the first title is kept; later titles are skipped like scripts.
            if (name == L"title" && !titleSeen) {
                page.title = collapsedText(text.substr(i, close - i));
                titleSeen = true;
            }
            i = close < text.size() ? tagEnd(text, close) : close;
            continue;
        }
        if (name == L"br") {
            body.forcedBreak();
        } else if (name == L"pre" && !selfClosing) {
            // Both <pre> and </pre> put a blank line around the block before the depth changes.
            body.breakLines(2);
            body.enterPre(!closing);
            // A line end right after <pre> is part of the markup, not of the text.
            if (!closing && i < text.size() && text[i] == L'\r') ++i;
            if (!closing && i < text.size() && text[i] == L'\n') ++i;
        } else if (name == L"td" || name == L"th") {
            body.separate();
        } else if (int lines = breakOf(name)) {
            body.breakLines(lines);
        }
    }
    page.text = body.finish();
    return page;
}

}  // namespace rt
