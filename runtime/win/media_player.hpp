#pragma once
// Kind::MediaPlayer: an MP3 player on MCI (type mpegvideo) in place of the Windows Media Player control,
// with the three features the music page uses (URL, playState, StatusChange) and a compact transport of
// its own: play/pause, stop, a position bar to click or drag, and the elapsed and total time.
//
// Every status change reaches the window as Event::Changed on the control's name, after playState already
// reads the new state: on(u8"音乐播放器", rt::Event::Changed, ...) sees 8 at the end of the media, once.
// setURL's own change (to kPlayReady) runs the handler inside setURL. Changes by the control's own
// buttons and keys are 1, 2 and 3, never 8.
// Keyboard, once it has the focus: Space plays or pauses, Left and Right go 5 s back or on, Home to the start.
#include <windows.h>

#include <memory>
#include <string>

#include "runtime/win/window_def.hpp"

namespace rt {

// The numbers of Windows Media Player's playState.
inline constexpr int kPlayUndefined = 0;  // no file given yet
inline constexpr int kPlayStopped = 1;    // by its stop button
inline constexpr int kPlayPaused = 2;     // by its pause button or Space
inline constexpr int kPlayPlaying = 3;
inline constexpr int kPlayMediaEnded = 8;  // the file played to its end
inline constexpr int kPlayReady = 10;      // the file is being opened, or could not be played (failed())

// WM_COMMAND notification code of a media player whose status changed.
inline constexpr WORD kMediaStatusChange = 0x7E02;

class MediaWorker;

class MediaPlayer {
public:
    // Closes the file playing, then opens this one and plays it from the start. Opening happens away
    // from the window's thread: playState reads kPlayReady until it plays (kPlayPlaying) or failed().
    // An empty path only closes.
    void setURL(const std::wstring& path);
    [[nodiscard]] std::wstring url() const { return url_; }
    [[nodiscard]] int playState() const { return playState_; }
    // The file is missing or is no MP3 that can be played; the control shows so in red.
    [[nodiscard]] bool failed() const { return failed_; }
    // Milliseconds; the length is 0 until the file is open.
    [[nodiscard]] int position() const { return position_; }
    [[nodiscard]] int length() const { return length_; }

    // Places of the transport within the control's client area, in device pixels (for the mouse).
    enum class Spot { None, PlayPause, Stop, Bar };
    [[nodiscard]] RECT spotRect(Spot spot) const;

    MediaPlayer() = default;
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

private:
    friend LRESULT mediaPlayerMessage(HWND, UINT, WPARAM, LPARAM, MediaPlayer*);
    void togglePlay();
    void stop();
    void seek(int ms);
    void send(int job, int from = 0);
    void takeReplies();
    void notified(WPARAM status, LPARAM device);
    void changeState(int state);
    void fireChange();
    void keepPolling(bool on);
    [[nodiscard]] Spot spotAt(POINT pt) const;
    [[nodiscard]] int positionAtX(int x) const;
    void paint(HDC dc, const RECT& rc) const;

    HWND hwnd_ = nullptr;
    HFONT font_ = nullptr;  // the window's
    std::shared_ptr<MediaWorker> worker_;
    std::wstring url_;
    int playState_ = kPlayUndefined;
    bool failed_ = false;
    int position_ = 0, length_ = 0;
    unsigned device_ = 0;
    int pending_ = 0;               // commands sent to the worker that change what plays, not yet carried out
    bool positionAsked_ = false;    // one position question at a time
    // Answers about an older file, or a position from before a later seek, pause or play, are stale.
    unsigned urlVersion_ = 0, positionVersion_ = 0;
    Spot hot_ = Spot::None, pressed_ = Spot::None;
    bool tracking_ = false;
    bool dragging_ = false;
    int dragPosition_ = 0;
};

// The player of a Kind::MediaPlayer control; nullptr for any other window.
[[nodiscard]] MediaPlayer* mediaPlayer(HWND control);

void registerMediaPlayerClass(HINSTANCE instance);
HWND createMediaPlayer(const ControlDef& def, HWND parent, int id);

}  // namespace rt
