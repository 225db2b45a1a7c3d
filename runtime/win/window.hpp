#pragma once
// A window built from its definition, its controls, and the loops that run our windows.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/styled_text.hpp"
#include "runtime/win/handle.hpp"
#include "runtime/win/window_def.hpp"

// Defined by concern: window.cpp (life, state, menus, tray, the window procedure), window_build.cpp
// (controls from the definition), window_keyboard.cpp (Tab, focus, dialog keys), control.cpp and
// message_loop.cpp (the loops and what ends the program).
namespace rt {

class Window;

// One control of a window; reads and writes its properties. Texts are GBK.
class Control {
public:
    [[nodiscard]] HWND hwnd() const { return hwnd_; }
    [[nodiscard]] const ControlDef& def() const { return *def_; }
    [[nodiscard]] std::string text() const;
    void setText(std::string_view gbk);
    [[nodiscard]] bool visible() const;
    void setVisible(bool visible);
    [[nodiscard]] bool enabled() const;
    void setEnabled(bool enabled);
    // Progress bar position, page control page, list selection.
    [[nodiscard]] int position() const;
    void setPosition(int value);
    [[nodiscard]] int currentPage() const;
    void setCurrentPage(int page);
    // The container of one page of a page control; null for any other index or control.
    [[nodiscard]] HWND pageWindow(int page) const {
        return page >= 0 && page < static_cast<int>(pages_.size()) ? pages_[static_cast<std::size_t>(page)] : nullptr;
    }
    // Timers: 0 stops.
    void setTimerPeriod(int ms);
    [[nodiscard]] int timerPeriod() const { return timerPeriod_; }
    // WM_TIMER identifier of a timer control on its window.
    [[nodiscard]] int timerId() const { return timerId_; }
    void focus();

    // Place and size in design pixels; they stay as set across DPI changes.
    struct Bounds {
        int x = 0, y = 0, w = 0, h = 0;
    };
    [[nodiscard]] Bounds bounds() const { return bounds_; }
    void setBounds(Bounds b);
    // Colour pickers.
    [[nodiscard]] COLORREF colour() const;
    void setColour(COLORREF c);
    // List boxes and icon lists. Image -1 shows none. A list box holds no texts of its own (another program
    // reads only its count and selection); icon lists do.
    [[nodiscard]] int itemCount() const;
    [[nodiscard]] std::string itemText(int index) const;
    [[nodiscard]] int itemImage(int index) const;
    void addItem(std::string_view gbk, int image = -1);
    // The list's items replaced by these, top to bottom, painted once; nothing is selected afterwards.
    void setItems(const std::vector<std::string>& gbk);
    // The selected items, top to bottom (one at most unless the list selects many); index -1 is every item.
    [[nodiscard]] std::vector<int> selectedItems() const;
    void setItemSelected(int index, bool selected);
    void setItemText(int index, std::string_view gbk);
    void removeItem(int index);
    // Radio buttons: checking one clears the others of its group, without an event.
    [[nodiscard]] bool checked() const;
    void setChecked(bool checked);
    // Edit boxes: select [start, end), end -1 meaning the end; append at the end with the caret after
    // it, scrolled into view.
    void select(int start, int end);
    void append(std::string_view gbk);
    // Rich text: the text in its runs, from the top, the caret at the start. The control counts a line
    // break as one unit: pass '\n' alone, never "\r\n", or the runs would slip by a unit a line.
    void setRuns(std::u16string_view text, std::span<const TextRun> runs);
    // Rich text: [start, end) selected (shown while the focus is elsewhere too) and scrolled into view.
    void selectAndShow(int start, int end);

private:
    friend class Window;
    Bounds bounds_;
    Window* owner_ = nullptr;
    const ControlDef* def_ = nullptr;
    HWND hwnd_ = nullptr;
    int timerId_ = 0;
    int timerPeriod_ = 0;
    std::vector<HWND> pages_;  // page control: one container per page
    // List boxes keep their texts here and the control draws them: Wine adds items to a list of its own at
    // about 20 µs each, a fifth of a second for 10,000 songs.
    std::vector<std::wstring> items_;
    std::vector<int> images_;  // an icon list's image per item, -1 for none
    [[nodiscard]] bool keepsItems() const;  // a list whose texts (and images) this control keeps and draws
    void setItemCount(int keepSelection);
    UniqueFont font_;
};

class Window {
public:
    explicit Window(const WindowDef& def);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handlers must be bound before the window is created: the created event runs during creation.
    void onCreated(std::function<void()> handler) { created_ = std::move(handler); }
    void onDestroying(std::function<void()> handler) { destroying_ = std::move(handler); }
    void onCanClose(std::function<bool()> handler) { canClose_ = std::move(handler); }
    void onTray(std::function<void(int)> handler) { tray_ = std::move(handler); }
    // Keys pressed anywhere in the window, before the focused control and the keyboard's own moves see
    // them; answering true keeps the key from both and from later shortcut handlers (asked in the order
    // they were added).
    void onShortcut(std::function<bool(KeyInfo)> handler) { shortcuts_.push_back(std::move(handler)); }
    void on(std::u8string_view control, Event event, std::function<void()> handler);
    void onKey(std::u8string_view control, Event event, std::function<void(KeyInfo)> handler);
    // Splitter released: its left before the drag and the target left, in design pixels.
    void onDrag(std::u8string_view control, std::function<void(int from, int to)> handler);

    // Popup menus of the definition, at the mouse pointer; the chosen item fires Event::Clicked.
    void popupMenu(std::u8string_view menu);
    [[nodiscard]] std::string menuItemText(std::u8string_view item) const;
    void setMenuItemText(std::u8string_view item, std::string_view gbk);
    [[nodiscard]] bool menuItemChecked(std::u8string_view item) const;
    void setMenuItemChecked(std::u8string_view item, bool checked);
    // The WM_COMMAND identifier of an item; 0 when there is none.
    [[nodiscard]] int menuItemId(std::u8string_view item) const;

    // Creates the window (disabled), runs the created event, then shows and enables it.
    void create(HWND owner = nullptr);
    // Creates the window and returns once it has been destroyed; timers tick meanwhile. An owner takes no
    // input meanwhile and is active again when this window goes.
    void runModal(HWND owner = nullptr);
    // Carried out when control returns to the event loop, after the about-to-be-destroyed event.
    void requestDestroy();

    // The controls Tab visits now, in order: visible, enabled, in reading order (a group's members
    // together), those marked tabLast at the end; a web view stands for its own focusable parts.
    [[nodiscard]] std::vector<HWND> keyboardStops() const;
    // Tab's move: the next (or previous) stop after the focused one, the focus cue shown.
    void moveFocus(bool forward);
    // The first stop within `container` (a page, a group) gets the focus; false when it has none.
    bool focusFirstWithin(HWND container);
    // Tab, Enter and Esc for this window; true when the key was used. Called from the message loops.
    bool dialogKey(const MSG& msg);

    [[nodiscard]] HWND hwnd() const { return hwnd_; }
    [[nodiscard]] bool alive() const { return hwnd_ != nullptr; }
    [[nodiscard]] bool destroyPending() const { return destroyRequested_; }
    [[nodiscard]] Control& control(std::u8string_view name);
    [[nodiscard]] const WindowDef& def() const { return def_; }

    // 0 normal, 2 minimised, 3 maximised; a hidden window reads 0. A written state applies only while visible.
    [[nodiscard]] int state() const;
    void setState(int state);
    [[nodiscard]] bool visible() const;
    void setVisible(bool visible);
    [[nodiscard]] bool enabled() const;
    void setEnabled(bool enabled);
    void bringToFront();

    // One notification-area icon per window; a second call replaces it.
    void showTrayIcon(const wchar_t* iconResource);
    [[nodiscard]] bool hasTrayIcon() const { return trayAdded_; }

    // Design pixels to device pixels for this window's DPI.
    [[nodiscard]] int scale(int designPixels) const { return MulDiv(designPixels, dpi_, 96); }
    [[nodiscard]] int dpi() const { return dpi_; }

    static constexpr UINT kTrayMessage = WM_APP + 2;
    static constexpr UINT kDestroyMessage = WM_APP + 1;

protected:
    virtual LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled);

public:
    static LRESULT CALLBACK windowProcEntry(HWND, UINT, WPARAM, LPARAM);

private:
    LRESULT dispatch(UINT msg, WPARAM wp, LPARAM lp);
    void buildControls();
    void keep(std::unique_ptr<Control> c);
    void layoutControls();
    // Names for screen readers where a control's own text does not name it.
    void nameControls();
    [[nodiscard]] std::wstring labelFor(const Control& c) const;
    void applyFonts();
    HWND containerFor(const ControlDef& def);
    Control* controlByHwnd(HWND h);
    void fire(HWND from, Event event);
    void carryOutDestroy();
    void addTrayIcon(bool modify);
    void buildMenus();
    void fireMenu(int id);

    WindowDef def_;
    HWND hwnd_ = nullptr;
    int dpi_ = 96;
    bool destroyRequested_ = false;
    bool destroyingNow_ = false;
    bool inModalLoop_ = false;
    HWND modalOwner_ = nullptr;  // disabled while this window runs modal
    bool trayAdded_ = false;
    const wchar_t* trayIcon_ = nullptr;
    UniqueIcon trayHIcon_;
    UniqueIcon bigIcon_, smallIcon_;
    UniqueFont font_;
    std::map<std::u8string, std::unique_ptr<Control>, std::less<>> controls_;
    std::vector<std::unique_ptr<Control>> sameNamed_;
    std::vector<Control*> order_;
    std::map<std::pair<std::u8string, Event>, std::function<void()>> handlers_;
    std::map<std::pair<std::u8string, Event>, std::function<void(KeyInfo)>> keyHandlers_;
    std::map<std::u8string, std::function<void(int, int)>, std::less<>> dragHandlers_;
    struct MenuItem {
        HMENU menu = nullptr;  // owned by menus_
        std::u8string name;
        int id = 0;
    };
    [[nodiscard]] const MenuItem* menuItem(std::u8string_view name) const;
    std::vector<UniqueMenu> menus_;
    std::vector<MenuItem> menuItems_;
    std::function<void()> created_, destroying_;
    std::function<bool()> canClose_;
    std::function<void(int)> tray_;
    std::vector<std::function<bool(KeyInfo)>> shortcuts_;
    HWND lastFocus_ = nullptr;  // the control that had the focus when the window was last deactivated
    void focusStop(HWND stop);
    // The focus back on the control that had it, or on the first stop; false when there is none.
    bool restoreFocus();
    [[nodiscard]] Control* controlOwning(HWND h);
};

// The program ends when its last window is gone; tests replace what happens then.
void setLastWindowGoneHandler(std::function<void()> handler);
[[nodiscard]] int liveWindowCount();

// Held by a procedure that must run to its end (a message box, the chapter-file backup): when the last
// window goes inside its nested loop, the program ends only once the last hold is released.
class ProgramHold {
public:
    ProgramHold();
    ~ProgramHold();
    ProgramHold(const ProgramHold&) = delete;
    ProgramHold& operator=(const ProgramHold&) = delete;
};

// Runs the message loop until the program's last window is gone (or WM_QUIT); returns the exit code.
int runMessageLoop();
// Pumps pending messages without blocking; returns false once WM_QUIT was seen.
bool pumpMessages();
// The keyboard's dialog keys for whichever of our windows the message is for; true when used (then the
// message is not to be translated or dispatched). Every message loop of ours calls it.
bool translateDialogKey(const MSG& msg);

// True for a window of ours whose destruction has been requested.
[[nodiscard]] bool isDestroyPending(HWND hwnd);
// A shown, enabled window of ours on this thread that is staying (not `except`, no destruction asked);
// null when there is none.
[[nodiscard]] HWND stayingWindow(HWND except);

// Registers the window classes; call once before creating windows.
void registerClasses(HINSTANCE instance);

}  // namespace rt
