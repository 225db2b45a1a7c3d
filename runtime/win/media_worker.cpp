#include "runtime/win/media_worker.hpp"

#include <mmsystem.h>
#include <objbase.h>

#include <cstdint>
#include <cwchar>

#include "runtime/media_file.hpp"
#include "runtime/win/handle.hpp"

namespace rt {

namespace {

MCIERROR mci(const std::wstring& command, HWND callback = nullptr, std::wstring* answer = nullptr) {
    wchar_t buffer[128] = {};
    MCIERROR e = mciSendStringW(command.c_str(), buffer, 128, callback);
    if (answer) *answer = buffer;
    return e;
}

int mciNumber(const std::wstring& command) {
    std::wstring answer;
    if (mci(command, nullptr, &answer) != 0) return 0;
    return static_cast<int>(std::wcstol(answer.c_str(), nullptr, 10));
}

std::string readAt(HANDLE file, std::uint64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    DWORD read = 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(count), &read, &at)) read = 0;
    bytes.resize(read);
    return bytes;
}

// From the file's head and what lies behind its tag only: a film given by mistake is not read whole.
bool fileLooksLikeMp3(const std::wstring& path) {
    HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    UniqueKernelHandle file(raw);
    const std::size_t tag = id3TagSize(readAt(file.get(), 0, 10));
    return looksLikeMp3Audio(readAt(file.get(), tag, kMp3AudioBytes));
}

}  // namespace

std::shared_ptr<MediaWorker> MediaWorker::start(HWND player, std::wstring alias) {
    auto w = std::make_shared<MediaWorker>();
    w->player_ = player;
    w->alias_ = std::move(alias);
    w->wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The thread holds the worker too: it may outlive a player whose device never answered.
    w->thread_ = CreateThread(nullptr, 0, run, new std::shared_ptr<MediaWorker>(w), 0, nullptr);
    return w;
}

MediaWorker::~MediaWorker() {
    if (thread_) CloseHandle(thread_);
    if (wake_) CloseHandle(wake_);
}

void MediaWorker::post(Request request) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    SetEvent(wake_);
}

std::optional<MediaWorker::Reply> MediaWorker::nextReply() {
    std::lock_guard lock(mutex_);
    if (replies_.empty()) return std::nullopt;
    Reply r = replies_.front();
    replies_.pop_front();
    return r;
}

void MediaWorker::quit(DWORD waitMs) {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    SetEvent(wake_);
    if (thread_) WaitForSingleObject(thread_, waitMs);
}

DWORD WINAPI MediaWorker::run(void* self) {
    auto* held = static_cast<std::shared_ptr<MediaWorker>*>(self);
    const std::shared_ptr<MediaWorker> w = std::move(*held);
    delete held;
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    for (;;) {
        // Messages too: the media stack may keep windows of its own on this thread.
        MsgWaitForMultipleObjects(1, &w->wake_, FALSE, INFINITE, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        std::optional<Request> q;
        for (;;) {
            {
                std::lock_guard lock(w->mutex_);
                if (w->quit_) break;
                if (w->requests_.empty()) break;
                q = std::move(w->requests_.front());
                w->requests_.pop_front();
            }
            try {
                w->carryOut(*q);
            } catch (...) {
                // Out of memory at most; the player hears of a failure instead of the program ending.
                w->reply({.job = q->job, .ok = false, .url = q->url, .version = q->version});
            }
        }
        std::lock_guard lock(w->mutex_);
        if (w->quit_) break;
    }
    w->closeDevice();
    if (com) CoUninitialize();
    return 0;
}

void MediaWorker::reply(const Reply& r) {
    {
        std::lock_guard lock(mutex_);
        replies_.push_back(r);
    }
    // Fails once the player is gone; nobody waits for the answer then.
    (void)PostMessageW(player_, kMediaRepliesWaiting, 0, 0);
}

void MediaWorker::closeDevice() {
    if (!open_) return;
    (void)mci(L"stop " + alias_);
    (void)mci(L"close " + alias_);
    open_ = false;
}

void MediaWorker::playFrom(const Request& q, const Reply& done) {
    // Announced before it starts: seeked to the end, its own notification may come at once.
    reply(done);
    if (mci(L"play " + alias_ + L" from " + std::to_wstring(q.from) + L" notify", player_) != 0) {
        reply({.job = q.job, .ok = false, .playFailed = true, .url = q.url, .version = q.version});
    }
}

void MediaWorker::carryOut(const Request& q) {
    Reply done{.job = q.job, .url = q.url, .version = q.version};
    switch (q.job) {
        case Open:
            closeDevice();
            // Checked first: MCI under Wine opened random bytes and reported them playing.
            if (!fileLooksLikeMp3(q.path) || mci(L"open \"" + q.path + L"\" type mpegvideo alias " + alias_) != 0) {
                done.ok = false;
                return reply(done);
            }
            open_ = true;
            (void)mci(L"set " + alias_ + L" time format milliseconds");
            done.length = mciNumber(L"status " + alias_ + L" length");
            done.device = static_cast<unsigned>(mciGetDeviceIDW(alias_.c_str()));
            return playFrom(q, done);
        case Play:
            if (!open_) {
                done.ok = false;
                return reply(done);
            }
            // Stopped first: Wine starts a second notifying thread over the first otherwise, and the
            // first one is left behind.
            (void)mci(L"stop " + alias_);
            return playFrom(q, done);
        case Stop:
            // Wine reads position 0 once stopped: the place of a pause is read before.
            if (open_) {
                done.position = mciNumber(L"status " + alias_ + L" position");
                (void)mci(L"stop " + alias_);
            }
            return reply(done);
        case Close:
            closeDevice();
            return reply(done);
        case Position:
            if (open_) done.position = mciNumber(L"status " + alias_ + L" position");
            return reply(done);
    }
}

}  // namespace rt
