// Windows builds: the system's code page 936 table, local time from the system.
#include <windows.h>

#include <algorithm>

#include "runtime/charsets.hpp"
#include "runtime/datetime.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"

namespace rt {

namespace {
constexpr UINT kGbk = 936;
}

std::u16string systemGbkTwoByteCodes() {
    std::u16string out;
    out.reserve(126 * 190);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            wchar_t w[2] = {};
            const int n = MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, in, 2, w, 2);
            out.push_back(n == 1 ? static_cast<char16_t>(w[0]) : u'\0');
        }
    }
    return out;
}

LocalDateTime systemNow() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

bool replaceFileWith(const fs::path& path, std::string_view bytes, bool flush) {
    fs::path temp = path;
    temp += std::wstring(kReplacingSuffix.begin(), kReplacingSuffix.end());
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    DWORD error = ERROR_SUCCESS;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
        DWORD written = 0;
        ok = WriteFile(h, bytes.data() + done, piece, &written, nullptr) && written == piece;
        if (!ok) error = GetLastError() ? GetLastError() : ERROR_DISK_FULL;
        done += written;
    }
    // On the disk before the name moves over: otherwise a power cut could leave the new name on no data.
    if (ok && flush && !FlushFileBuffers(h)) {
        ok = false;
        error = GetLastError();
    }
    CloseHandle(h);
    // One step: the old file stays whole until the new one takes its name. A virus scanner or indexer
    // holding the old file for a moment refuses the replace; a few short waits let it finish.
    for (int attempt = 0; ok; ++attempt) {
        if (MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) break;
        error = GetLastError();
        ok = attempt < 5 && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION);
        if (ok) Sleep(20);
    }
    if (!ok) {
        DeleteFileW(temp.c_str());
        SetLastError(error);  // callers that tell the user why read it
    }
    return ok;
}

bool folderWritable(const fs::path& folder) {
    const fs::path probe = folder / L".penloom-write-check";
    // Deleted when closed, even when the process is ended before it gets there.
    HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

}  // namespace rt
