/*
 * Draws a year of writing as a grid of day squares, with month and weekday labels and a legend,
 * all painted in the window's own WM_PAINT, and keeps one selected day whose figures fill the
 * captions. show() takes a new history and today's key and calls rebuild(), which recomputes view_
 * for the shown year and carries the selected date over by its key. showYear() clamps the year to
 * calendarYears and moves the selection to the same month and day. Pointer moves, clicks and arrow
 * keys all end in select(), which repaints only the old and new squares and refreshes the captions
 * through showLabels().
 */
#include "app/writing/calendar_window.hpp"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "app/forms/forms.hpp"
#include "runtime/text.hpp"
#include "runtime/win/palette.hpp"

namespace app {

namespace {

// Shade 0 (nothing written) to 4, light to dark in the house's blue.
constexpr COLORREF kShades[5] = {RGB(228, 233, 240), RGB(190, 215, 243), RGB(127, 172, 224), RGB(63, 124, 193),
                                 RGB(26, 64, 118)};
constexpr COLORREF kTodayFrame = RGB(230, 126, 34);
constexpr int kMonthTop = 90;    // month names over the grid
constexpr int kWeekdayLeft = 12;  // weekday names left of it
constexpr int kLegendTop = 248;

// The first four characters of a "YYYY-MM-DD" key as a number ("2026-12-12" gives 2026), and 0 for
// a shorter key such as today_ before the first show().
int yearOf(const std::string& key) { return key.size() >= 4 ? std::atoi(key.substr(0, 4).c_str()) : 0; }

// Sets the colour of the stock DC brush, so no brush is created or freed for each cell.
void fill(HDC dc, const RECT& r, COLORREF c) {
    SetDCBrushColor(dc, c);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// A frame `width` pixels thick inside r.
void frame(HDC dc, RECT r, COLORREF c, int width) {
    SetDCBrushColor(dc, c);
    // Each pass draws a one-pixel ring and shrinks r by one on every side, so width 2 gives two
    // nested rings; it stops once r is two pixels wide or less.
    for (int i = 0; i < width && r.right - r.left > 2; ++i) {
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        InflateRect(&r, -1, -1);
    }
}

RECT asRect(const core::PixelRect& p) { return {p.left, p.top, p.right, p.bottom}; }

void text(HDC dc, const std::wstring& s, RECT r, UINT format) {
    // DT_VCENTER and DT_BOTTOM only take effect with DT_SINGLELINE; DT_NOPREFIX keeps '&' literal,
    // and DT_NOCLIP lets a label run past its rectangle.
    DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, format | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

}  // namespace

CalendarWindow::CalendarWindow() : rt::Window(forms::k写作日历) {
    onCreated([this] { created(); });
    // Both year buttons go through showYear, which clamps, so at the first or last year they
    // change nothing.
    on(u8"上一年", rt::Event::Clicked, [this] { showYear(view_.year - 1); });
    on(u8"下一年", rt::Event::Clicked, [this] { showYear(view_.year + 1); });
    on(u8"关闭", rt::Event::Clicked, [this] { requestDestroy(); });
    onShortcut([this](rt::KeyInfo k) { return key(k); });
}

void CalendarWindow::created() {
    showLabels();
    control(u8"关闭").focus();
    POINT at{};
    // Seeds pointer_ with where the cursor already is, packed as WM_MOUSEMOVE packs it, so a move
    // message reporting that same spot is ignored.
    if (GetCursorPos(&at) && ScreenToClient(hwnd(), &at)) pointer_ = MAKELPARAM(at.x, at.y);
}

void CalendarWindow::show(const core::WritingHistory& history, const std::string& todayKey) {
    // Repeated calls with the same figures return here, costing no rebuild or repaint.
    if (history == history_ && todayKey == today_) return;
    // today_ is empty only before the first call, so only that call selects today; later calls
    // keep the day the user chose.
    const bool first = today_.empty();
    history_ = history;
    today_ = todayKey;
    rebuild();
    if (first) select(core::cellOf(view_, today_));
}

void CalendarWindow::showYear(int year) {
    const auto [firstYear, lastYear] = core::calendarYears(history_, yearOf(today_));
    year = std::clamp(year, firstYear, lastYear);
    // After clamping, a step past the first or last year lands on the shown year and does nothing,
    // keeping the selection.
    if (year == view_.year) return;
    // The same day of the other year, so two years are compared day by day.
    std::string key = selected_ ? view_.cells[static_cast<std::size_t>(*selected_)].key : std::string();
    // shownYear_ is set before rebuild() reads it; clearing selected_ makes rebuild start with no
    // day selected, so select() below sees a change.
    shownYear_ = year;
    selected_.reset();
    rebuild();
    // The selected key's "-MM-DD" part joined to the new year: "2025-03-14" shown in 2026 looks up
    // "2026-03-14"; no cell found leaves nothing selected.
    if (!key.empty()) select(core::cellOf(view_, std::to_string(year) + key.substr(4)));
    else showLabels();
}

void CalendarWindow::rebuild() {
    // shownYear_ 0 means the year in today's key.
    const int year = shownYear_ ? shownYear_ : yearOf(today_);
    // The selection is kept by date key only within the same year, and cellOf maps it back to an
    // index in the new view.
    const std::string key = selected_ && view_.year == year ? view_.cells[static_cast<std::size_t>(*selected_)].key : std::string();
    view_ = core::yearView(history_, year, today_);
    selected_ = key.empty() ? std::nullopt : core::cellOf(view_, key);
    showLabels();
    // Before the window exists nothing is invalidated; created() shows the labels then.
    if (alive()) InvalidateRect(hwnd(), nullptr, TRUE);
}

void CalendarWindow::select(std::optional<int> cell) {
    // The pointer moving inside one day keeps the same cell and returns here without repainting.
    if (cell == selected_) return;
    invalidateCell(selected_);
    selected_ = cell;
    invalidateCell(selected_);
    showLabels();
}

void CalendarWindow::invalidateCell(std::optional<int> cell) {
    if (!cell || !alive()) return;
    // With the gap around it, where the selection's frame lies.
    RECT r = asRect(core::cellRect(kGrid, *cell / 7, *cell % 7, dpi()));
    // One scaled pixel larger on each side, to cover the dark selection frame drawn in the gap.
    InflateRect(&r, scale(1), scale(1));
    InvalidateRect(hwnd(), &r, TRUE);
}

void CalendarWindow::showLabels() {
    if (!alive()) return;
    auto set = [this](std::u8string_view name, const std::string& gbkText) {
        // Sets only the texts that changed, so a new selection does not reset every label.
        if (control(name).text() != gbkText) control(name).setText(gbkText);
    };
    set(u8"年份", core::yearCaption(view_.year));
    set(u8"本年合计", core::yearTotalsCaption(view_));
    set(u8"连续天数", core::runsCaption(view_, history_.target));
    set(u8"当日", selected_ ? core::dayCaption(view_.cells[static_cast<std::size_t>(*selected_)]) : std::string());
    const auto [firstYear, lastYear] = core::calendarYears(history_, yearOf(today_));
    for (auto [name, enable] : {std::pair{u8"上一年", view_.year > firstYear}, std::pair{u8"下一年", view_.year < lastYear}}) {
        auto& button = control(name);
        // A button losing its use while focused hands the focus on rather than to nothing.
        if (!enable && GetFocus() == button.hwnd()) control(u8"关闭").focus();
        if (button.enabled() != enable) button.setEnabled(enable);
    }
}

bool CalendarWindow::key(rt::KeyInfo k) {
    // A key pressed with any modifier is left for other handlers.
    if (k.modifiers != 0) return false;
    int days = 0;
    switch (k.key) {
        // A column is a week, so left and right move 7 days, up and down 1.
        case VK_LEFT: days = -7; break;
        case VK_RIGHT: days = 7; break;
        case VK_UP: days = -1; break;
        case VK_DOWN: days = 1; break;
        case VK_PRIOR: showYear(view_.year - 1); return true;
        case VK_NEXT: showYear(view_.year + 1); return true;
        default: return false;
    }
    // With no day selected, the first arrow press only picks a starting day; it does not step.
    if (!selected_) {
        // From today in this year, else from the year's first day.
        select(core::cellOf(view_, today_) ? core::cellOf(view_, today_) : core::cellOf(view_, std::to_string(view_.year) + "-01-01"));
        return true;
    }
    select(core::stepCell(view_, *selected_, days));
    return true;
}

void CalendarWindow::paint(HDC dc) {
    // Labels use the font of the 当日 control, or DEFAULT_GUI_FONT when it reports none; the old
    // font is put back at the end.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control(u8"当日").hwnd(), WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, rt::palette::kMuted);

    const auto months = core::monthColumns(view_);
    for (std::size_t m = 0; m < months.size() && view_.columns > 0; ++m) {
        // A month's label starts over its first column: column 5 gives 40 + 5 * 14 = 110 design
        // pixels before scaling.
        const int x = scale(kGrid.left + months[m] * kGrid.pitch);
        text(dc, std::to_wstring(m + 1) + L"月", {x, scale(kMonthTop), x + scale(40), scale(kGrid.top - 2)}, DT_LEFT | DT_BOTTOM);
    }
    // Rows run from the top; only every other row is labelled, and the null entries are skipped.
    const wchar_t* const weekdays[] = {L"一", nullptr, L"三", nullptr, L"五", nullptr, L"日"};
    for (int row = 0; row < 7; ++row) {
        if (!weekdays[row]) continue;
        const auto cell = core::cellRect(kGrid, 0, row, dpi());
        text(dc, weekdays[row], {scale(kWeekdayLeft), cell.top - scale(4), scale(kGrid.left - 6), cell.bottom + scale(4)},
             DT_RIGHT | DT_VCENTER);
    }

    // Today's frame is 2 design pixels thick but never less than one device pixel.
    const int thick = std::max(1, scale(2));
    for (int i = 0; i < static_cast<int>(view_.cells.size()); ++i) {
        const core::CalendarDay& day = view_.cells[static_cast<std::size_t>(i)];
        // Cells with no date key are left unpainted.
        if (day.key.empty()) continue;
        const RECT r = asRect(core::cellRect(kGrid, i / 7, i % 7, dpi()));
        // Clamping keeps a shade outside 0..4 from indexing past kShades.
        fill(dc, r, kShades[std::clamp(day.shade, 0, 4)]);
        if (day.key == today_) frame(dc, r, kTodayFrame, thick);
        if (selected_ && *selected_ == i) {
            // Dark around the day, in the gap, and light inside it: seen on the lightest shade and the darkest.
            RECT around = r;
            InflateRect(&around, scale(1), scale(1));
            frame(dc, around, rt::palette::kInk, std::max(1, scale(1)));
            frame(dc, r, RGB(255, 255, 255), 1);
        }
    }

    // The legend: each shade with the figures it stands for, then how today is marked.
    const auto captions = core::legendCaptions(view_);
    // Legend squares are as large as the grid's day squares.
    const int top = scale(kLegendTop), box = scale(kGrid.cell), gap = scale(4);
    int x = scale(12);
    auto caption = [&](const std::wstring& s) {
        SIZE size{};
        GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
        text(dc, s, {x, top - scale(3), x + size.cx, top + box + scale(3)}, DT_LEFT | DT_VCENTER);
        // Each caption moves x past its measured width plus 14 design pixels.
        x += size.cx + scale(14);
    };
    caption(L"图例：");
    // Brings the first square 8 pixels closer to "图例：" than the usual gap.
    x -= scale(8);
    for (int s = 0; s < 5; ++s) {
        fill(dc, {x, top, x + box, top + box}, kShades[s]);
        x += box + gap;
        caption(rt::toWide(captions[static_cast<std::size_t>(s)]));
    }
    // Today's sample is an unwritten-shade square with the same frame as today has in the grid.
    fill(dc, {x, top, x + box, top + box}, kShades[0]);
    frame(dc, {x, top, x + box, top + box}, kTodayFrame, thick);
    x += box + gap;
    caption(L"今天");
    SelectObject(dc, oldFont);
}

LRESULT CalendarWindow::handleMessage(UINT msg, WPARAM, LPARAM lp, bool& handled) {
    // Messages not handled here are left to the base window.
    handled = false;
    switch (msg) {
        case WM_PAINT: {
            handled = true;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd(), &ps);
            paint(dc);
            EndPaint(hwnd(), &ps);
            return 0;
        }
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN: {
            // A pointer that did not move (the window opened or was redrawn under it, seen under Wine) is not
            // pointing at a day: the day the arrow keys chose stays.
            if (msg == WM_MOUSEMOVE && lp == pointer_) return 0;
            pointer_ = lp;
            // Pointing at a day says its figures; beside the days nothing changes.
            if (const auto cell = core::cellAt(kGrid, view_, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), dpi())) select(cell);
            return 0;
        }
        case WM_DPICHANGED:
            // Positions come from dpi() at paint time, so a DPI change needs only a full repaint.
            InvalidateRect(hwnd(), nullptr, TRUE);
            return 0;
        default: return 0;
    }
}

}  // namespace app
