#include "app/writing/layout_text.hpp"

#include <vector>

namespace core {

namespace {

// Each code point is a blank or a mark, which layout may change, or a character of the text itself:
// Chinese, other (Latin, digits, symbols), or neutral (emoji, looked through as marks are). Every
// decision looks only at the text itself, never at blanks or marks: a second layout then sees what
// the first saw and decides the same, which is what makes layout idempotent.
enum class Kind : std::uint8_t { Blank, Mark, Chinese, Other, Neutral };

// The nearest character of the text on one side of a mark, or the line's edge.
enum class Side : std::uint8_t { Edge, Chinese, Other };

// What becomes of a blank or a mark: kept, replaced by `to`, `to` twice (…… and ——), or dropped.
enum class Out : std::uint8_t { Same, Replace, Twice, Drop };

enum class Role : std::uint8_t { Open, Close, Ambiguous };

constexpr char16_t kEllipsis = 0x2026, kDash = 0x2014, kBar = 0x2015;

bool isChinese(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FDF)     // radicals
           || (c >= 0x3001 && c <= 0x9FFF)  // CJK punctuation, kana, bopomofo, ideographs
           || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)  // compatibility forms
           || (c >= 0xFF00 && c <= 0xFFEF)  // full-width letters, digits and signs
           || (c >= 0x20000 && c <= 0x3FFFF);
}

// Emoji and the joiners and selectors inside them: "支持!😀" is as Chinese as "支持!".
bool isNeutral(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0x200D || c == 0x20E3;
}

// Letters and digits beside a straight ' make it an apostrophe (don't, 5'10), never a quote.
bool isLatinWordUnit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

char16_t fullWidthOf(char16_t c) {
    switch (c) {
    case u',': return 0xFF0C;
    case u'.': return 0x3002;
    case u'!': return 0xFF01;
    case u'?': return 0xFF1F;
    case u':': return 0xFF1A;
    case u';': return 0xFF1B;
    case u'(': return 0xFF08;
    case u')': return 0xFF09;
    default: return 0;
    }
}

bool isDot(char16_t c) { return c == u'.' || c == 0x3002 || c == kEllipsis; }
bool isHyphen(char16_t c) { return c == u'-' || c == kDash || c == kBar; }
// Every mark but the ASCII ones is full-width and carries its own spacing.
bool isWide(char16_t c) { return c > 0x7F; }

// Converted only between Chinese and Chinese or the line's edge: any other character on either side
// (a Latin letter, a digit, a symbol) keeps the mark as typed, so URLs, 3.14 and "Mr." stay whole.
bool chineseBetween(Side left, Side right) {
    return left != Side::Other && right != Side::Other && (left == Side::Chinese || right == Side::Chinese);
}

struct Tok {
    std::uint32_t at;  // in the line's text
    std::uint8_t units;
    Kind kind;
    Side left = Side::Edge, right = Side::Edge;  // blanks and marks: the text either side
    Out out = Out::Same;
    char16_t to = 0;
};

class LineLayout {
public:
    LineLayout(std::u16string_view text, const LayoutRules& rules) : text_(text), rules_(rules) {}

    // One line, without its line end, appended to `out`.
    void write(std::u16string_view line, std::u16string& out) {
        std::size_t lead = 0, tail = line.size();
        while (lead < tail && isLayoutBlank(line[lead])) ++lead;
        while (tail > lead && isLayoutBlank(line[tail - 1])) --tail;
        if (lead == tail) {
            if (rules_.indent == Indent::Keep && !rules_.trimBlanks) out += line;
            return;
        }
        switch (rules_.indent) {
        case Indent::Keep: out += line.substr(0, lead); break;
        case Indent::None: break;
        case Indent::FourSpaces: out += u"    "; break;
        case Indent::TwoIdeographicSpaces: out += u"\u3000\u3000"; break;
        }
        const std::u16string_view content = line.substr(lead, tail - lead);
        read(content);
        groups(content);
        simpleMarks(content);
        parens(content);
        quotes(content);
        emit(content, out);
        if (!rules_.trimBlanks) out += line.substr(tail);
    }

private:
    void read(std::u16string_view s) {
        toks_.clear();
        bool anyText = false, anyQuote = false;
        for (std::size_t i = 0; i < s.size();) {
            char32_t c = s[i];
            std::uint8_t units = 1;
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                units = 2;
            }
            const Kind kind = isLayoutBlank(c)         ? Kind::Blank
                              : isLayoutPunctuation(c) ? Kind::Mark
                              : isChinese(c)           ? Kind::Chinese
                              : isNeutral(c)           ? Kind::Neutral
                                                       : Kind::Other;
            anyText |= kind == Kind::Chinese || kind == Kind::Other;
            anyQuote |= kind == Kind::Mark && quoteFamily(static_cast<char16_t>(c)) != 0;
            toks_.push_back({static_cast<std::uint32_t>(i), units, kind});
            i += units;
        }
        // A line of dialogue with no words ("......") has only its edges to go by: it is taken as
        // the text around it is written.
        const Side edge = !anyText && anyQuote && chineseText() ? Side::Chinese : Side::Edge;
        Side last = edge;
        for (Tok& t : toks_) {
            if (t.kind == Kind::Chinese || t.kind == Kind::Other) last = t.kind == Kind::Chinese ? Side::Chinese : Side::Other;
            else t.left = last;
        }
        last = edge;
        for (std::size_t k = toks_.size(); k-- > 0;) {
            Tok& t = toks_[k];
            if (t.kind == Kind::Chinese || t.kind == Kind::Other) last = t.kind == Kind::Chinese ? Side::Chinese : Side::Other;
            else t.right = last;
        }
    }

    // Runs of dots and of hyphens, blanks between them included so that dropping those blanks never
    // joins two runs into one the next time: "..." and "。。。" are one ellipsis, "--" one dash.
    void groups(std::u16string_view s) {
        for (std::size_t k = 0; k < toks_.size();) {
            const char16_t c = s[toks_[k].at];
            if (toks_[k].kind != Kind::Mark || (!isDot(c) && !isHyphen(c))) {
                ++k;
                continue;
            }
            const bool dots = isDot(c);
            std::size_t last = k, plain = 0, long_ = 0;
            for (std::size_t m = k; m < toks_.size(); ++m) {
                if (toks_[m].kind == Kind::Blank) continue;
                const char16_t d = s[toks_[m].at];
                if (toks_[m].kind != Kind::Mark || (dots ? !isDot(d) : !isHyphen(d))) break;
                last = m;
                ++(d == kEllipsis || d == kDash || d == kBar ? long_ : plain);
            }
            const bool chinese = chineseBetween(toks_[k].left, toks_[k].right);
            if (plain >= (dots ? 3u : 2u) || long_ > 0) {
                if ((dots ? rules_.ellipsis : rules_.dash) && chinese) {
                    toks_[k].out = Out::Twice;
                    toks_[k].to = dots ? kEllipsis : kDash;
                    for (std::size_t m = k + 1; m <= last; ++m) toks_[m].out = Out::Drop;
                }
            } else if (dots && rules_.fullWidthPunctuation && chinese) {
                for (std::size_t m = k; m <= last; ++m)
                    if (s[toks_[m].at] == u'.') replace(toks_[m], s, 0x3002);
            }
            k = last + 1;
        }
    }

    void simpleMarks(std::u16string_view s) {
        if (!rules_.fullWidthPunctuation) return;
        for (Tok& t : toks_) {
            const char16_t c = s[t.at];
            if (t.kind == Kind::Mark && c != u'.' && c != u'(' && c != u')' && fullWidthOf(c) != 0 &&
                chineseBetween(t.left, t.right))
                replace(t, s, fullWidthOf(c));
        }
    }

    // Parentheses go by pairs, so both of a pair change or neither.
    void parens(std::u16string_view s) {
        if (!rules_.fullWidthPunctuation) return;
        stack_.clear();
        for (std::size_t k = 0; k < toks_.size(); ++k) {
            if (toks_[k].kind != Kind::Mark) continue;
            const char16_t c = s[toks_[k].at];
            if (c == u'(' || c == 0xFF08) {
                stack_.push_back(k);
            } else if (c == u')' || c == 0xFF09) {
                if (stack_.empty()) {
                    alone(toks_[k], s);
                    continue;
                }
                Tok& open = toks_[stack_.back()];
                stack_.pop_back();
                Tok& close = toks_[k];
                if (pairTakesChinese(open, close)) {
                    replace(open, s, 0xFF08);
                    replace(close, s, 0xFF09);
                }
            }
        }
        for (std::size_t k : stack_) alone(toks_[k], s);
    }

    // A pair with no Latin outside it that touches Chinese inside or out: "他说(Hello)很好" and
    // "他说"Hello"" convert, "f(x)" and the quotes of an English sentence do not.
    static bool pairTakesChinese(const Tok& open, const Tok& close) {
        return open.left != Side::Other && close.right != Side::Other &&
               (open.left == Side::Chinese || open.right == Side::Chinese || close.left == Side::Chinese ||
                close.right == Side::Chinese);
    }

    void alone(Tok& t, std::u16string_view s) {
        if (chineseBetween(t.left, t.right)) replace(t, s, fullWidthOf(s[t.at]) ? fullWidthOf(s[t.at]) : s[t.at]);
    }

    // 1 for the double quotes, 2 for the single ones, 0 for any other mark.
    static int quoteFamily(char16_t c) {
        switch (c) {
        case u'"': case 0x201C: case 0x201D: case 0x300C: case 0x300D: return 1;
        case u'\'': case 0x2018: case 0x2019: case 0x300E: case 0x300F: return 2;
        default: return 0;
        }
    }

    static Role roleOf(char16_t c) {
        switch (c) {
        case 0x201C: case 0x300C: case 0x2018: case 0x300E: return Role::Open;
        case 0x201D: case 0x300D: case 0x2019: case 0x300F: return Role::Close;
        default: return Role::Ambiguous;
        }
    }

    // Within the line, a straight quote closes the one open before it, else opens: quotes pair up in
    // the same way whether they are straight or not, so a converted pair is met again as the same pair.
    void quotes(std::u16string_view s) {
        if (!rules_.pairQuotes) return;
        for (int family = 1; family <= 2; ++family) {
            std::size_t open = kNone;
            for (std::size_t k = 0; k < toks_.size(); ++k) {
                const Tok& t = toks_[k];
                if (t.kind != Kind::Mark || quoteFamily(s[t.at]) != family) continue;
                if (s[t.at] == u'\'' && t.at > 0 && t.at + 1 < s.size() && isLatinWordUnit(s[t.at - 1]) &&
                    isLatinWordUnit(s[t.at + 1]))
                    continue;
                Role role = roleOf(s[t.at]);
                if (role == Role::Ambiguous) role = open == kNone ? Role::Open : Role::Close;
                if (role == Role::Open) {
                    if (open != kNone) quoteAlone(open, Role::Open, s);
                    open = k;
                } else if (open == kNone) {
                    quoteAlone(k, Role::Close, s);
                } else {
                    if (pairTakesChinese(toks_[open], t)) {
                        setQuote(open, Role::Open, s);
                        setQuote(k, Role::Close, s);
                    }
                    open = kNone;
                }
            }
            // A straight quote left open with no text after it ends what came before it.
            if (open != kNone)
                quoteAlone(open, roleOf(s[toks_[open].at]) == Role::Ambiguous && toks_[open].right == Side::Edge &&
                                         toks_[open].left != Side::Edge
                                     ? Role::Close
                                     : Role::Open,
                           s);
        }
    }

    void quoteAlone(std::size_t k, Role role, std::u16string_view s) {
        if (chineseBetween(toks_[k].left, toks_[k].right)) setQuote(k, role, s);
    }

    void setQuote(std::size_t k, Role role, std::u16string_view s) {
        const bool corner = rules_.quoteStyle == QuoteStyle::Corner, open = role == Role::Open;
        const char16_t to = quoteFamily(s[toks_[k].at]) == 1 ? (corner ? (open ? 0x300C : 0x300D) : (open ? 0x201C : 0x201D))
                                                             : (corner ? (open ? 0x300E : 0x300F) : (open ? 0x2018 : 0x2019));
        replace(toks_[k], s, to);
    }

    static void replace(Tok& t, std::u16string_view s, char16_t to) {
        if (to == s[t.at]) return;
        t.out = Out::Replace;
        t.to = to;
    }

    enum class Near : std::uint8_t { Wide, Narrow, Chinese, Other };

    // Blanks between a full-width mark and Chinese or another full-width mark go: the mark has its space.
    void emit(std::u16string_view s, std::u16string& out) const {
        Near before = Near::Other;
        std::size_t blankFrom = 0, blankTo = 0;
        for (const Tok& t : toks_) {
            if (t.out == Out::Drop) continue;
            if (t.kind == Kind::Blank) {
                if (blankFrom == blankTo) blankFrom = t.at;
                blankTo = t.at + t.units;
                continue;
            }
            Near here = t.kind == Kind::Chinese ? Near::Chinese : t.kind == Kind::Mark ? Near::Narrow : Near::Other;
            const char16_t mark = t.out == Out::Same ? s[t.at] : t.to;
            if (t.kind == Kind::Mark && isWide(mark)) here = Near::Wide;
            if (blankFrom != blankTo) {
                const bool tight = rules_.fullWidthPunctuation &&
                                   ((before == Near::Wide && (here == Near::Wide || here == Near::Chinese)) ||
                                    (here == Near::Wide && before == Near::Chinese));
                if (!tight) out += s.substr(blankFrom, blankTo - blankFrom);
                blankFrom = blankTo = 0;
            }
            before = here;
            if (t.kind != Kind::Mark || t.out == Out::Same) {
                out += s.substr(t.at, t.units);
            } else {
                out += t.to;
                if (t.out == Out::Twice) out += t.to;
            }
        }
    }

    // Whether the whole text is mostly Chinese, counted once and only when a line needs it.
    bool chineseText() {
        if (chineseText_ < 0) {
            std::size_t chinese = 0, other = 0;
            for (std::size_t i = 0; i < text_.size(); ++i) {
                char32_t c = text_[i];
                if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text_.size() && text_[i + 1] >= 0xDC00 && text_[i + 1] <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (text_[i + 1] - 0xDC00);
                    ++i;
                }
                if (isLayoutBlank(c) || isLayoutPunctuation(c) || isNeutral(c)) continue;
                ++(isChinese(c) ? chinese : other);
            }
            chineseText_ = chinese > 0 && chinese >= other ? 1 : 0;
        }
        return chineseText_ == 1;
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::u16string_view text_;
    const LayoutRules& rules_;
    int chineseText_ = -1;
    std::vector<Tok> toks_;
    std::vector<std::size_t> stack_;
};

}  // namespace

std::u16string layoutText(std::u16string_view text, const LayoutRules& rules) {
    LineLayout layout(text, rules);
    std::u16string out;
    out.reserve(text.size() + text.size() / 8 + 8);
    bool first = true, wrote = false;
    for (std::size_t i = 0;;) {
        std::size_t end = i;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        const std::u16string_view line = text.substr(i, end - i);
        if (rules.blankLines == BlankLines::Keep) {
            if (!first) out += u"\r\n";
            layout.write(line, out);
        } else {
            std::size_t k = 0;
            while (k < line.size() && isLayoutBlank(line[k])) ++k;
            if (k < line.size()) {
                if (wrote) out += rules.blankLines == BlankLines::One ? u"\r\n\r\n" : u"\r\n";
                layout.write(line, out);
                wrote = true;
            }
        }
        first = false;
        if (end == text.size()) break;
        i = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    return out;
}

bool isLayoutBlank(char32_t c) {
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isLayoutPunctuation(char32_t c) {
    switch (c) {
    case U',': case U'.': case U'!': case U'?': case U':': case U';': case U'(': case U')':
    case U'"': case U'\'': case U'-':
    case 0xFF0C: case 0x3002: case 0xFF01: case 0xFF1F: case 0xFF1A: case 0xFF1B: case 0xFF08: case 0xFF09:
    case 0x201C: case 0x201D: case 0x2018: case 0x2019: case 0x300C: case 0x300D: case 0x300E: case 0x300F:
    case 0x2026: case 0x2014: case 0x2015:
        return true;
    default:
        return false;
    }
}

}  // namespace core
