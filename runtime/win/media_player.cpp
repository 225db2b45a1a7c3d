/*
 * A self-drawn window class that plays one audio file through a MediaWorker on another thread,
 * with a play/pause button, a stop button, a position bar and a time line. mediaPlayerMessage
 * turns window messages into MediaPlayer calls: clicks, drags and keys become togglePlay, stop and
 * seek, and each of these posts a job through send(). Every job carries the urlVersion_ and
 * positionVersion_ current when it was posted. The worker's answers arrive as kMediaRepliesWaiting
 * and are drained by takeReplies, which drops those about an older file or an older position.
 * Every change of playState goes through changeState, which runs the position timer only while
 * playing, and then through fireChange, which tells the parent synchronously.
 */
#include "runtime/win/media_player.hpp"

#include <mmsystem.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "runtime/media_file.hpp"
#include "runtime/text.hpp"
#include "runtime/win/control_kit.hpp"
#include "runtime/win/media_worker.hpp"
#include "runtime/win/palette.hpp"

namespace rt {

namespace {

// Used both to register the class and, in mediaPlayer(), to recognise a control of this class
// before its user data is trusted.
constexpr wchar_t kClass[] = L"PenloomMediaPlayer";
// While playing, the position is asked of the worker on this timer every kPositionEveryMs.
constexpr UINT_PTR kPositionTimer = 1;
constexpr UINT kPositionEveryMs = 250;
// Left and Right move by this much; seek clamps the result, so Left at 3000 ms lands on 0, not
// -2000.
constexpr int kKeyStepMs = 5000;
// The most the destructor waits for the worker to quit.
constexpr DWORD kQuitWaitMs = 2000;

using palette::kInk;
using palette::kLink;
using palette::kMuted;
// The player's own shades, next to the palette's ink, link and muted colours.
constexpr COLORREF kEdge = RGB(201, 221, 242);
constexpr COLORREF kTrack = RGB(215, 232, 250);
constexpr COLORREF kSoftButton = RGB(232, 240, 250);
constexpr COLORREF kDimGlyph = RGB(160, 180, 205);
constexpr COLORREF kError = RGB(200, 40, 40);

// GetDpiForWindow gives 0 for a handle it cannot answer for; 96 then makes every s() an identity.
int dpiOf(HWND h) {
    UINT dpi = GetDpiForWindow(h);
    return dpi ? static_cast<int>(dpi) : 96;
}

void fill(HDC dc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// With edgeWidth 0 no pen is made and the shape is filled only. PS_INSIDEFRAME keeps a drawn edge
// inside r. The old objects are selected back before the new ones are deleted, because an object
// still selected into a DC cannot be deleted.
void roundRect(HDC dc, const RECT& r, int radius, COLORREF inside, COLORREF edge, int edgeWidth) {
    HBRUSH b = CreateSolidBrush(inside);
    HPEN p = edgeWidth > 0 ? CreatePen(PS_INSIDEFRAME, edgeWidth, edge) : nullptr;
    HGDIOBJ oldB = SelectObject(dc, b);
    HGDIOBJ oldP = SelectObject(dc, p ? static_cast<HGDIOBJ>(p) : GetStockObject(NULL_PEN));
    // Without a pen GDI leaves the right and bottom edge unfilled.
    const int extra = p ? 0 : 1;
    RoundRect(dc, r.left, r.top, r.right + extra, r.bottom + extra, radius, radius);
    SelectObject(dc, oldP);
    SelectObject(dc, oldB);
    if (p) DeleteObject(p);
    DeleteObject(b);
}

// Fills the polygon without an outline by selecting the null pen.
void polygon(HDC dc, const POINT* points, int count, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    HGDIOBJ oldB = SelectObject(dc, b);
    HGDIOBJ oldP = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, points, count);
    SelectObject(dc, oldP);
    SelectObject(dc, oldB);
    DeleteObject(b);
}

// The transport's places: the 212×45 design at the control's dpi, the bar and the time stretched to its width.
struct Layout {
    RECT play, stop, bar, time;
    int trackLeft, trackRight, trackY;
};

// Every coordinate is a 96-dpi design value scaled by MulDiv, which rounds. At 144 dpi with a
// client height of 80: s(45)=68, so top=6, and play runs from y=6+s(9)=20 to 6+s(36)=60.
Layout layoutOf(HWND h) {
    RECT rc;
    GetClientRect(h, &rc);
    const int dpi = dpiOf(h);
    const auto s = [dpi](int v) { return MulDiv(v, dpi, 96); };
    const int top = (rc.bottom - s(45)) / 2;
    Layout l{};
    l.play = {s(7), top + s(9), s(7) + s(27), top + s(36)};
    l.stop = {s(40), top + s(9), s(40) + s(27), top + s(36)};
    l.bar = {s(72), top + s(5), rc.right - s(4), top + s(25)};
    l.time = {s(78), top + s(25), rc.right - s(8), top + s(42)};
    l.trackLeft = s(80);
    // Keeps the track at least one pixel wide, so the divisions in positionAtX and paint never
    // divide by zero.
    l.trackRight = std::max<int>(l.trackLeft + 1, rc.right - s(14));
    l.trackY = top + s(15);
    return l;
}

}  // namespace

// Until WM_CREATE stores hwnd_, changeState, keepPolling and fireChange touch no window.
LRESULT mediaPlayerMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, MediaPlayer* s) {
    switch (msg) {
        case WM_CREATE:
            s->hwnd_ = h;
            break;
        // The buffered paint covers the whole client area, so erasing first would only flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT:
            paintBuffered(h, [s](HDC dc, const RECT& rc) { s->paint(dc, rc); });
            return 0;
        case WM_SETFONT:
        // ownTextMessage keeps the font in font_, which paint then uses for the time line.
        case WM_GETFONT: {
            LRESULT r = 0;
            (void)ownTextMessage(h, msg, wp, lp, s->font_, nullptr, r);
            return r;
        }
        // Asks the dialog manager to hand the arrow keys to this control instead of using them to
        // move the focus.
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(h, nullptr, FALSE);
            break;
        case WM_KEYDOWN:
            switch (wp) {
                case VK_SPACE:
                    // Held down, the key repeats; it still toggles once.
                    if (!(lp & (1 << 30))) s->togglePlay();
                    return 0;
                case VK_LEFT: s->seek(s->position_ - kKeyStepMs); return 0;
                case VK_RIGHT: s->seek(s->position_ + kKeyStepMs); return 0;
                case VK_HOME: s->seek(0); return 0;
                default: break;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // Takes the focus so the keys work after a click.
            if (GetFocus() != h) SetFocus(h);
            const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            const MediaPlayer::Spot spot = s->spotAt(pt);
            if (spot == MediaPlayer::Spot::Bar) {
                // With no length yet, or after a failure, the bar cannot be dragged and nothing is
                // captured.
                if (s->length_ <= 0 || s->failed_) return 0;
                s->dragging_ = true;
                s->dragPosition_ = s->positionAtX(pt.x);
            } else if (spot != MediaPlayer::Spot::None) {
                s->pressed_ = spot;
            } else {
                return 0;
            }
            // Capture makes the button-up arrive here even when it happens outside the control.
            SetCapture(h);
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        }
        case WM_MOUSEMOVE: {
            // TrackMouseEvent is asked once per entry, so WM_MOUSELEAVE can clear the hot spot.
            if (!s->tracking_) {
                TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, h, 0};
                s->tracking_ = TrackMouseEvent(&tme) != FALSE;
            }
            const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            const MediaPlayer::Spot hot = s->spotAt(pt);
            if (s->dragging_) s->dragPosition_ = s->positionAtX(pt.x);
            // While dragging, every move repaints so the knob follows the pointer; otherwise
            // repaint only when the hot spot changes.
            if (s->dragging_ || hot != s->hot_) {
                s->hot_ = hot;
                InvalidateRect(h, nullptr, FALSE);
            }
            return 0;
        }
        case WM_MOUSELEAVE:
            s->tracking_ = false;
            s->hot_ = MediaPlayer::Spot::None;
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_LBUTTONUP: {
            const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            const bool dragged = std::exchange(s->dragging_, false);
            // A button acts only when it is released over the same spot it was pressed on;
            // releasing elsewhere cancels it.
            const MediaPlayer::Spot pressed = std::exchange(s->pressed_, MediaPlayer::Spot::None);
            if (GetCapture() == h) ReleaseCapture();
            InvalidateRect(h, nullptr, FALSE);
            // Last: the action may end the window.
            if (dragged) s->seek(s->positionAtX(pt.x));
            else if (pressed == MediaPlayer::Spot::PlayPause && s->spotAt(pt) == pressed) s->togglePlay();
            else if (pressed == MediaPlayer::Spot::Stop && s->spotAt(pt) == pressed) s->stop();
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Taken away mid-press (another window, a box): nothing happens.
            if (s->dragging_ || s->pressed_ != MediaPlayer::Spot::None) {
                // ReleaseCapture in WM_LBUTTONUP also leads here, but both flags were already
                // cleared there, so only a capture lost mid-press reaches this reset.
                s->dragging_ = false;
                s->pressed_ = MediaPlayer::Spot::None;
                InvalidateRect(h, nullptr, FALSE);
            }
            return 0;
        case WM_TIMER:
            // positionAsked_ keeps one question outstanding at a time: when the worker takes
            // longer than a tick, the next ticks ask nothing.
            if (wp == kPositionTimer && s->playState_ == kPlayPlaying && !s->positionAsked_) {
                s->positionAsked_ = true;
                s->send(MediaWorker::Position);
            }
            return 0;
        case kMediaRepliesWaiting:
            s->takeReplies();
            return 0;
        // wp holds the MCI notify status and lp the device id; notified decides whether it
        // matters.
        case MM_MCINOTIFY:
            s->notified(wp, lp);
            return 0;
        case WM_DESTROY:
            KillTimer(h, kPositionTimer);
            break;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

MediaPlayer::~MediaPlayer() {
    // Bounded: a device that never returns from MCI must not hold the window's thread.
    if (worker_) worker_->quit(kQuitWaitMs);
}

// The worker is started on the first job, with this window for its replies and a name made unique
// by a counter shared by every player. Position questions do not count in pending_ because they
// change nothing that plays. Only Open carries the path, and from is the start position for Play.
void MediaPlayer::send(int job, int from) {
    const auto j = static_cast<MediaWorker::Job>(job);
    if (!worker_) {
        static unsigned players = 0;
        worker_ = MediaWorker::start(hwnd_, L"penloom_media_" + std::to_wstring(++players));
    }
    if (j != MediaWorker::Position) ++pending_;
    worker_->post({.job = j, .path = j == MediaWorker::Open ? url_ : std::wstring(), .from = from, .url = urlVersion_,
                   .version = positionVersion_});
}

// Both versions are raised so that any answer still in flight about the previous file is dropped
// in takeReplies. An empty path sends Close only when a worker already exists. The handler run by
// fireChange sees kPlayReady.
void MediaPlayer::setURL(const std::wstring& path) {
    url_ = path;
    failed_ = false;
    position_ = length_ = 0;
    device_ = 0;
    dragging_ = false;
    ++urlVersion_;
    ++positionVersion_;
    if (!path.empty()) send(MediaWorker::Open);
    else if (worker_) send(MediaWorker::Close);
    changeState(path.empty() ? kPlayUndefined : kPlayReady);
    fireChange();
}

void MediaPlayer::togglePlay() {
    // Nothing happens while the file is opening, has failed, or no file has been given.
    if (failed_ || playState_ == kPlayUndefined || playState_ == kPlayReady) return;
    // A position asked before this toggle would otherwise move the bar back.
    ++positionVersion_;
    if (playState_ == kPlayPlaying) {
        send(MediaWorker::Stop);
        changeState(kPlayPaused);
    } else {
        // Having played to its end, position_ equals length_; playing again starts from 0.
        if (length_ > 0 && position_ >= length_) position_ = 0;
        send(MediaWorker::Play, position_);
        changeState(kPlayPlaying);
    }
    fireChange();
}

// Only Playing sends Stop; a paused or ended device is not playing. position_ goes to 0 locally,
// and the next Play starts there.
void MediaPlayer::stop() {
    if (playState_ != kPlayPlaying && playState_ != kPlayPaused && playState_ != kPlayMediaEnded) return;
    ++positionVersion_;
    if (playState_ == kPlayPlaying) send(MediaWorker::Stop);
    position_ = 0;
    changeState(kPlayStopped);
    fireChange();
}

// Example: with length 60000, seek(65000) sets 60000. While paused or stopped only position_ moves
// and the next Play starts from it; while playing, Play is sent again from the new position.
void MediaPlayer::seek(int ms) {
    if (length_ <= 0 || failed_ || playState_ == kPlayUndefined || playState_ == kPlayReady) return;
    position_ = std::clamp(ms, 0, length_);
    ++positionVersion_;
    if (playState_ == kPlayPlaying) send(MediaWorker::Play, position_);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void MediaPlayer::takeReplies() {
    const HWND h = hwnd_;
    if (!worker_) return;  // a late post to a window handle used again
    // Drains every queued reply. Non-position replies count pending_ down unless marked
    // playFailed.
    while (const std::optional<MediaWorker::Reply> next = worker_->nextReply()) {
        const MediaWorker::Reply& r = *next;
        if (r.job == MediaWorker::Position) positionAsked_ = false;
        else if (!r.playFailed) --pending_;
        if (r.url != urlVersion_) continue;  // about a file given up since
        const bool current = r.version == positionVersion_;
        bool changed = false;
        // Any failed job marks the file failed and shows kPlayReady with the failure text.
        if (!r.ok) {
            failed_ = true;
            changeState(kPlayReady);
            changed = true;
        } else if (r.job == MediaWorker::Open) {
            device_ = r.device;
            length_ = r.length;
            position_ = 0;
            changeState(kPlayPlaying);
            changed = true;
        } else if ((r.job == MediaWorker::Stop && current && playState_ == kPlayPaused) ||
                   (r.job == MediaWorker::Position && current && playState_ == kPlayPlaying && pending_ == 0)) {
            // A reported position is taken only when it is current: the stop's answer while
            // paused, or a polled one while playing with no play or stop still pending. It is
            // capped at the length.
            position_ = length_ > 0 ? std::min(r.position, length_) : r.position;
            InvalidateRect(h, nullptr, FALSE);
        }
        if (changed) {
            fireChange();
            // The parent's handler ran synchronously and may have destroyed the control; h was
            // copied first so this check needs nothing from the player.
            if (!IsWindow(h)) return;
        }
    }
}

void MediaPlayer::notified(WPARAM status, LPARAM device) {
    // Aborted and superseded plays are our own stops and seeks.
    if (status != MCI_NOTIFY_SUCCESSFUL && status != MCI_NOTIFY_FAILURE) return;
    // Posted by a play stopped since: it came before the worker's answer to the stop.
    if (pending_ > 0 || playState_ != kPlayPlaying) return;
    // Windows names the device; Wine 8 was seen to send 0 for every device.
    if (device != 0 && static_cast<unsigned>(device) != device_) return;
    // Ended: position_ set to the length fills the bar, and togglePlay then restarts from 0.
    if (status == MCI_NOTIFY_SUCCESSFUL) {
        position_ = length_;
        changeState(kPlayMediaEnded);
    } else {
        failed_ = true;
        changeState(kPlayReady);
    }
    fireChange();
}

// The single place playState_ changes; the timer runs only in kPlayPlaying.
void MediaPlayer::changeState(int state) {
    playState_ = state;
    keepPolling(state == kPlayPlaying);
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void MediaPlayer::keepPolling(bool on) {
    if (!hwnd_) return;
    // SetTimer with the same id replaces the running timer, so calling this again while playing is
    // harmless.
    if (on) SetTimer(hwnd_, kPositionTimer, kPositionEveryMs, nullptr);
    else KillTimer(hwnd_, kPositionTimer);
}

void MediaPlayer::fireChange() {
    // Sent, not posted: the parent's handler runs inside this call and reads the new playState.
    if (hwnd_) SendMessageW(GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), kMediaStatusChange),
                            reinterpret_cast<LPARAM>(hwnd_));
}

// Computed from the current client size on every call; empty before WM_CREATE.
RECT MediaPlayer::spotRect(Spot spot) const {
    if (!hwnd_) return {};
    const Layout l = layoutOf(hwnd_);
    switch (spot) {
        case Spot::PlayPause: return l.play;
        case Spot::Stop: return l.stop;
        case Spot::Bar: return l.bar;
        case Spot::None: break;
    }
    return {};
}

MediaPlayer::Spot MediaPlayer::spotAt(POINT pt) const {
    // At 96 dpi the spots do not overlap: stop ends at x=67 and the bar starts at 72.
    for (Spot p : {Spot::PlayPause, Spot::Stop, Spot::Bar}) {
        const RECT r = spotRect(p);
        if (PtInRect(&r, pt)) return p;
    }
    return Spot::None;
}

int MediaPlayer::positionAtX(int x) const {
    const Layout l = layoutOf(hwnd_);
    const int along = std::clamp(x, l.trackLeft, l.trackRight) - l.trackLeft;
    // Example: track 80..286 and length 206000; x=183 gives along=103 and 103*206000/206=103000
    // ms. The product is taken in long long because along times a long length can exceed int.
    return static_cast<int>(static_cast<long long>(along) * length_ / (l.trackRight - l.trackLeft));
}

void MediaPlayer::paint(HDC dc, const RECT& rc) const {
    const int dpi = dpiOf(hwnd_);
    const auto s = [dpi](int v) { return MulDiv(v, dpi, 96); };
    const Layout l = layoutOf(hwnd_);
    roundRect(dc, rc, s(10), RGB(255, 255, 255), kEdge, s(1));

    // The buttons look enabled only once a file is open and has not failed.
    const bool usable = !failed_ && playState_ != kPlayUndefined && playState_ != kPlayReady;
    // Play or pause: the main button, filled; stop beside it, soft.
    {
        // The pressed look holds only while the pointer is still over the button that was pressed.
        const bool down = pressed_ == Spot::PlayPause && hot_ == Spot::PlayPause;
        const COLORREF face = !usable ? kEdge : (hot_ == Spot::PlayPause || down) ? kInk : kLink;
        roundRect(dc, l.play, s(8), face, face, 0);
        RECT g = l.play;
        if (down) OffsetRect(&g, s(1), s(1));
        const int w = g.right - g.left, hgt = g.bottom - g.top;
        if (playState_ == kPlayPlaying) {
            // At 96 dpi the button is 27 wide: barW=4, gap=3, and the bars start 8 pixels in.
            const int barW = std::max(1, w * 3 / 20), gap = std::max(1, w / 9), top = g.top + hgt * 3 / 10,
                      bottom = g.bottom - hgt * 3 / 10, left = g.left + (w - 2 * barW - gap) / 2;
            fill(dc, RECT{left, top, left + barW, bottom}, RGB(255, 255, 255));
            fill(dc, RECT{left + barW + gap, top, left + 2 * barW + gap, bottom}, RGB(255, 255, 255));
        } else {
            const POINT tri[] = {{g.left + w * 2 / 5, g.top + hgt * 3 / 10},
                                 {g.left + w * 2 / 5, g.bottom - hgt * 3 / 10},
                                 {g.left + w * 7 / 10, g.top + hgt / 2}};
            polygon(dc, tri, 3, RGB(255, 255, 255));
        }
    }
    {
        const bool down = pressed_ == Spot::Stop && hot_ == Spot::Stop;
        // Mirrors stop(): it acts only when playing, paused or ended.
        const bool canStop = usable && playState_ != kPlayStopped;
        roundRect(dc, l.stop, s(8), canStop && (hot_ == Spot::Stop || down) ? kEdge : kSoftButton, kEdge, s(1));
        RECT g = l.stop;
        // The stop square is 3/10 of the button's width, centred: 8 pixels at 96 dpi.
        const int side = (g.right - g.left) * 3 / 10;
        g = {g.left + (g.right - g.left - side) / 2, g.top + (g.bottom - g.top - side) / 2, 0, 0};
        g.right = g.left + side;
        g.bottom = g.top + side;
        if (down) OffsetRect(&g, s(1), s(1));
        fill(dc, g, canStop ? kInk : kDimGlyph);
    }
    // The bar: what has played in blue, a knob where it plays.
    const int shown = dragging_ ? dragPosition_ : position_;
    {
        const int half = std::max(1, s(2));
        roundRect(dc, RECT{l.trackLeft, l.trackY - half, l.trackRight, l.trackY + half}, half * 2, kTrack, kTrack, 0);
        if (length_ > 0 && !failed_) {
            // While dragging, shown is the drag position, so the knob follows the mouse before any
            // seek is sent.
            const int x = l.trackLeft +
                          static_cast<int>(static_cast<long long>(l.trackRight - l.trackLeft) * std::clamp(shown, 0, length_) / length_);
            // The played part is drawn only once it has some width.
            if (x > l.trackLeft) roundRect(dc, RECT{l.trackLeft, l.trackY - half, x, l.trackY + half}, half * 2, kLink, kLink, 0);
            const int r = s(6);
            const bool active = dragging_ || hot_ == Spot::Bar;
            roundRect(dc, RECT{x - r, l.trackY - r, x + r, l.trackY + r}, 2 * r, RGB(255, 255, 255), active ? kInk : kLink, s(2));
        }
    }
    // The time, or why nothing plays.
    std::wstring text;
    COLORREF colour = kInk;
    if (failed_) {
        text = L"无法播放此文件";
        colour = kError;
    } else if (playState_ == kPlayReady) {
        text = L"正在打开…";
        colour = kMuted;
    } else {
        // Widens each byte to one wchar_t, so only single-byte text comes across unchanged.
        const auto wide = [](const std::string& t) { return std::wstring(t.begin(), t.end()); };
        text = wide(playTimeText(shown)) + L" / " + wide(playTimeText(length_));
        if (playState_ == kPlayUndefined) colour = kMuted;
    }
    // Before any WM_SETFONT the stock GUI font is used.
    HGDIOBJ oldFont = SelectObject(dc, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    RECT t = l.time;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
    // The focus rectangle is hidden while the UI state says focus cues are hidden.
    if (GetFocus() == hwnd_ && !(SendMessageW(hwnd_, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
        RECT f = rc;
        InflateRect(&f, -s(3), -s(3));
        DrawFocusRect(dc, &f);
    }
}

MediaPlayer* mediaPlayer(HWND control) {
    wchar_t cls[32] = {};
    // Checking the class first keeps GWLP_USERDATA of some other window from being read as a
    // player.
    if (!control || !GetClassNameW(control, cls, 32) || std::wstring(cls) != kClass) return nullptr;
    return reinterpret_cast<MediaPlayer*>(GetWindowLongPtrW(control, GWLP_USERDATA));
}

void registerMediaPlayerClass(HINSTANCE instance) {
    // CS_DBLCLKS makes a quick second click arrive as WM_LBUTTONDBLCLK, which is handled like a
    // press, so fast clicks on play each toggle.
    registerOwnClass(instance, kClass, ownControlProc<MediaPlayer, mediaPlayerMessage>, CS_DBLCLKS);
}

HWND createMediaPlayer(const ControlDef& d, HWND parent, int id) {
    // The player goes to the window as its creation parameter and is deleted here only when
    // creation fails.
    auto* player = new MediaPlayer();
    // Never drawn, but what screen readers announce: the definition's text, else the control's name.
    const std::wstring text = toWide(gbk(d.text.empty() ? d.name : d.text));
    // Created with no size; the control's place is set afterwards.
    HWND h = CreateWindowExW(0, kClass, text.c_str(), WS_CHILD | WS_TABSTOP | (d.visible ? WS_VISIBLE : 0), 0, 0, 0, 0,
                             parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), player);
    if (!h) delete player;
    return h;
}

}  // namespace rt
