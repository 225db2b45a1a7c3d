#pragma once
// 写作日历: a year of the writing history as a grid of days, drawn by the window itself.
#include <optional>
#include <string>

#include "app/writing/calendar_view.hpp"
#include "app/writing/writing_calendar.hpp"
#include "runtime/win/window.hpp"

namespace app {

// Weeks run left to right, Monday at the top; a day's shade says how much was written. Pointing at a
// day, clicking it or moving to it with the arrows says its figures; 上一年 and 下一年 (PageUp, PageDown)
// go through the years the history holds. It shows the figures it is given, and is given them anew as
// they change, so today's count stands in it before the history file has it.
class CalendarWindow : public rt::Window {
public:
    CalendarWindow();

    // The history as it is now and today's "YYYY-MM-DD"; nothing is redrawn when neither changed.
    void show(const core::WritingHistory& history, const std::string& todayKey);
    void showYear(int year);

    [[nodiscard]] int year() const { return view_.year; }
    [[nodiscard]] const core::YearView& view() const { return view_; }
    [[nodiscard]] std::optional<int> selected() const { return selected_; }

    // Where the grid lies, in design pixels within the client area.
    static constexpr core::CalendarGrid kGrid{.left = 40, .top = 108, .cell = 12, .pitch = 14};

protected:
    LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;

private:
    void created();
    void rebuild();
    void select(std::optional<int> cell);
    void showLabels();
    bool key(rt::KeyInfo k);
    void paint(HDC dc);
    void invalidateCell(std::optional<int> cell);

    core::WritingHistory history_;
    std::string today_;
    int shownYear_ = 0;  // 0: this year
    core::YearView view_;
    std::optional<int> selected_;
    LPARAM pointer_ = -1;  // where the pointer last was in the window, client coordinates as WM_MOUSEMOVE packs them
};

}  // namespace app
