// Native builds: the system's code page 936 through iconv, local time through localtime_r.
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "runtime/charsets.hpp"
#include "runtime/datetime.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"

namespace rt {

// Builds a table with one entry per two-byte code, lead 0x81..0xFE by trail 0x40..0xFE without
// 0x7F: 126*190 entries in lead-major order. An entry holds the code's BMP character or 0 where
// none is mapped; the table is empty when iconv cannot open CP936.
std::u16string systemGbkTwoByteCodes() {
    std::u16string out;
    iconv_t cd = iconv_open("UTF-32LE", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    // The loop order sets the index: (lead - 0x81) * 190 + trail offset, where 0x7F is skipped.
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            unsigned char cp[8] = {};
            char* src = in;
            char* dst = reinterpret_cast<char*>(cp);
            std::size_t inLeft = 2, outLeft = sizeof cp;
            // Accepted only when both bytes are used, exactly one UTF-32 unit of 4 bytes comes
            // out, and its high bytes are 0, so characters past U+FFFF count as unmapped.
            const bool ok = iconv(cd, &src, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0 &&
                            outLeft == sizeof cp - 4 && cp[2] == 0 && cp[3] == 0;
            (void)iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a refused code leaves no state behind
            // Every code gets an entry, mapped or not, so positions stay aligned with the index
            // rule above.
            out.push_back(ok ? static_cast<char16_t>(cp[0] | cp[1] << 8) : u'\0');
        }
    }
    iconv_close(cd);
    return out;
}

// The system call reports the local time for the current moment.
LocalDateTime systemNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0; both are shifted to calendar numbers.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Writes to path plus kReplacingSuffix, optionally syncs, closes, then renames over the target,
// which POSIX rename does in one step.
bool replaceFileWith(const fs::path& path, std::string_view bytes, bool flush) {
    fs::path temp = path;
    temp += std::string(kReplacingSuffix);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    // write may store fewer bytes than asked, so the loop continues from where it stopped.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 is a failure too, so the loop cannot spin without progress.
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // On the disk before the name moves over: otherwise a power cut could leave the new name on no data.
    ok = ok && (!flush || ::fsync(fd) == 0);
    // close runs even after a failed write, so the descriptor is always released.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    // unlink can change errno, so the error of the failing step is saved and put back for the
    // caller.
    if (!ok) {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
    }
    return ok;
}

// Opens or creates a probe file in the folder and deletes it again; any open failure means not
// writable.
bool folderWritable(const fs::path& folder) {
    const fs::path probe = folder / ".penloom-write-check";
    // Without O_EXCL a probe left behind earlier is simply opened again.
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace rt
