#pragma once
// What a window is built from: its definition (controls, menus, look) and the events bound to it.
#include <windows.h>

#include <span>
#include <string_view>

namespace rt {

enum class Kind {
    PictureButton,     // owner-painted picture, clickable, with an optional hover picture
    Picture,           // picture without action
    Canvas,            // container with a background picture or colour
    PageControl,       // tab control whose pages are containers
    TransparentLabel,  // text over the parent's background
    Label,
    ProgressBar,
    Timer,
    Button,
    Edit,
    MultiLineEdit,
    ListBox,
    GroupBox,
    HtmlView,  // web view: IWebBrowser2, or our stand-in where no HTML engine exists
    Splitter,      // vertical bar the author drags; reports the target left
    ColourPicker,  // shows its colour and opens the colour dialog when clicked
    IconList,      // single-selection list whose items may carry image 0 (the definition's picture)
    MediaPlayer,   // plays an MP3 with its own transport; runtime/win/media_player.hpp
    // One of a choice: the radio buttons of one container are a group, one stop for Tab (the checked one),
    // the arrow keys moving within it; clicking one checks it and clears the others.
    RadioButton,
    // Read-only text in runs of different looks (runtime/styled_text.hpp), on the system's RichEdit.
    RichText,
    // On or off, each by itself; Space or a click turns it.
    CheckBox,
};

struct ControlDef {
    Kind kind;
    std::u8string_view name;  // the system's own name, e.g. 按钮_码字
    int x = 0, y = 0, w = 0, h = 0;  // 96-dpi design values within the parent
    std::u8string_view text{};       // initial text; for a page control, the page captions separated by '|'
    std::u8string_view parent{};     // container control, empty for the window itself
    int page = -1;                   // page of the parent page control
    const wchar_t* picture = nullptr;
    const wchar_t* hoverPicture = nullptr;
    bool visible = true;
    int timerPeriod = 0;
    int rangeMax = 100;  // progress bar
    COLORREF background = CLR_INVALID;  // canvas colour when it has no picture; a colour picker's colour
    COLORREF textColour = CLR_INVALID;  // labels
    int fontPoints = 0;                 // 0: the window's font
    bool bold = false;
    // A face of its own (the window's face where the system lacks it) and a character height in design pixels.
    const wchar_t* fontFace = nullptr;
    int fontPixels = 0;
    // Page controls: the tab strip along the bottom, so pages are designed from the control's top.
    bool tabsBelow = false;
    // Labels: one line; a long path loses its middle, so the file's name stays in sight.
    bool pathEllipsis = false;
    // Edit boxes: the text can be read, selected and scrolled, not changed.
    bool readOnly = false;
    // The hand pointer. A button becomes a link (underlined text, no frame); a transparent label
    // fires Event::Clicked as soon as the left button goes down on it.
    bool handCursor = false;
    // Timers: stopped before each tick's handler runs; setTimerPeriod starts it again from the beginning.
    bool oneShot = false;
    // Keyboard: Tab typed here is text (Ctrl+Tab and Shift+Tab move on); visited after every other
    // control (a drawn caption's buttons); pressed by Enter wherever the focus is not on another button.
    bool takesTab = false;
    bool tabLast = false;
    bool defaultButton = false;
    // List boxes: any number of items selected, with Ctrl and Shift as the system's lists take them.
    bool multiSelect = false;
    // List boxes: where each tab-separated part of a row starts, in design pixels from the row's left;
    // a part too long for its column loses its end.
    std::span<const int> columns{};
};

// Menus of a window; items are bound like controls, by name, with Event::Clicked.
struct MenuItemDef {
    std::u8string_view name;
    std::u8string_view text;
    bool checked = false;
};
struct MenuDef {
    std::u8string_view name;
    std::span<const MenuItemDef> items;
};

struct WindowDef {
    std::u8string_view name;
    std::u8string_view title;
    int w = 0, h = 0;  // design size of the client area, or of the whole window with outerSize
    bool outerSize = false;  // the frame's own size varies by system; a window designed by its outside says so
    const wchar_t* backgroundPicture = nullptr;
    COLORREF background = CLR_INVALID;
    const wchar_t* icon = nullptr;
    bool captionBar = false;  // false: no system caption; the window draws its own
    bool resizable = false;
    bool minimizeBox = true;
    int dragBandHeight = 0;  // top band that moves a captionless window
    std::span<const ControlDef> controls;
    std::span<const MenuDef> menus{};  // never a menu bar: shown only as popups
    bool systemMenu = true;            // with a caption bar: false leaves the title without menu and buttons
    bool startMaximised = false;
    int backgroundBand = 0;  // > 0: the picture is a top band this many design pixels high, stretched across only
    bool escapeCloses = false;  // Esc asks the window to close, as the close box does
};

enum class Event { Clicked, Tick, SelectionChanged, KeyDown, KeyUp, Changed, FocusGained, DoubleClicked, FocusLost };

// Modifier sum of key events: 1 Ctrl, 2 Shift, 4 Alt.
struct KeyInfo {
    int key = 0;
    int modifiers = 0;
    // A key-down handler sets *swallow to keep the key from the control's own handling.
    bool* swallow = nullptr;
};

}  // namespace rt
