#include "app/writing/count_rules.hpp"

#include "runtime/charsets.hpp"

namespace core {

namespace {

bool isBlank(char32_t c) {
    if (c <= 0x20 || (c >= 0x7F && c <= 0xA0)) return true;  // controls, space, NBSP
    if (c < 0x1680) return false;
    return c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

// Scalars that only change how the character before them looks, or are invisible formatting.
bool isMark(char32_t c) {
    if (c < 0x300) return c == 0xAD;
    return c <= 0x36F || c == 0x200C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0000 && c <= 0xE007F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

bool isHan(char32_t c) {
    return c == 0x3007 || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

bool isDigit(char32_t c) { return (c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19); }

bool isWordChar(char32_t c) {
    if (c < 0x80) return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;  // Latin letters with marks, not × ÷
    return (c >= 0x1E00 && c <= 0x1EFF) || isDigit(c) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
}

bool isWordConnector(char32_t c) {
    return c == '\'' || c == 0x2019 || c == 0xFF07 || c == '-' || c == 0x2010 || c == 0x2011 || c == 0xFF0D;
}

bool isDigitConnector(char32_t c) { return c == '.' || c == ','; }

// One pass over scalars; whatever it holds between them is cleared by a blank, which keeps counts additive.
class Counter {
public:
    explicit Counter(CountRule rule) : rule_(rule) {}

    void feed(char32_t c) {
        if (isBlank(c)) {
            flushConnector();
            inWord_ = joinNext_ = flagOpen_ = hasBase_ = false;
            return;
        }
        if (isMark(c)) return;
        if (c == 0x200D) {
            joinNext_ = hasBase_;
            return;
        }
        if (joinNext_) {
            joinNext_ = flagOpen_ = false;
            endWord();
            return;
        }
        hasBase_ = true;
        if (c >= 0x1F1E6 && c <= 0x1F1FF) {
            endWord();
            flagOpen_ = !flagOpen_;
            if (flagOpen_ && rule_ != CountRule::ChineseOnly) ++count_;
            return;
        }
        flagOpen_ = false;
        switch (rule_) {
            case CountRule::ChineseOnly: count_ += isHan(c); return;
            case CountRule::NonBlank: ++count_; return;
            case CountRule::WordsAsOne: break;
        }
        if (isWordChar(c)) {
            const bool digit = isDigit(c);
            if (connector_ == Connector::Digit && !digit) flushConnector();
            connector_ = Connector::None;
            if (!inWord_) ++count_;
            inWord_ = true;
            lastDigit_ = digit;
            return;
        }
        if (inWord_ && connector_ == Connector::None) {
            if (isWordConnector(c)) {
                connector_ = Connector::Any;
                return;
            }
            if (lastDigit_ && isDigitConnector(c)) {
                connector_ = Connector::Digit;
                return;
            }
        }
        endWord();
        ++count_;
    }

    std::size_t finish() {
        flushConnector();
        return count_;
    }

private:
    enum class Connector : std::uint8_t { None, Any, Digit };

    // A connector held back turned out to end the word: it is a character of its own.
    void flushConnector() {
        if (connector_ == Connector::None) return;
        connector_ = Connector::None;
        inWord_ = false;
        ++count_;
    }
    void endWord() {
        flushConnector();
        inWord_ = false;
    }

    CountRule rule_;
    std::size_t count_ = 0;
    Connector connector_ = Connector::None;
    bool inWord_ = false, lastDigit_ = false;
    bool joinNext_ = false, flagOpen_ = false, hasBase_ = false;
};

}  // namespace

std::size_t countBy(CountRule rule, std::u16string_view text) {
    Counter counter(rule);
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        counter.feed(c);  // a lone surrogate half is shown as a box: one character
    }
    return counter.finish();
}

std::size_t countScalars(CountRule rule, std::u32string_view text) {
    Counter counter(rule);
    for (char32_t c : text) counter.feed(c);
    return counter.finish();
}

std::size_t countStored(CountRule rule, std::string_view storedBytes) {
    // Decoded a slice at a time into a buffer kept per thread, so a count allocates nothing once warm.
    constexpr std::size_t kSlice = 4096;
    thread_local std::u32string scalars;
    Counter counter(rule);
    const std::size_t n = storedBytes.size();
    for (std::size_t i = 0; i < n;) {
        const std::string_view slice = storedBytes.substr(i, kSlice);
        scalars.clear();
        const std::size_t bad = rt::decodeStored(slice, scalars);
        for (char32_t c : scalars) counter.feed(c);
        if (bad == rt::kAllConverted) {
            i += slice.size();
        } else if (bad > 0 && bad + 4 > slice.size() && i + slice.size() < n) {
            i += bad;  // a character cut by the slice's end: the next slice starts with it
        } else {
            counter.feed(u'?');  // as storedToUtf16 shows a byte that begins no character
            i += bad + 1;
        }
    }
    return counter.finish();
}

std::u16string ruleName(CountRule rule) {
    switch (rule) {
        case CountRule::NonBlank: return u"字符数（含标点）";
        case CountRule::ChineseOnly: return u"仅汉字";
        case CountRule::WordsAsOne: return u"汉字+英文单词";
    }
    return {};
}

}  // namespace core
