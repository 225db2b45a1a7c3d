#pragma once
// The MCI side of a media player: its commands are carried out on a thread of its own, so a slow open
// (seen at 0.7 s under Wine for a process's first file) or one that never returns leaves the window free.
#include <windows.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace rt {

// Posted to the player's window when replies wait.
inline constexpr UINT kMediaRepliesWaiting = WM_APP + 30;

class MediaWorker {
public:
    enum Job { Open, Play, Stop, Close, Position };
    struct Request {
        Job job = Open;
        std::wstring path;              // Open
        int from = 0;                   // Play: milliseconds
        unsigned url = 0, version = 0;  // the player's own counts, given back in the reply
    };
    // One reply per request, in order; a play that does not start sends a second one with playFailed.
    struct Reply {
        Job job = Open;
        bool ok = true;
        bool playFailed = false;
        unsigned url = 0, version = 0;
        unsigned device = 0;  // Open: the MCI device
        int length = 0;       // Open: milliseconds
        int position = 0;     // Stop: where it stopped; Position
    };

    // Open and Play start playing with notify to the player's window (MM_MCINOTIFY). Play stops first and
    // replies before it plays: every notification of an earlier play then came before that reply.
    [[nodiscard]] static std::shared_ptr<MediaWorker> start(HWND player, std::wstring alias);
    void post(Request request);
    [[nodiscard]] std::optional<Reply> nextReply();
    // Closes the device and ends the thread, waiting for it at most this long.
    void quit(DWORD waitMs);

    MediaWorker() = default;
    ~MediaWorker();
    MediaWorker(const MediaWorker&) = delete;
    MediaWorker& operator=(const MediaWorker&) = delete;

private:
    static DWORD WINAPI run(void* self);
    void carryOut(const Request& q);
    void reply(const Reply& r);
    void playFrom(const Request& q, const Reply& done);
    void closeDevice();

    std::mutex mutex_;
    std::deque<Request> requests_;
    std::deque<Reply> replies_;
    bool quit_ = false;
    HANDLE wake_ = nullptr;
    HANDLE thread_ = nullptr;
    HWND player_ = nullptr;
    std::wstring alias_;
    bool open_ = false;  // the worker thread's own
};

}  // namespace rt
