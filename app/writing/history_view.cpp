/*
 * Turns stored version data into what the history windows display: tab-separated rows for versions
 * and deleted chapters, times and counts as text, and a character comparison of two stored texts
 * as styled runs. compareTexts first maps both texts to the units the rich text control counts,
 * then walks the runs diffCharacters returns, copying each run from the side it belongs to, so
 * deleted and inserted text sit interleaved in one string. The changeAt offsets it records ascend
 * in reading order, which is what nextChange's binary searches rely on.
 */
#include "app/writing/history_view.hpp"

#include <algorithm>
#include <cstdio>

#include "app/history/char_diff.hpp"
#include "runtime/text.hpp"

namespace core {

namespace {

// Stored bytes as UTF-16, each line break one unit: the rich text control counts "\r\n" as one.
std::u16string shownUnits(std::string_view stored) {
    // Each wide unit is re-encoded: a value above U+FFFF is split into a surrogate pair and any
    // other value is copied, so the result is UTF-16 whatever width wchar_t has.
    const std::wstring wide = rt::toWide(stored);
    std::u16string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const auto c = static_cast<char32_t>(wide[i]);
        // A CR directly before an LF is dropped, so "\r\n" becomes one '\n'; a lone CR stays as
        // one unit.
        if (c == U'\r' && i + 1 < wide.size() && wide[i + 1] == L'\n') continue;
        if (c >= 0x10000) {
            // Worked: U+1F600 gives 0xF600 after the subtraction, 0xF600 >> 10 = 0x3D and 0xF600 &
            // 0x3FF = 0x200, so the pair is D83D DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// Days since 1970-01-01 as a date (Howard Hinnant's civil_from_days).
void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    // Subtracting before dividing makes the division floor, so days before 1970 land in the
    // earlier era and doe stays non-negative.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so mp 10 and 11 are January and February; those belong to the
    // next year, hence the extra year below.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

std::string countText(std::uint32_t count) { return rt::numberText(static_cast<long long>(count)); }

}  // namespace

std::string versionTimeText(std::int64_t seconds) {
    // Floor division keeps inDay in 0..86399: seconds = -1 gives days = -1 and inDay = 86399,
    // which prints as 1969-12-31 23:59.
    const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const std::int64_t inDay = seconds - days * 86400;
    int year = 0, month = 0, day = 0;
    civilFromDays(days, year, month, day);
    char text[32];
    // Seconds are dropped: inDay 50700 is 14 hours and 5 minutes, shown as 14:05.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", year, month, day, static_cast<int>(inDay / 3600),
                  static_cast<int>(inDay % 3600 / 60));
    return text;
}

std::string countChangeText(std::int64_t change) {
    if (change == 0) return "0";
    // The sign is written separately from the magnitude, so -35 prints as the minus sign converted
    // by rt::gbk followed by 35.
    const std::string digits = rt::numberText(static_cast<long long>(change > 0 ? change : -change));
    return (change > 0 ? std::string("+") : rt::gbk(u8"−")) + digits;
}

std::vector<std::string> versionRows(const std::vector<VersionInfo>& versions, std::string_view currentName) {
    std::vector<std::string> rows;
    rows.reserve(versions.size());
    for (std::size_t i = 0; i < versions.size(); ++i) {
        const VersionInfo& v = versions[i];
        // Without a label, a version saved under the chapter's present name shows an empty name
        // column.
        const std::string& name = !v.label.empty() ? v.label : v.name != currentName ? v.name : std::string();
        std::string row = versionTimeText(v.time) + '\t' + rt::gbk(reasonText(v.reason)) + '\t' + name + '\t' + countText(v.count) + '\t';
        // Versions run newest first, so versions[i + 1] is the older one: counts 1200 then 1080
        // give +120 on the newer row. The last row ends with an empty field after its tab.
        if (i + 1 < versions.size()) {
            row += countChangeText(static_cast<std::int64_t>(v.count) - static_cast<std::int64_t>(versions[i + 1].count));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> deletedRows(const std::vector<DeletedChapter>& chapters) {
    std::vector<std::string> rows;
    rows.reserve(chapters.size());
    for (const DeletedChapter& c : chapters) {
        const std::string name = c.name.empty() ? rt::gbk(u8"（未命名）") : c.name;
        rows.push_back(name + '\t' + versionTimeText(c.deletedAt) + '\t' + countText(c.count));
    }
    return rows;
}

Comparison compareTexts(std::string_view older, std::string_view newer) {
    // Both sides are converted before diffing, so every run's at and length are already control
    // positions in c.text.
    const std::u16string before = shownUnits(older), after = shownUnits(newer);
    const CharDiff diff = diffCharacters(before, after);
    Comparison c;
    c.exact = diff.exact;
    c.text.reserve(before.size() + after.size());
    c.runs.reserve(diff.runs.size());
    for (const DiffRun& run : diff.runs) {
        // Inserted runs index `after`; same and deleted runs index `before`. Each same unit is
        // copied once, so before.size() + after.size() is an upper bound on the text reserved
        // above.
        const std::u16string& from = run.change == Change::Inserted ? after : before;
        c.text.append(from, run.at, run.length);
        switch (run.change) {
            case Change::Same: c.runs.push_back({rt::RunLook::Plain, run.length}); break;
            case Change::Inserted:
                ++c.inserted;
                c.runs.push_back({rt::RunLook::Inserted, run.length});
                break;
            case Change::Deleted:
                ++c.deleted;
                c.runs.push_back({rt::RunLook::Deleted, run.length});
                break;
        }
    }
    // runStart holds prefix sums of the run lengths, the offset of each run in c.text. Example:
    // runs of 5 same, 3 deleted and 2 inserted give 0, 5, 8, 10.
    std::vector<std::size_t> runStart(diff.runs.size() + 1, 0);
    for (std::size_t i = 0; i < diff.runs.size(); ++i) runStart[i + 1] = runStart[i] + diff.runs[i].length;
    for (std::size_t index : changeStarts(diff)) {
        c.changeAt.push_back(runStart[index]);
        std::size_t end = index;
        while (end < diff.runs.size() && diff.runs[end].change != Change::Same) ++end;
        c.changeEnd.push_back(runStart[end]);
    }
    return c;
}

std::string comparisonSummary(const Comparison& c, bool againstCurrent) {
    if (c.inserted == 0 && c.deleted == 0) return rt::gbk(againstCurrent ? u8"与当前内容相同" : u8"与上一版本相同");
    std::string s = rt::gbk(u8"插入 ") + rt::numberText(static_cast<long long>(c.inserted)) + rt::gbk(u8" 处，删除 ") +
                    rt::numberText(static_cast<long long>(c.deleted)) + rt::gbk(u8" 处");
    if (!c.exact) s += rt::gbk(u8"（相差太多，中间部分整段对比）");
    return s;
}

// The lambdas cast each stored offset to signed, so an `at` of -1 works: forward from -1 finds
// index 0 of {0, 5}. Backward returns the last start strictly before `at`: 5 gives index 0, and 0
// gives -1.
std::ptrdiff_t nextChange(const std::vector<std::size_t>& changeAt, std::ptrdiff_t at, bool forward) {
    if (forward) {
        const auto it = std::upper_bound(changeAt.begin(), changeAt.end(), at,
                                         [](std::ptrdiff_t v, std::size_t e) { return v < static_cast<std::ptrdiff_t>(e); });
        return it == changeAt.end() ? -1 : it - changeAt.begin();
    }
    const auto it = std::lower_bound(changeAt.begin(), changeAt.end(), at,
                                     [](std::size_t e, std::ptrdiff_t v) { return static_cast<std::ptrdiff_t>(e) < v; });
    return it == changeAt.begin() ? -1 : (it - changeAt.begin()) - 1;
}

}  // namespace core
