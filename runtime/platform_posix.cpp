// Native builds: code page 936 through iconv, local time through localtime_r.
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

namespace {
std::string convert(const char* to, const char* from, const char* data, std::size_t size, std::size_t unit,
                    std::string_view replacement) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out(size * 2 + 8, '\0');
    char* in = const_cast<char*>(data);
    std::size_t inLeft = size, outUsed = 0;
    while (inLeft > 0) {
        if (out.size() - outUsed < 16) out.resize(out.size() * 2);
        char* dst = out.data() + outUsed;
        std::size_t outLeft = out.size() - outUsed;
        std::size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
        outUsed = out.size() - outLeft;
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) { out.resize(out.size() * 2); continue; }
            // Unconvertible input becomes '?', as WideCharToMultiByte's default does; skip one unit.
            std::size_t skip = inLeft < unit ? inLeft : unit;
            in += skip;
            inLeft -= skip;
            if (out.size() - outUsed < replacement.size()) out.resize(out.size() * 2);
            out.replace(outUsed, replacement.size(), replacement);
            outUsed += replacement.size();
        }
    }
    iconv_close(cd);
    out.resize(outUsed);
    return out;
}
}  // namespace

std::wstring toWide(std::string_view gbkText) {
    std::string utf32 = convert("UTF-32LE", "CP936", gbkText.data(), gbkText.size(), 1,
                                std::string_view("?\0\0\0", 4));
    std::wstring out;
    for (std::size_t i = 0; i + 4 <= utf32.size(); i += 4) {
        char32_t cp = static_cast<unsigned char>(utf32[i]) | static_cast<unsigned char>(utf32[i + 1]) << 8 |
                      static_cast<unsigned char>(utf32[i + 2]) << 16 |
                      static_cast<char32_t>(static_cast<unsigned char>(utf32[i + 3])) << 24;
        out.push_back(static_cast<wchar_t>(cp));
    }
    return out;
}

std::string fromWide(std::wstring_view wide) {
    // wchar_t is 32-bit here; go through UTF-16 so surrogate pairs from Windows-shaped data work too.
    std::u16string utf16;
    for (wchar_t c : wide) {
        char32_t cp = static_cast<char32_t>(c);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            utf16.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            utf16.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            utf16.push_back(static_cast<char16_t>(cp));
        }
    }
    std::string out = convert("CP936", "UTF-16LE", reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2, 2, "?");
    return out;
}

std::u16string systemGbkTwoByteCodes() {
    std::u16string out;
    iconv_t cd = iconv_open("UTF-32LE", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            unsigned char cp[8] = {};
            char* src = in;
            char* dst = reinterpret_cast<char*>(cp);
            std::size_t inLeft = 2, outLeft = sizeof cp;
            const bool ok = iconv(cd, &src, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0 &&
                            outLeft == sizeof cp - 4 && cp[2] == 0 && cp[3] == 0;
            (void)iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a refused code leaves no state behind
            out.push_back(ok ? static_cast<char16_t>(cp[0] | cp[1] << 8) : u'\0');
        }
    }
    iconv_close(cd);
    return out;
}

LocalDateTime systemNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool replaceFileWith(const fs::path& path, std::string_view bytes, bool flush) {
    fs::path temp = path;
    temp += std::string(kReplacingSuffix);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // On the disk before the name moves over: otherwise a power cut could leave the new name on no data.
    ok = ok && (!flush || ::fsync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
    }
    return ok;
}

bool folderWritable(const fs::path& folder) {
    const fs::path probe = folder / ".penloom-write-check";
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace rt
