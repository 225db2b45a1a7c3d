/*
 * Converts text between GBK, GB18030, UTF-8 and the stored form through one set of lookup tables,
 * built on first use. build() starts from the system's two-byte decodings and fills gaps by the
 * private-use rule. It applies the deviation rows to get GB18030's two-byte table, then numbers
 * every remaining BMP code point in order to give its four-byte index. The converters only read
 * these tables; storedCharAt and putStored are the per-character steps of the stored form. The
 * strict functions stop at the first failure, while the wide-text wrappers substitute and go on.
 */
#include "runtime/charsets.hpp"

#include <array>
#include <cstdint>
#include <vector>


namespace rt {

namespace {

// 0x40..0xFE is 191 values; leaving out 0x7F gives 190.
constexpr int kTrails = 190;                    // 0x40..0xFE without 0x7F
// 126 leads times 190 trails gives 23940 entries, indexed lead-major as codeAt and indexOf number
// them.
constexpr std::size_t kTwoByteCodes = 126 * kTrails;  // leads 0x81..0xFE
// Checked by the four-byte formula: ((0x90-0x81)*10 + 0)*126 + 0)*10 + 0 = 15*10*126*10 = 189000.
constexpr std::uint32_t kSupplementaryStart = 189000;  // linear index of 0x90 0x30 0x81 0x30

// Closes the gap left by 0x7F: 0x40 maps to 0, 0x7E to 62, 0x80 to 63 and 0xFE to 189.
constexpr int trailIndex(unsigned char t) { return t < 0x7F ? t - 0x40 : t - 0x41; }
// Inverse of indexOf: index 0 gives 0x8140, and index 63 skips 0x7F to give 0x8180.
constexpr std::uint16_t codeAt(std::size_t i) {
    const auto lead = static_cast<unsigned>(0x81 + i / kTrails);
    const auto t = static_cast<unsigned>(i % kTrails);
    return static_cast<std::uint16_t>(lead << 8 | (t < 0x3F ? 0x40 + t : 0x41 + t));
}

// Windows' code page 936 puts its user-defined areas, and the codes it has no character for, in the
// private use area: AAA1-AFFE from U+E000, F8A1-FEFE from U+E234, A140-A7A0 from U+E4C6, and the 255
// codes GBK leaves unassigned (in rows A2-A9, D7 and FE) from U+E766 in the order of their codes.
char32_t userDefined(unsigned lead, unsigned trail) {
    // 94 trails per row: AAA1 gives U+E000 and AFFE gives U+E000 + 5*94 + 93 = U+E233, so F8A1
    // follows at U+E234.
    if (lead >= 0xAA && lead <= 0xAF && trail >= 0xA1) return 0xE000 + (lead - 0xAA) * 94 + (trail - 0xA1);
    // Seven rows of 94 end at U+E4C5, just before the next area.
    if (lead >= 0xF8 && lead <= 0xFE && trail >= 0xA1) return 0xE234 + (lead - 0xF8) * 94 + (trail - 0xA1);
    // Trails 0x40..0xA0 without 0x7F are 96 per row, and seven rows end at U+E765, just before the
    // unassigned codes.
    if (lead >= 0xA1 && lead <= 0xA7 && trail <= 0xA0) {
        return 0xE4C6 + (lead - 0xA1) * 96 + static_cast<unsigned>(trailIndex(static_cast<unsigned char>(trail)));
    }
    // 0 tells build that the code lies in none of the three areas.
    return 0;
}

// The two-byte codes GB18030-2000 gives characters where code page 936 has private-use ones:
// (first code, first character, how many in a row). GB18030-2005 adds A8BC, below.
struct Deviation {
    // The first two-byte code of a run; the run's codes and characters both rise by one per step.
    std::uint16_t code;
    char16_t first;
    std::uint16_t count;
};
// Each row covers `count` consecutive codes starting at `code`, mapped to `count` consecutive
// characters starting at `first`.
constexpr Deviation kGb18030Deviations[] = {
    {0xA2E3, 0x20AC, 1}, {0xA8BF, 0x01F9, 1}, {0xA989, 0x303E, 1}, {0xA98A, 0x2FF0, 12}, {0xFE50, 0x2E81, 1},
    {0xFE54, 0x2E84, 1}, {0xFE55, 0x3473, 1}, {0xFE56, 0x3447, 1}, {0xFE57, 0x2E88, 1}, {0xFE58, 0x2E8B, 1},
    {0xFE5A, 0x359E, 1}, {0xFE5B, 0x361A, 1}, {0xFE5C, 0x360E, 1}, {0xFE5D, 0x2E8C, 1}, {0xFE5E, 0x2E97, 1},
    {0xFE5F, 0x396E, 1}, {0xFE60, 0x3918, 1}, {0xFE62, 0x39CF, 1}, {0xFE63, 0x39DF, 1}, {0xFE64, 0x3A73, 1},
    {0xFE65, 0x39D0, 1}, {0xFE68, 0x3B4E, 1}, {0xFE69, 0x3C6E, 1}, {0xFE6A, 0x3CE0, 1}, {0xFE6B, 0x2EA7, 1},
    {0xFE6E, 0x2EAA, 1}, {0xFE6F, 0x4056, 1}, {0xFE70, 0x415F, 1}, {0xFE71, 0x2EAE, 1}, {0xFE72, 0x4337, 1},
    {0xFE73, 0x2EB3, 1}, {0xFE74, 0x2EB6, 2}, {0xFE77, 0x43B1, 1}, {0xFE78, 0x43AC, 1}, {0xFE79, 0x2EBB, 1},
    {0xFE7A, 0x43DD, 1}, {0xFE7B, 0x44D6, 1}, {0xFE7C, 0x4661, 1}, {0xFE7D, 0x464C, 1}, {0xFE80, 0x4723, 1},
    {0xFE81, 0x4729, 1}, {0xFE82, 0x477C, 1}, {0xFE83, 0x478D, 1}, {0xFE84, 0x2ECA, 1}, {0xFE85, 0x4947, 1},
    {0xFE86, 0x497A, 1}, {0xFE87, 0x497D, 1}, {0xFE88, 0x4982, 2}, {0xFE8A, 0x4985, 2}, {0xFE8C, 0x499F, 1},
    {0xFE8D, 0x499B, 1}, {0xFE8E, 0x49B7, 1}, {0xFE8F, 0x49B6, 1}, {0xFE92, 0x4CA3, 1}, {0xFE93, 0x4C9F, 3},
    {0xFE96, 0x4C77, 1}, {0xFE97, 0x4CA2, 1}, {0xFE98, 0x4D13, 7}, {0xFE9F, 0x4DAE, 1},
};

// Example: A2E3 gives (0xA2-0x81)*190 + (0xE3-0x41) = 33*190 + 162 = 6432. The caller must pass a
// lead in 0x81..0xFE and a trail that trailIndex accepts.
std::size_t indexOf(std::uint16_t code) {
    return static_cast<std::size_t>((code >> 8) - 0x81) * kTrails +
           static_cast<std::size_t>(trailIndex(static_cast<unsigned char>(code & 0xFF)));
}

// 0x81 0x30 0x81 0x30 up to 0x84 0x31 0xA4 0x39 in linear order; fourDecode is indexed directly by
// this linear value.
constexpr std::uint32_t kBmpFourByteCodes = 39420;  // linear indexes 0..39419 hold the BMP

// All tables are indexed either by the two-byte linear index or by the BMP code point; in every
// one, 0 means no mapping.
struct Tables {
    std::array<char16_t, kTwoByteCodes> gbkDecode{};
    std::array<char16_t, kTwoByteCodes> storedDecode{};  // GB18030-2005's two-byte codes, A2E3 as in GBK
    // Linear four-byte index to BMP code point, the inverse of gbFour.
    std::vector<char16_t> fourDecode = std::vector<char16_t>(kBmpFourByteCodes);
    // Per BMP code point: GBK's code (0x80 the one-byte euro sign), GB18030's two-byte code, and one
    // more than GB18030's four-byte linear index; 0 for none.
    std::vector<std::uint16_t> gbkEncode = std::vector<std::uint16_t>(0x10000);
    std::vector<std::uint16_t> gbEncode = std::vector<std::uint16_t>(0x10000);
    // Stored one higher than the linear index, so that index 0 (U+0080's four-byte code, where it
    // has no two-byte one) is told apart from none.
    std::vector<std::uint16_t> gbFour = std::vector<std::uint16_t>(0x10000);
};

Tables build() {
    Tables t;
    // A system table of any other length is ignored whole, and every code then comes from
    // userDefined or the unassigned run.
    const std::u16string system = systemGbkTwoByteCodes();
    char32_t nextUnassigned = 0xE766;
    for (std::size_t i = 0; i < kTwoByteCodes; ++i) {
        const std::uint16_t code = codeAt(i);
        char32_t u = system.size() == kTwoByteCodes ? system[i] : 0;
        if (u == 0) u = userDefined(code >> 8, code & 0xFF);
        // Unassigned codes take consecutive private-use characters in code order, which is why the
        // loop must walk the codes ascending.
        if (u == 0) u = nextUnassigned++;
        t.gbkDecode[i] = static_cast<char16_t>(u);
        // The first code met keeps the character, so where two codes decode alike the lower code
        // is the one that encodes.
        if (u != 0 && t.gbkEncode[u] == 0) t.gbkEncode[u] = code;
    }
    // The euro sign encodes as the single byte 0x80, whatever two-byte code also decodes to it;
    // encodeText writes codes below 0x100 as one byte.
    t.gbkEncode[0x20AC] = 0x80;

    // GB18030-2000: GBK's two-byte codes with the deviations; the four-byte codes go to every other BMP
    // code point, surrogates aside, in order.
    std::array<char16_t, kTwoByteCodes> gb = t.gbkDecode;
    // Overwrites in `gb` only; gbkDecode keeps code page 936's private-use characters for these
    // codes.
    for (const Deviation& d : kGb18030Deviations) {
        for (std::uint16_t k = 0; k < d.count; ++k) gb[indexOf(static_cast<std::uint16_t>(d.code + k))] = static_cast<char16_t>(d.first + k);
    }
    for (std::size_t i = 0; i < kTwoByteCodes; ++i) {
        // Built from `gb`, so the deviated characters take their two-byte codes here, and lower
        // codes again win ties.
        if (gb[i] != 0 && t.gbEncode[gb[i]] == 0) t.gbEncode[gb[i]] = codeAt(i);
    }
    // A text read from the store goes back out in GBK with its bytes: the characters GB18030 reads
    // where code page 936 has private-use ones take those codes in GBK too.
    for (const Deviation& d : kGb18030Deviations) {
        for (std::uint16_t k = 0; k < d.count; ++k) {
            const char16_t u = static_cast<char16_t>(d.first + k);
            // The euro sign is skipped because it already has 0x80 in GBK.
            if (u != 0x20AC && t.gbkEncode[u] == 0) t.gbkEncode[u] = static_cast<std::uint16_t>(d.code + k);
        }
    }
    // Every code point from U+0080 that is neither a surrogate nor held by a two-byte code takes
    // the next linear index, so the order of gbEncode's filling decides every four-byte code.
    std::uint32_t linear = 0;
    for (char32_t u = 0x80; u < 0x10000; ++u) {
        if ((u >= 0xD800 && u < 0xE000) || t.gbEncode[u] != 0) continue;
        t.gbFour[u] = static_cast<std::uint16_t>(++linear);
    }
    // GB18030-2005 gives A8BC to U+1E3F, whose four-byte code goes to U+E7C7, which had A8BC.
    if (t.gbEncode[0xE7C7] == 0xA8BC && t.gbFour[0x1E3F] != 0) {
        t.gbFour[0xE7C7] = t.gbFour[0x1E3F];
        t.gbFour[0x1E3F] = 0;
        t.gbEncode[0x1E3F] = 0xA8BC;
        t.gbEncode[0xE7C7] = 0;
        gb[indexOf(0xA8BC)] = 0x1E3F;
        if (t.gbkEncode[0x1E3F] == 0) t.gbkEncode[0x1E3F] = 0xA8BC;
    }
    // Copied after the swap, so the stored decoding reads A8BC as U+1E3F.
    t.storedDecode = gb;
    // Only A2E3 goes back to GBK's private character; the euro sign is read from byte 0x80
    // instead.
    t.storedDecode[indexOf(0xA2E3)] = t.gbkDecode[indexOf(0xA2E3)];
    for (char32_t u = 0x80; u < 0x10000; ++u) {
        // Supplementary characters have no entry, so only linear values up to 39420 fill
        // fourDecode.
        if (t.gbFour[u] != 0 && t.gbFour[u] <= kBmpFourByteCodes) t.fourDecode[t.gbFour[u] - 1u] = static_cast<char16_t>(u);
    }
    return t;
}

const Tables& tables() {
    // A function-local static, built once on first call; C++ makes that first initialisation
    // thread-safe.
    static const Tables t = build();
    return t;
}

}  // namespace

namespace {

bool isDigit(unsigned char b) { return b >= 0x30 && b <= 0x39; }
bool isFourByteLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The character of the stored bytes at i, and how many bytes it takes; 0 bytes where none begins.
struct StoredChar {
    char32_t u = 0;
    std::size_t length = 0;
};

StoredChar storedCharAt(const Tables& t, const unsigned char* p, std::size_t left) {
    const unsigned char b = p[0];
    // Bytes below 0x80 stand for themselves and 0x80 for the euro sign, both in one byte, as
    // putStored writes them.
    if (b < 0x80) return {b, 1};
    if (b == 0x80) return {0x20AC, 1};
    // 0xFF is never a lead, and a lead as the last byte has no trail.
    if (b == 0xFF || left < 2) return {};
    const unsigned char trail = p[1];
    if (isDigit(trail)) {
        // A four-byte code needs digit, lead, digit after its lead; anything short of that begins
        // no character.
        if (left < 4 || !isFourByteLead(p[2]) || !isDigit(p[3])) return {};
        // Mixed radix 10, 126, 10 over the last three bytes: 0x90 0x30 0x81 0x30 gives 189000, the
        // first supplementary code.
        const std::uint32_t linear = ((static_cast<std::uint32_t>(b - 0x81) * 10 + (trail - 0x30)) * 126 + (p[2] - 0x81)) * 10 +
                                     (p[3] - 0x30);
        // Linear values from 39420 to 188999 fall through to the final return and begin no
        // character.
        if (linear < kBmpFourByteCodes) {
            const char16_t u = t.fourDecode[linear];
            return u != 0 ? StoredChar{u, 4} : StoredChar{};
        }
        // The subtraction is done only once linear >= 189000, so it cannot wrap; 0x100000 values
        // cover U+10000 to U+10FFFF.
        if (linear >= kSupplementaryStart && linear - kSupplementaryStart < 0x100000) {
            return {0x10000 + (linear - kSupplementaryStart), 4};
        }
        return {};
    }
    // These trail bytes take part in no two-byte code.
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return {};
    const char16_t u = t.storedDecode[static_cast<std::size_t>(b - 0x81) * kTrails + static_cast<std::size_t>(trailIndex(trail))];
    return u != 0 ? StoredChar{u, 2} : StoredChar{};
}

// Appends the stored code of one character (not a surrogate) at `to`; false when it has none.
inline bool putStored(const Tables& t, char32_t c, unsigned char*& to) {
    // Shares storedCharAt's layout: ASCII and the euro sign take one byte, and A2E3's GBK
    // character keeps A2E3.
    if (c < 0x80) {
        *to++ = static_cast<unsigned char>(c);
        return true;
    }
    std::uint32_t linear = 0;
    // Checked before the table lookups, which are only 0x10000 entries long.
    if (c >= 0x10000) {
        if (c > 0x10FFFF) return false;
        linear = kSupplementaryStart + (c - 0x10000);
    } else if (c == 0x20AC) {
        *to++ = 0x80;
        return true;
    } else if (c == t.gbkDecode[indexOf(0xA2E3)]) {
        *to++ = 0xA2;
        *to++ = 0xE3;
        return true;
    } else if (const std::uint16_t code = t.gbEncode[c]; code != 0) {
        *to++ = static_cast<unsigned char>(code >> 8);
        *to++ = static_cast<unsigned char>(code & 0xFF);
        return true;
    } else if (t.gbFour[c] != 0) {
        // Undoes the one-higher storage of gbFour.
        linear = t.gbFour[c] - 1u;
    } else {
        return false;
    }
    // Inverse of storedCharAt's formula: for 189000, 189000/12600 = 15 gives 0x90, 150%10 = 0
    // gives 0x30, 18900%126 = 0 gives 0x81, and 0 gives 0x30.
    to[0] = static_cast<unsigned char>(0x81 + linear / 12600);
    to[1] = static_cast<unsigned char>(0x30 + linear / 1260 % 10);
    to[2] = static_cast<unsigned char>(0x81 + linear / 10 % 126);
    to[3] = static_cast<unsigned char>(0x30 + linear % 10);
    to += 4;
    return true;
}

}  // namespace

char32_t gbkTwoByteCode(unsigned char lead, unsigned char trail) {
    // Bytes outside the two-byte grid return 0 before indexOf, whose index would otherwise leave
    // the table.
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail == 0x7F || trail > 0xFE) return 0;
    return tables().gbkDecode[indexOf(static_cast<std::uint16_t>(lead << 8 | trail))];
}

std::size_t decodeGbk(std::string_view gbk, std::u32string& out) {
    const Tables& t = tables();
    const std::size_t n = gbk.size(), start = out.size();
    // Written through a pointer: a push per character costs more than the table look-up.
    out.resize(start + n);
    char32_t* to = out.data() + start;
    std::size_t i = 0;
    std::size_t bad = kAllConverted;
    while (i < n) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        if (b < 0x80) {
            *to++ = b;
            ++i;
            continue;
        }
        if (b == 0x80) {
            *to++ = 0x20AC;
            ++i;
            continue;
        }
        // A missing trail reads as 0, which fails the trail test below, so a lead at the end is
        // reported at its own offset.
        const auto trail = i + 1 < n ? static_cast<unsigned char>(gbk[i + 1]) : 0;
        // 0xFF is tested first because b - 0x81 would be 126, one row past the table.
        const char16_t u = b == 0xFF || trail < 0x40 || trail == 0x7F || trail == 0xFF
                               ? 0
                               : t.gbkDecode[static_cast<std::size_t>(b - 0x81) * kTrails + static_cast<std::size_t>(trailIndex(trail))];
        if (u == 0) {
            // Example: "A\xB0" leaves 'A' in `out` and returns 1.
            bad = i;
            break;
        }
        *to++ = u;
        i += 2;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return bad;
}

std::size_t encodeText(Charset charset, std::u32string_view text, std::string& out) {
    const Tables& t = tables();
    const std::size_t start = out.size();
    // Four bytes covers the longest code in every charset: a four-byte GB18030 code or a four-byte
    // UTF-8 sequence.
    out.resize(start + text.size() * 4);  // the most any character takes
    auto* to = reinterpret_cast<unsigned char*>(out.data() + start);
    auto putFour = [&to](std::uint32_t linear) {
        to[0] = static_cast<unsigned char>(0x81 + linear / 12600);
        to[1] = static_cast<unsigned char>(0x30 + linear / 1260 % 10);
        to[2] = static_cast<unsigned char>(0x81 + linear / 10 % 126);
        to[3] = static_cast<unsigned char>(0x30 + linear % 10);
        to += 4;
    };
    std::size_t bad = kAllConverted;
    // Both this condition and the break inside the switch end the loop after the first failure.
    for (std::size_t i = 0; i < text.size() && bad == kAllConverted; ++i) {
        const char32_t c = text[i];
        if (c < 0x80) {
            *to++ = static_cast<unsigned char>(c);
            continue;
        }
        // Surrogates and values past U+10FFFF fail in every charset, so no charset case sees them.
        if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            bad = i;
            break;
        }
        switch (charset) {
            case Charset::Gbk: {
                // GBK has no code for any supplementary character.
                const std::uint16_t code = c < 0x10000 ? t.gbkEncode[c] : 0;
                if (code == 0) {
                    bad = i;
                } else if (code < 0x100) {
                    *to++ = static_cast<unsigned char>(code);
                } else {
                    *to++ = static_cast<unsigned char>(code >> 8);
                    *to++ = static_cast<unsigned char>(code & 0xFF);
                }
                break;
            }
            case Charset::Gb18030: {
                if (c >= 0x10000) {
                    putFour(kSupplementaryStart + (c - 0x10000));
                } else if (const std::uint16_t code = t.gbEncode[c]; code != 0) {
                    *to++ = static_cast<unsigned char>(code >> 8);
                    *to++ = static_cast<unsigned char>(code & 0xFF);
                } else if (t.gbFour[c] != 0) {
                    putFour(t.gbFour[c] - 1u);
                } else {
                    bad = i;
                }
                break;
            }
            case Charset::Stored:
                if (!putStored(t, c, to)) bad = i;
                break;
            case Charset::Utf8:
                // c is at least 0x80 here. Example: U+4E2D writes E4, then B8 from
                // (0x4E2D>>6)&0x3F = 0x38, then AD.
                if (c < 0x800) {
                    *to++ = static_cast<unsigned char>(0xC0 | (c >> 6));
                } else {
                    if (c < 0x10000) {
                        *to++ = static_cast<unsigned char>(0xE0 | (c >> 12));
                    } else {
                        *to++ = static_cast<unsigned char>(0xF0 | (c >> 18));
                        *to++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
                    }
                    *to++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                }
                *to++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
                break;
        }
    }
    out.resize(static_cast<std::size_t>(reinterpret_cast<char*>(to) - out.data()));
    return bad;
}



std::size_t decodeStored(std::string_view bytes, std::u32string& out) {
    const Tables& t = tables();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // Unlike storedToUnits, this stops at the first bad byte and returns its offset.
    for (std::size_t i = 0; i < n;) {
        const StoredChar c = storedCharAt(t, p + i, n - i);
        if (c.length == 0) return i;
        out.push_back(c.u);
        i += c.length;
    }
    return kAllConverted;
}

namespace {

// Stored bytes and UTF-16 (or, on the native build, wchar_t) units both ways.
template <class Unit>
std::basic_string<Unit> storedToUnits(std::string_view bytes) {
    const Tables& t = tables();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // A four-byte code gives at most two units and every shorter code at most one, so n units
    // never overflow.
    std::basic_string<Unit> out(n, Unit{});  // never more units than bytes: a four-byte code is at most two units
    Unit* to = out.data();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            *to++ = static_cast<Unit>(b);
            ++i;
            continue;
        }
        const StoredChar c = storedCharAt(t, p + i, n - i);
        if (c.length == 0) {
            *to++ = static_cast<Unit>('?');
            ++i;
            continue;
        }
        // Only 16-bit units need a surrogate pair; with 32-bit wchar_t the code point goes in
        // whole.
        if (sizeof(Unit) == 2 && c.u >= 0x10000) {
            *to++ = static_cast<Unit>(0xD800 + ((c.u - 0x10000) >> 10));
            *to++ = static_cast<Unit>(0xDC00 + ((c.u - 0x10000) & 0x3FF));
        } else {
            *to++ = static_cast<Unit>(c.u);
        }
        i += c.length;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return out;
}

template <class Unit>
std::string unitsToStored(std::basic_string_view<Unit> wide) {
    const Tables& t = tables();
    // A surrogate pair takes two units for its four bytes, so four bytes per unit suffices in
    // every case.
    std::string out(wide.size() * 4, '\0');  // the most one unit takes: a BMP character's four-byte code
    auto* to = reinterpret_cast<unsigned char*>(out.data());
    const std::size_t n = wide.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto c = static_cast<char32_t>(wide[i]);
        if (c < 0x80) {
            *to++ = static_cast<unsigned char>(c);
            continue;
        }
        if (c >= 0xD800 && c < 0xE000) {
            const bool pair = c < 0xDC00 && i + 1 < n && static_cast<char32_t>(wide[i + 1]) >= 0xDC00 &&
                              static_cast<char32_t>(wide[i + 1]) < 0xE000;
            // A low half first, or a high half with no low half after it, becomes U+FFFD; a pair
            // consumes its second unit through ++i.
            c = pair ? 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(wide[++i]) - 0xDC00) : 0xFFFD;
        }
        // The fallback relies on U+FFFD, a BMP code point, having a two- or four-byte code in the
        // tables.
        if (!putStored(t, c, to)) (void)putStored(t, 0xFFFD, to);  // past U+10FFFF: no character either
    }
    out.resize(static_cast<std::size_t>(reinterpret_cast<char*>(to) - out.data()));
    return out;
}

}  // namespace

// wchar_t is UTF-16 on Windows and may be 32-bit elsewhere; the char16_t pair gives UTF-16 on
// every build.
std::wstring storedToWide(std::string_view bytes) { return storedToUnits<wchar_t>(bytes); }
std::string wideToStored(std::wstring_view wide) { return unitsToStored<wchar_t>(wide); }
std::u16string storedToUtf16(std::string_view bytes) { return storedToUnits<char16_t>(bytes); }
std::string utf16ToStored(std::u16string_view text) { return unitsToStored<char16_t>(text); }

std::size_t firstLoneSurrogate(std::wstring_view wide) {
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const auto c = static_cast<char32_t>(wide[i]);
        if (c < 0xD800 || c >= 0xE000) {
            // Only a 32-bit wchar_t can hold such a value; it is no character, and is reported
            // like a lone half.
            if (c > 0x10FFFF) return i;
            continue;
        }
        // A high half followed by a low half is a valid pair, and both units are skipped.
        if (c < 0xDC00 && i + 1 < wide.size() && static_cast<char32_t>(wide[i + 1]) >= 0xDC00 &&
            static_cast<char32_t>(wide[i + 1]) < 0xE000) {
            ++i;
            continue;
        }
        return i;
    }
    return kAllConverted;
}

}  // namespace rt
