#pragma once
// MD5 (RFC 1321), SHA-1 (FIPS 180-4) and CRC-32 (ISO 3309, as in zip and PNG), fed piece by piece,
// and a file hashed in slices so that a large file never holds the window for long.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace core {

class Md5 {
public:
    Md5();
    void update(std::string_view bytes);
    // The digest of everything fed so far; the object is spent afterwards.
    [[nodiscard]] std::array<std::uint8_t, 16> finish();

private:
    void block(const unsigned char* p);
    std::array<std::uint32_t, 4> state_;
    std::uint64_t length_ = 0;
    std::array<unsigned char, 64> buffer_{};
    std::size_t buffered_ = 0;
};

class Sha1 {
public:
    Sha1();
    void update(std::string_view bytes);
    [[nodiscard]] std::array<std::uint8_t, 20> finish();

private:
    void block(const unsigned char* p);
    std::array<std::uint32_t, 5> state_;
    std::uint64_t length_ = 0;
    std::array<unsigned char, 64> buffer_{};
    std::size_t buffered_ = 0;
};

class Crc32 {
public:
    void update(std::string_view bytes);
    [[nodiscard]] std::uint32_t value() const { return ~crc_; }

private:
    std::uint32_t crc_ = 0xFFFFFFFFu;
};

// Upper-case hexadecimal, two digits a byte; a CRC as eight digits.
[[nodiscard]] std::string hexText(const std::uint8_t* bytes, std::size_t n);
template <std::size_t N>
[[nodiscard]] std::string hexText(const std::array<std::uint8_t, N>& digest) {
    return hexText(digest.data(), N);
}
[[nodiscard]] std::string hexText(std::uint32_t crc);

struct FileSums {
    std::uint64_t size = 0;
    std::string md5, sha1, crc32;  // upper-case hexadecimal
};

// The three sums of whole bytes at once.
[[nodiscard]] FileSums sumsOf(std::string_view bytes);

// One file hashed a slice at a time. Each step opens the file, reads at most one slice from where the
// last one ended, and closes it again, so nothing stays open between steps. A file whose size changes
// meanwhile is started again, a few times at most.
class FileHasher {
public:
    enum class Status { Working, Done, Unreadable };
    static constexpr std::size_t kSlice = 256 * 1024;

    explicit FileHasher(std::filesystem::path path);
    [[nodiscard]] Status step(std::size_t sliceBytes = kSlice);
    // Steps until done or the budget is spent (at least one step).
    [[nodiscard]] Status run(std::chrono::steady_clock::duration budget);
    [[nodiscard]] Status status() const { return status_; }
    // Valid once Done.
    [[nodiscard]] const FileSums& sums() const { return sums_; }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    void restart();
    std::filesystem::path path_;
    Status status_ = Status::Working;
    std::uint64_t offset_ = 0;
    std::uint64_t expectedSize_ = 0;
    bool sized_ = false;
    int restarts_ = 0;
    Md5 md5_;
    Sha1 sha1_;
    Crc32 crc_;
    FileSums sums_;
};

}  // namespace core
