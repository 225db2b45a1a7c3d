/*
 * Decodes imported text files to UTF-16, guesses their encoding, reads chapter numbers written in
 * Arabic or Chinese numerals, and splits the decoded text into chapters at heading lines.
 * decodeTextInto hands the bytes to one decoder per encoding; each appends to the caller's string
 * and reports damage through a Damage functor that writes U+FFFD and counts. detectEncoding checks
 * a BOM, then UTF-16 clues, then UTF-8 validity, and weighs GB18030 against UTF-8 by their share
 * of common Chinese characters. splitChapters finds headings with a HeadingFinder, built-in rules
 * or a parsed pattern, and turns them into FoundChapter ranges.
 */
#include "app/writing/import_text.hpp"

#include <algorithm>
#include <bitset>
#include <memory>

#include "runtime/charsets.hpp"

namespace core {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u < 0xE000; }
bool isLineEnd(char16_t u) { return u == u'\r' || u == u'\n'; }
// U+FEFF too: a BOM pasted in mid-file is nothing an author sees.
bool isBlank(char16_t u) {
    return u == u' ' || u == u'\t' || u == 0x3000 || u == 0xA0 || u == 0xFEFF || u == u'\v' || u == u'\f';
}

void appendUnits(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
}

// The length of the UTF-8 character at p (and its code point); 0 where none begins, -1 where the bytes
// end inside one that would be whole.
int utf8At(const unsigned char* p, std::size_t left, char32_t& cp) {
    const unsigned char b = p[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    int n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    // lo and hi narrow only the second byte: at least A0 after E0 and 90 after F0 refuse overlong
    // forms, at most 9F after ED refuses encoded surrogates, at most 8F after F4 stays below
    // U+110000. C0, C1 and F5..FF begin nothing.
    if (b >= 0xC2 && b <= 0xDF) n = 2, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, cp = b & 0x0F, lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, cp = b & 0x07, lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    for (int k = 1; k < n; ++k) {
        // Bytes running out before any bad byte give -1: E4 B8 at the end is -1, while E4 41 is 0.
        if (static_cast<std::size_t>(k) >= left) return -1;
        const unsigned char t = p[k];
        if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) return 0;
        cp = cp << 6 | (t & 0x3F);
    }
    return n;
}

// badAt, when given, receives the position in out of each replacement written; count is what
// decodeTextInto returns.
struct Damage {
    std::u16string& out;
    std::vector<std::size_t>* badAt;
    std::size_t count = 0;
    void operator()() {
        if (badAt) badAt->push_back(out.size());
        out.push_back(kReplacement);
        ++count;
    }
};

void decodeUtf8(std::string_view bytes, bool atEnd, Damage& bad) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::u16string& out = bad.out;
    for (std::size_t i = 0; i < bytes.size();) {
        if (p[i] < 0x80) {
            out.push_back(p[i++]);
            continue;
        }
        char32_t cp = 0;
        const int n = utf8At(p + i, bytes.size() - i, cp);
        // With atEnd set, a character cut by the end of the bytes is dropped without a
        // replacement. Without it, each of its bytes is damage: E4 B8 gives two replacements,
        // since B8 begins nothing.
        if (n == -1 && atEnd) return;
        // One replacement for the first byte only, then reading resumes at the next byte, so a
        // whole character right after a stray byte is still read.
        if (n <= 0) {
            bad();
            ++i;
            continue;
        }
        appendUnits(out, cp);
        i += static_cast<std::size_t>(n);
    }
}

void decodeUtf16(std::string_view bytes, bool big, bool atEnd, Damage& bad) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t k) {
        const unsigned b0 = p[2 * k], b1 = p[2 * k + 1];
        return static_cast<char16_t>(big ? b0 << 8 | b1 : b1 << 8 | b0);
    };
    std::u16string& out = bad.out;
    for (std::size_t k = 0; k < units; ++k) {
        const char16_t u = unit(k);
        if (isHighSurrogate(u)) {
            // A high surrogate as the very last unit of an even byte count is dropped as a cut
            // character when atEnd is set.
            if (k + 1 == units && atEnd && bytes.size() % 2 == 0) return;
            if (k + 1 < units && isLowSurrogate(unit(k + 1))) {
                out.push_back(u);
                out.push_back(unit(++k));
            } else {
                bad();
            }
        } else if (isLowSurrogate(u)) {
            bad();
        } else {
            out.push_back(u);
        }
    }
    // units = size / 2 leaves an odd last byte unread; it counts as damage only when atEnd is
    // false.
    if (bytes.size() % 2 != 0 && !atEnd) bad();
}

// Where a GB18030 file was cut: a lead byte, then a digit, then a lead of the four-byte form.
bool cutGbCode(const unsigned char* p, std::size_t n) {
    auto lead = [](unsigned char b) { return b >= 0x81 && b <= 0xFE; };
    return n >= 1 && n <= 3 && lead(p[0]) && (n < 2 || (p[1] >= 0x30 && p[1] <= 0x39)) && (n < 3 || lead(p[2]));
}

// The two-byte codes as the store reads them, taken from it once: 0 where none. The euro sign for A2E3,
// which GB18030 gives it and the store reads as GBK's private character.
const std::vector<char16_t>& twoByteCodes() {
    // A 65536-entry table indexed by lead << 8 | trail, filled on first use; only codes that
    // decodeStored turns into exactly one character below U+10000 get an entry.
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(0x10000, 0);
        std::u32string cp;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                const char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                cp.clear();
                if (rt::decodeStored(std::string_view(code, 2), cp) == rt::kAllConverted && cp.size() == 1 && cp[0] < 0x10000)
                    t[lead << 8 | trail] = static_cast<char16_t>(cp[0]);
            }
        }
        t[0xA2E3] = u'\u20AC';
        return t;
    }();
    return table;
}

void decodeGb(std::string_view bytes, bool atEnd, Damage& bad) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const char16_t* two = twoByteCodes().data();
    std::u16string& out = bad.out;
    std::u32string cp;
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        if (i + 1 < n) {
            // The table is the fast path; a zero entry falls through to the slower reading below.
            if (const char16_t u = two[b << 8 | p[i + 1]]) {
                out.push_back(u);
                i += 2;
                continue;
            }
        }
        // Four-byte codes, the store's one-byte euro, and damage: the store's own reading decides.
        cp.clear();
        const std::size_t length = std::min<std::size_t>(4, n - i);
        std::size_t used = 0;
        // Prefixes of 1 to 4 bytes are tried and the shortest that decodes completely to one
        // character is taken; a failed attempt clears cp for the next length.
        for (std::size_t k = 1; k <= length && used == 0; ++k)
            if (rt::decodeStored(bytes.substr(i, k), cp) == rt::kAllConverted && cp.size() == 1) used = k;
            else cp.clear();
        if (used != 0) {
            appendUnits(out, cp[0]);
            i += used;
            continue;
        }
        // With atEnd set, 1 to 3 bytes at the end that could begin a four-byte code are dropped;
        // anything else costs one replacement and a one-byte step.
        if (atEnd && cutGbCode(p + i, n - i)) return;
        bad();
        ++i;
    }
}

// Characters Chinese prose is made of: ASCII, GB2312's punctuation and full-width rows and its 3,755
// common hanzi. Each reading of the same bytes is judged by its share of them.
const std::bitset<0x10000>& commonChars() {
    // The 65536 bits are built once on the heap. Rows A1 and A3 and leads B0..D7 are read, and
    // U+E000..U+F8FF is left out.
    static const std::unique_ptr<const std::bitset<0x10000>> set = [] {
        auto s = std::make_unique<std::bitset<0x10000>>();
        for (char16_t c = 0x20; c < 0x7F; ++c) s->set(c);
        s->set(u'\t').set(u'\r').set(u'\n');
        auto row = [&](unsigned lead) {
            for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
                const char32_t u = rt::gbkTwoByteCode(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
                if (u != 0 && u < 0x10000 && !(u >= 0xE000 && u < 0xF900)) s->set(u);
            }
        };
        row(0xA1);
        row(0xA3);
        for (unsigned lead = 0xB0; lead <= 0xD7; ++lead) row(lead);
        return std::unique_ptr<const std::bitset<0x10000>>(std::move(s));
    }();
    return *set;
}

// The share of common characters among those outside ASCII, which both readings hold alike.
double commonShare(std::u16string_view text) {
    const auto& common = commonChars();
    std::size_t wide = 0, hits = 0;
    for (const char16_t u : text) {
        if (u < 0x80) continue;
        ++wide;
        if (common[u]) ++hits;
    }
    // Text with no characters above ASCII scores 1.0.
    return wide == 0 ? 1.0 : static_cast<double>(hits) / static_cast<double>(wide);
}

}  // namespace

// out is appended to and never cleared, so a caller can decode bytes in pieces, passing atEnd as
// described at decodeUtf8.
std::size_t decodeTextInto(std::string_view bytes, TextEncoding e, bool atEnd, std::u16string& out,
                           std::vector<std::size_t>* badAt) {
    Damage bad{out, badAt};
    switch (e) {
    case TextEncoding::Utf8: decodeUtf8(bytes, atEnd, bad); break;
    case TextEncoding::Utf16Le: decodeUtf16(bytes, false, atEnd, bad); break;
    case TextEncoding::Utf16Be: decodeUtf16(bytes, true, atEnd, bad); break;
    case TextEncoding::Gb18030: decodeGb(bytes, atEnd, bad); break;
    }
    return bad.count;
}

std::u16string decodeText(std::string_view bytes, TextEncoding e, std::size_t* badBytes) {
    switch (e) {
    // Only a BOM of the chosen encoding is removed; any other leading bytes are decoded as text.
    case TextEncoding::Utf8: if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3); break;
    case TextEncoding::Utf16Le: if (bytes.starts_with("\xFF\xFE")) bytes.remove_prefix(2); break;
    case TextEncoding::Utf16Be: if (bytes.starts_with("\xFE\xFF")) bytes.remove_prefix(2); break;
    case TextEncoding::Gb18030: if (bytes.starts_with("\x84\x31\x95\x33")) bytes.remove_prefix(4); break;
    }
    std::u16string out;
    // GB18030 and UTF-8 never take more units than bytes; UTF-16 half.
    out.reserve(e == TextEncoding::Utf16Le || e == TextEncoding::Utf16Be ? bytes.size() / 2 : bytes.size());
    // Decoded with atEnd set, so a character cut at the end of the file is dropped rather than
    // counted.
    const std::size_t bad = decodeTextInto(bytes, e, true, out);
    if (badBytes) *badBytes = bad;
    return out;
}

EncodingGuess detectEncoding(std::string_view bytes) {
    // one offers a single encoding with the given BOM and certainty flags.
    auto one = [](TextEncoding e, bool bom, bool sure) { return EncodingGuess{e, bom, sure, {e}}; };
    if (bytes.starts_with("\xEF\xBB\xBF")) return one(TextEncoding::Utf8, true, true);
    if (bytes.starts_with("\xFF\xFE")) return one(TextEncoding::Utf16Le, true, true);
    if (bytes.starts_with("\xFE\xFF")) return one(TextEncoding::Utf16Be, true, true);
    if (bytes.starts_with("\x84\x31\x95\x33")) return one(TextEncoding::Gb18030, true, true);

    // Only the first 256 KiB are examined.
    const std::string_view sample = bytes.substr(0, std::size_t{256} << 10);
    const auto* p = reinterpret_cast<const unsigned char*>(sample.data());

    // Text in UTF-8 or GB18030 holds no NUL; UTF-16 holds one in every ASCII character's unit. Hanzi put
    // zeros at either side (一 is 4E00), but never next to a line end: those decide, else ASCII does.
    std::size_t ends[2] = {0, 0}, ascii[2] = {0, 0};  // units read little-endian, big-endian
    auto text = [](unsigned char b) { return b == '\t' || b == '\r' || b == '\n' || (b >= 0x20 && b < 0x7F); };
    const std::size_t units = sample.size() / 2;
    for (std::size_t k = 0; k < units; ++k) {
        const unsigned char b0 = p[2 * k], b1 = p[2 * k + 1];
        // Index 0 counts units whose second byte is zero and whose first is a text character, the
        // little-endian reading; index 1 counts the mirror case, the big-endian reading.
        if (b1 == 0 && text(b0)) ++ascii[0], ends[0] += b0 == '\r' || b0 == '\n';
        if (b0 == 0 && text(b1)) ++ascii[1], ends[1] += b1 == '\r' || b1 == '\n';
    }
    for (int big = 0; big < 2; ++big) {
        const int other = 1 - big;
        // Example with 10000 units: at least 10 line ends on one side and none on the other
        // decide; failing that, at least 500 ASCII units on one side with under a quarter as many
        // on the other.
        if ((ends[big] >= std::max<std::size_t>(1, units / 1000) && ends[other] == 0) ||
            (ascii[big] >= std::max<std::size_t>(2, units / 20) && ascii[other] * 4 < ascii[big]))
            return one(big ? TextEncoding::Utf16Be : TextEncoding::Utf16Le, false, false);
    }

    std::size_t whole = 0, broken = 0;
    for (std::size_t i = 0; i < sample.size();) {
        char32_t cp = 0;
        const int n = utf8At(p + i, sample.size() - i, cp);
        // -1 arises only where the sample ends inside a character, so counting stops there.
        if (n == -1) break;
        if (n == 0) {
            ++broken;
            ++i;
            continue;
        }
        if (n > 1) ++whole;
        i += static_cast<std::size_t>(n);
    }
    // A sample of only ASCII reads the same either way, so UTF-8 is reported as certain.
    if (whole == 0 && broken == 0) return one(TextEncoding::Utf8, false, true);  // ASCII reads alike in both

    std::u16string gb;
    // gbWhole: the sample reads as GB18030 without a single replacement.
    const bool gbWhole = decodeTextInto(sample, TextEncoding::Gb18030, true, gb) == 0;
    if (broken == 0) {
        std::u16string u8;
        decodeTextInto(sample, TextEncoding::Utf8, true, u8);
        // Valid UTF-8 that is not valid GB18030 is certain UTF-8.
        if (!gbWhole) return one(TextEncoding::Utf8, false, true);
        const double u8Share = commonShare(u8), gbShare = commonShare(gb);
        // When both readings are whole, GB18030 wins only with a higher common share. Otherwise
        // UTF-8 wins, uncertain if the GB reading is still at least half common characters.
        if (gbShare > u8Share) return {TextEncoding::Gb18030, false, false, {TextEncoding::Gb18030, TextEncoding::Utf8}};
        if (gbShare >= 0.5) return {TextEncoding::Utf8, false, false, {TextEncoding::Utf8, TextEncoding::Gb18030}};
        return one(TextEncoding::Utf8, false, true);
    }
    // A damaged UTF-8 file stays UTF-8; GBK bytes make few whole UTF-8 characters and many that begin none.
    if (whole >= 8 * broken) return {TextEncoding::Utf8, false, false, {TextEncoding::Utf8, TextEncoding::Gb18030}};
    return one(TextEncoding::Gb18030, false, gbWhole);
}

// ---- numbers -------------------------------------------------------------------------------------------

namespace {

// A Chinese numeral's digit (0..9), or -1.
int chineseDigit(char16_t c) {
    switch (c) {
    case u'零': case u'〇': return 0;
    case u'一': case u'壹': return 1;
    case u'二': case u'两': case u'贰': case u'貳': return 2;
    case u'三': case u'叁': case u'參': return 3;
    case u'四': case u'肆': return 4;
    case u'五': case u'伍': return 5;
    case u'六': case u'陆': case u'陸': return 6;
    case u'七': case u'柒': return 7;
    case u'八': case u'捌': return 8;
    case u'九': case u'玖': return 9;
    default: return -1;
    }
}

std::uint64_t chineseUnit(char16_t c) {
    switch (c) {
    case u'十': case u'拾': return 10;
    case u'百': case u'佰': return 100;
    case u'千': case u'仟': return 1000;
    case u'万': case u'萬': return 10000;
    case u'亿': case u'億': return 100000000;
    default: return 0;
    }
}

int arabicDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'０' && c <= u'９') return c - u'０';
    return -1;
}

bool isNumberChar(char16_t c) { return arabicDigit(c) >= 0 || chineseDigit(c) >= 0 || chineseUnit(c) != 0; }

// These GCC/Clang builtins store the wrapped result in a and return true on overflow; the wrappers
// return true when the operation fit.
bool addTo(std::uint64_t& a, std::uint64_t b) { return !__builtin_add_overflow(a, b, &a); }
bool mulTo(std::uint64_t& a, std::uint64_t b) { return !__builtin_mul_overflow(a, b, &a); }

// section holds the value below 10000, wan the 万 group and total the 亿 groups. Worked: 三千零五十 puts
// 3000 in section, 零 sets zero, 五十 adds 50, giving 3050; 一万二千 sets wan to 10000 and section to
// 2000, giving 12000.
std::optional<std::uint64_t> unitNumber(std::u16string_view s) {
    std::uint64_t total = 0, wan = 0, section = 0;
    std::uint64_t lastSmall = 10000;  // 十百千 descend within their group
    bool seenWan = false, seenYi = false;
    int digit = -1;
    bool zero = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (const int d = chineseDigit(c); d >= 0) {
            // A digit may not follow a digit; 零 reaches this check too, so 三零 is refused.
            if (digit >= 0) return std::nullopt;  // 二二十
            if (d == 0) {
                // A leading 零 is refused.
                if (i == 0) return std::nullopt;
                zero = true;
                continue;
            }
            // 两 only counts hundreds and more: 两千, never 两 or 二十两.
            if (c == u'两' && (i + 1 == s.size() || chineseUnit(s[i + 1]) < 100)) return std::nullopt;
            digit = d;
            continue;
        }
        const std::uint64_t u = chineseUnit(c);
        if (u == 0) return std::nullopt;
        if (u < 10000) {
            std::uint64_t d = static_cast<std::uint64_t>(digit);
            if (digit < 0) {
                // 十二, 十万, 一千零十: a lone 十 is one ten; 百 or 千 always want their digit.
                if (u != 10 || (section != 0 && !zero)) return std::nullopt;
                d = 1;
            }
            // Small units must descend: 十百 fails because 百 is not below the 10 recorded after 十.
            if (u >= lastSmall) return std::nullopt;
            std::uint64_t add = d;
            if (!mulTo(add, u) || !addTo(section, add)) return std::nullopt;
            lastSmall = u;
        } else {
            std::uint64_t part = section;
            if (digit >= 0 && !addTo(part, static_cast<std::uint64_t>(digit))) return std::nullopt;
            if (u == 10000) {
                if (seenWan || part == 0 || !mulTo(part, 10000)) return std::nullopt;  // 一万二万, 万
                wan = part;
                seenWan = true;
            } else {
                // 一万亿 is one group of 亿; a second 亿 is none.
                if (seenYi || !addTo(part, wan) || part == 0) return std::nullopt;
                if (!mulTo(part, 100000000) || !addTo(total, part)) return std::nullopt;
                wan = 0;
                seenYi = true;
                seenWan = false;
            }
            section = 0;
            lastSmall = 10000;
        }
        digit = -1;
        zero = false;
    }
    if (zero && digit < 0) return std::nullopt;  // 一百零
    // 一百五 and 一万五 say 150 and 15000 in speech but 105 and 10005 by the rules: refuse to guess.
    if (digit >= 0 && !zero && lastSmall != 10) return std::nullopt;
    std::uint64_t n = total;
    // A trailing digit is added last, as in 十二: section 10 plus digit 2 gives 12.
    if (!addTo(n, wan) || !addTo(n, section) || (digit > 0 && !addTo(n, static_cast<std::uint64_t>(digit))))
        return std::nullopt;
    return n;
}

}  // namespace

std::optional<std::uint64_t> chapterNumber(std::u16string_view s) {
    // An empty string or one of more than 32 units is no number.
    if (s.empty() || s.size() > 32) return std::nullopt;
    bool arabic = true, units = false, chinese = true;
    for (const char16_t c : s) {
        arabic = arabic && arabicDigit(c) >= 0;
        chinese = chinese && (chineseDigit(c) >= 0 || chineseUnit(c) != 0);
        units = units || chineseUnit(c) != 0;
    }
    // Digits read positionally when all are Arabic, half- and full-width allowed, or all Chinese
    // with no unit; a string mixing Arabic and Chinese numerals fails both tests and is refused.
    if (arabic || (chinese && !units)) {
        // Digit by digit: 0105, ０１０５, 一〇五. 两 is no digit of its own.
        std::uint64_t n = 0;
        for (const char16_t c : s) {
            if (c == u'两') return std::nullopt;
            const int d = arabic ? arabicDigit(c) : chineseDigit(c);
            // A value too large for 64 bits is refused rather than wrapped.
            if (!mulTo(n, 10) || !addTo(n, static_cast<std::uint64_t>(d))) return std::nullopt;
        }
        return n;
    }
    if (!chinese) return std::nullopt;
    return unitNumber(s);
}

// ---- headings ------------------------------------------------------------------------------------------

namespace {

std::u16string_view trimmed(std::u16string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && isBlank(s[a])) ++a;
    while (b > a && isBlank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// What may stand between a heading's number and its title.
bool isTitleSeparator(char16_t c) {
    return isBlank(c) || c == u':' || c == u'：' || c == u'、' || c == u'.' || c == u'．' || c == u'-' ||
           c == u'—' || c == u'·' || c == u'_';
}

// A title after 第N章 and the like. Joined straight to it, a word that goes on a sentence (第三章的内容,
// 第二回里) makes no title; nor does one with a full stop in it or ending in a comma.
bool titleOk(std::u16string_view rest, bool joinedOk) {
    // An empty rest is a heading with no title.
    if (rest.empty()) return true;
    if (!isTitleSeparator(rest[0])) {
        if (!joinedOk) return false;
        // joinedOk is false for the fixed words, so 序章 followed straight by another character is
        // refused.
        static constexpr std::u16string_view kGoesOn = u"的了中里是和与也都就还又在内后前末讲说写完，。！？、；…";
        if (kGoesOn.find(rest[0]) != std::u16string_view::npos) return false;
    }
    if (rest.find(u'。') != std::u16string_view::npos) return false;
    const char16_t last = rest.back();
    return last != u'，' && last != u',' && last != u'；' && last != u'、';
}

HeadingKind builtInHeading(std::u16string_view line) {
    if (line[0] == u'第') {
        std::size_t j = 1;
        while (j < line.size() && isNumberChar(line[j])) ++j;
        // j == 1 means no numerals after 第; j == size means the line ends in numerals with no
        // marker, as in 第三.
        if (j == 1 || j == line.size()) return HeadingKind::None;
        const char16_t marker = line[j];
        if (marker != u'章' && marker != u'回' && marker != u'节' && marker != u'卷') return HeadingKind::None;
        // The numerals must also parse: 第十百章 is refused by chapterNumber.
        if (!chapterNumber(line.substr(1, j - 1)) || !titleOk(line.substr(j + 1), true)) return HeadingKind::None;
        return marker == u'卷' ? HeadingKind::Volume : HeadingKind::Chapter;
    }
    static constexpr std::u16string_view kWords[] = {u"序章", u"楔子", u"引子", u"番外", u"后记", u"尾声", u"完本感言"};
    for (const std::u16string_view word : kWords) {
        if (!line.starts_with(word)) continue;
        std::u16string_view rest = line.substr(word.size());
        if (word == u"番外") {
            // 番外一, 番外2, 番外篇, 番外之重逢
            std::size_t j = 0;
            while (j < rest.size() && isNumberChar(rest[j])) ++j;
            if (j > 0 && !chapterNumber(rest.substr(0, j))) return HeadingKind::None;
            rest.remove_prefix(j);
            // After 番外 and an optional number, 篇 or 之 may be followed straight by a title, as
            // 番外之重逢.
            if (!rest.empty() && (rest[0] == u'篇' || rest[0] == u'之')) return titleOk(rest.substr(1), true) ? HeadingKind::Chapter : HeadingKind::None;
        }
        return titleOk(rest, false) ? HeadingKind::Chapter : HeadingKind::None;
    }
    return HeadingKind::None;
}

struct Token {
    enum Kind : std::uint8_t { Literal, Blanks, Number, Rest } kind;
    char16_t c;
};
struct Alternative {
    bool volume = false;
    std::vector<Token> tokens;
};

// '|' separates alternatives, '\' takes the next character literally, a leading 卷= marks a volume
// alternative, {n} is a number, '*' only at the end of an alternative matches the rest, and each
// run of blanks is one token. An alternative without tokens (from "||" or a bare 卷=) is dropped.
// Example: 第{n}章 *|卷=第{n}卷.
std::vector<Alternative> parsePattern(std::u16string_view pattern) {
    std::vector<Alternative> alts;
    Alternative alt;
    auto finish = [&] {
        if (!alt.tokens.empty()) alts.push_back(std::move(alt));
        alt = {};
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (c == u'|') {
            finish();
        } else if (c == u'\\' && i + 1 < pattern.size()) {
            alt.tokens.push_back({Token::Literal, pattern[++i]});
        } else if (c == u'卷' && alt.tokens.empty() && !alt.volume && i + 1 < pattern.size() && pattern[i + 1] == u'=') {
            alt.volume = true;
            ++i;
        } else if (c == u'{' && pattern.substr(i, 3) == u"{n}") {
            alt.tokens.push_back({Token::Number, 0});
            i += 2;
        } else if (c == u'*' && (i + 1 == pattern.size() || pattern[i + 1] == u'|')) {
            alt.tokens.push_back({Token::Rest, 0});
        } else if (isBlank(c)) {
            if (alt.tokens.empty() || alt.tokens.back().kind != Token::Blanks) alt.tokens.push_back({Token::Blanks, 0});
        } else {
            alt.tokens.push_back({Token::Literal, c});
        }
    }
    finish();
    return alts;
}

// One pass, no going back: a number takes every numeral it can, blanks every blank.
bool matches(const Alternative& alt, std::u16string_view line) {
    std::size_t i = 0;
    for (const Token& t : alt.tokens) {
        switch (t.kind) {
        case Token::Literal:
            if (i == line.size() || line[i] != t.c) return false;
            ++i;
            break;
        case Token::Blanks:
            while (i < line.size() && isBlank(line[i])) ++i;
            break;
        case Token::Number: {
            std::size_t j = i;
            while (j < line.size() && isNumberChar(line[j])) ++j;
            if (j == i || !chapterNumber(line.substr(i, j - i))) return false;
            i = j;
            break;
        }
        case Token::Rest: i = line.size(); break;
        }
    }
    // A match must use the whole line.
    return i == line.size();
}

class HeadingFinder {
public:
    // An empty pattern selects the built-in rules; any other pattern is parsed once here.
    explicit HeadingFinder(const SplitRules& rules) : builtIn_(rules.pattern.empty()), alts_(parsePattern(rules.pattern)) {}

    // `line` trimmed, not empty.
    [[nodiscard]] HeadingKind kind(std::u16string_view line) const {
        // A line longer than kMaxHeading is never a heading.
        if (line.size() > kMaxHeading) return HeadingKind::None;
        if (builtIn_) return builtInHeading(line);
        for (const Alternative& alt : alts_)
            if (matches(alt, line)) return alt.volume ? HeadingKind::Volume : HeadingKind::Chapter;
        return HeadingKind::None;
    }

private:
    bool builtIn_;
    std::vector<Alternative> alts_;
};

// Each run of blanks becomes one ASCII space: 第一章 followed by U+3000 and a space, then 开始, gives
// 第一章 开始.
std::u16string headingName(std::u16string_view line) {
    std::u16string name;
    name.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!isBlank(line[i])) {
            name.push_back(line[i]);
        } else if (!isBlank(line[i - 1])) {
            name.push_back(u' ');  // never at either end: the line is trimmed
        }
    }
    return name;
}

std::size_t lineEndAt(std::u16string_view text, std::size_t from) {
    while (from < text.size() && !isLineEnd(text[from])) ++from;
    return from;
}

std::size_t nextLine(std::u16string_view text, std::size_t end) {
    // CR, LF or CR LF each count as one break; at the end of the text the position is returned as
    // it is.
    if (end < text.size() && text[end] == u'\r') ++end;
    if (end < text.size() && text[end] == u'\n') ++end;
    return end;
}

bool blankOrLineEnd(char16_t c) { return isBlank(c) || isLineEnd(c); }

// [begin, end) narrowed to its first non-blank line's start and its last non-blank character's end.
// A blank range stays empty at `begin`.
std::pair<std::size_t, std::size_t> bodyRange(std::u16string_view text, std::size_t begin, std::size_t end) {
    // Trailing blanks and line ends are cut first; a range holding some other character guarantees
    // the line walk below finds it before `end`.
    std::size_t last = end;
    while (last > begin && blankOrLineEnd(text[last - 1])) --last;
    if (last == begin) return {begin, begin};
    std::size_t first = begin;
    for (std::size_t line = begin;;) {
        std::size_t k = line;
        while (k < end && isBlank(text[k])) ++k;
        if (k < end && !isLineEnd(text[k])) {
            // first is the start of that line, not of its first character, so the body keeps its
            // opening indent.
            first = line;
            break;
        }
        line = nextLine(text, k);
    }
    return {first, last};
}

}  // namespace

HeadingKind headingKind(std::u16string_view line, const SplitRules& rules) {
    const std::u16string_view t = trimmed(line);
    // A string holding a line end is not one line and is refused; the pattern is parsed on every
    // call.
    if (t.empty() || lineEndAt(t, 0) != t.size()) return HeadingKind::None;
    return HeadingFinder(rules).kind(t);
}

std::vector<FoundChapter> splitChapters(std::u16string_view text, const SplitRules& rules) {
    const HeadingFinder finder(rules);
    struct Heading {
        std::size_t begin, body;  // the line's start, the next line's
        HeadingKind kind;
        std::u16string name;
    };
    std::vector<Heading> headings;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = lineEndAt(text, at);
        const std::u16string_view line = trimmed(text.substr(at, end - at));
        const std::size_t next = nextLine(text, end);
        // Blank lines are never headings; lines are trimmed before they are judged and named.
        if (!line.empty()) {
            if (const HeadingKind k = finder.kind(line); k != HeadingKind::None)
                headings.push_back({at, next, k, headingName(line)});
        }
        at = next;
    }

    std::vector<FoundChapter> chapters;
    auto add = [&](std::u16string name, std::size_t headingBegin, std::size_t begin, std::size_t end,
                   const std::u16string& volume) {
        const auto [b, e] = bodyRange(text, begin, end);
        chapters.push_back({std::move(name), b, e, volume, headingBegin});
    };
    const std::size_t firstHeading = headings.empty() ? text.size() : headings[0].begin;
    // Text before the first heading becomes a preface only when it holds a non-blank character:
    // for blank text bodyRange returns {0, 0}.
    if (bodyRange(text, 0, firstHeading).second != 0) add(std::u16string(kPrefaceName), 0, 0, firstHeading, {});

    std::u16string volume;
    const Heading* pending = nullptr;  // a volume line waiting to name the next chapter
    for (std::size_t i = 0; i < headings.size(); ++i) {
        const Heading& h = headings[i];
        const std::size_t bodyEnd = i + 1 < headings.size() ? headings[i + 1].begin : text.size();
        if (h.kind == HeadingKind::Volume) {
            // An earlier volume still waiting, with no chapter since, becomes a chapter of its own
            // with an empty body.
            if (pending) add(pending->name, pending->begin, pending->body, pending->body, volume);
            pending = nullptr;
            volume = h.name;
            // A volume line becomes its own chapter when volumeAsChapter is set or text stands
            // before the next heading; otherwise it waits to prefix the next chapter's name.
            if (rules.volumeAsChapter || bodyRange(text, h.body, bodyEnd).second != h.body) {
                add(h.name, h.begin, h.body, bodyEnd, volume);
            } else {
                pending = &h;
            }
            continue;
        }
        if (pending) {
            // Merged, the chapter takes the volume line as its heading but its body from after the
            // chapter line: 第一卷 and 第一章 开始 give 第一卷 第一章 开始.
            add(pending->name + u' ' + h.name, pending->begin, h.body, bodyEnd, volume);
            pending = nullptr;
        } else {
            add(h.name, h.begin, h.body, bodyEnd, volume);
        }
    }
    // A volume line with no chapter after it still becomes an empty chapter.
    if (pending) add(pending->name, pending->begin, pending->body, pending->body, volume);
    return chapters;
}

std::u16string chapterText(std::u16string_view text, const FoundChapter& chapter) {
    const std::u16string_view body = text.substr(chapter.textBegin, chapter.textEnd - chapter.textBegin);
    std::u16string out;
    // Every CR, LF or CR LF becomes CR LF; the reserve leaves a sixteenth extra for bare line ends
    // that grow.
    out.reserve(body.size() + body.size() / 16);
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char16_t c = body[i];
        if (c == u'\r' || c == u'\n') {
            out += u"\r\n";
            if (c == u'\r' && i + 1 < body.size() && body[i + 1] == u'\n') ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<Unstorable> unstorable(std::u16string_view text, const std::vector<FoundChapter>& chapters) {
    std::vector<Unstorable> found;
    // line is 1-based and counts CR LF once. A character is given the last chapter whose heading
    // starts at or before it, and index 0 before the second chapter's heading.
    std::size_t line = 1, chapter = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        while (chapter + 1 < chapters.size() && chapters[chapter + 1].headingBegin <= i) ++chapter;
        if (c == u'\n' || c == u'\r') {
            if (!(c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) ++line;
            continue;
        }
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            ++i;
            continue;
        }
        // Flagged: C0 controls except tab, C1 controls, U+FFFD (including those written by
        // decoding) and unpaired surrogate halves. Line ends and whole pairs were passed over
        // above.
        const bool bad = (c < 0x20 && c != u'\t') || (c >= 0x7F && c < 0xA0) || c == kReplacement ||
                         isHighSurrogate(c) || isLowSurrogate(c);
        if (bad) found.push_back({c, chapter, line});
    }
    return found;
}

}  // namespace core
