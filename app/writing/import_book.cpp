/*
 * Plans an import from a file's raw bytes and turns it into what the chapter store takes.
 * planImport decodes the bytes in the chosen encoding, cuts the text at its headings and lists
 * characters that cannot be stored; storedChapters then converts each found chapter into a (name,
 * text) pair of stored bytes. previewLines and the two naming helpers give the author text to
 * choose an encoding by and to name bad characters with.
 */
#include "app/writing/import_book.hpp"

#include <algorithm>

#include "runtime/charsets.hpp"
#include "runtime/text.hpp"

namespace core {

ImportPlan planImport(std::string_view bytes, TextEncoding encoding, const SplitRules& rules) {
    ImportPlan plan;
    // badBytes receives the decoder's count of replacement characters it wrote.
    plan.text = decodeText(bytes, encoding, &plan.badBytes);
    plan.chapters = splitChapters(plan.text, rules);
    plan.unstorable = unstorable(plan.text, plan.chapters);
    return plan;
}

std::vector<std::pair<std::string, std::string>> storedChapters(const ImportPlan& plan) {
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(plan.chapters.size());
    for (const FoundChapter& c : plan.chapters) {
        std::u16string text = chapterText(plan.text, c);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t u = text[i];
            // A well-formed pair moves i past its low half, so only an unpaired half reaches the
            // replacement branch.
            if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
                ++i;
            } else if (u == 0 || (u >= 0xD800 && u < 0xE000)) {
                text[i] = 0xFFFD;
            }
        }
        std::u16string name = c.name;
        // In names only NULs are replaced here; any other character is handed to utf16ToStored as
        // it is.
        std::replace(name.begin(), name.end(), u'\0', u'\uFFFD');
        out.emplace_back(rt::utf16ToStored(name), rt::trimLeadingSpaces(rt::utf16ToStored(text)));
    }
    return out;
}

std::u16string previewLines(std::string_view bytes, TextEncoding encoding, std::size_t lines) {
    // A few KB hold the first lines of any book; a character cut at the end is dropped.
    const std::u16string text = decodeText(bytes.substr(0, 8192), encoding);
    std::u16string out;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < text.size() && taken < lines;) {
        std::size_t end = text.find_first_of(u"\r\n", i);
        if (end == std::u16string::npos) end = text.size();
        // Each shown line is cut to 80 units; a line holding only spaces, tabs or U+3000 is
        // skipped and does not count toward `lines`.
        const std::u16string_view line = std::u16string_view(text).substr(i, std::min<std::size_t>(end - i, 80));
        if (line.find_first_not_of(u" \t\u3000") != std::u16string_view::npos) {
            if (!out.empty()) out += u"\r\n";
            // Control characters below 0x20, tab included, are shown as U+FFFD.
            for (char16_t c : line) out.push_back(c < 0x20 ? u'\uFFFD' : c);
            ++taken;
        }
        // A CR LF pair is stepped over as one break, any other line end as one unit; at the end of
        // the text i becomes size + 1, which ends the loop.
        i = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
    }
    return out;
}

std::u16string_view encodingName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8: return u"UTF-8";
    case TextEncoding::Utf16Le: return u"UTF-16 LE";
    case TextEncoding::Utf16Be: return u"UTF-16 BE";
    case TextEncoding::Gb18030: return u"GBK/GB18030";
    }
    return u"";
}

std::u16string characterCode(char32_t c) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out = u"U+";
    // Code points above U+FFFF take five hex digits (U+1F600), the rest four with leading zeros (0
    // becomes U+0000).
    const int digits = c > 0xFFFF ? 5 : 4;
    for (int d = digits - 1; d >= 0; --d) out.push_back(kHex[(c >> (4 * d)) & 0xF]);
    return out;
}

}  // namespace core
