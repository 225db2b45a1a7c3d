/*
 * Computes MD5, SHA-1 and CRC-32 incrementally, and hashes one file across many short steps. MD5
 * and SHA-1 share feed, which buffers input into 64-byte blocks, and pad, which closes the
 * message; each supplies its own block function and byte order. FileHasher reopens the file on
 * every step, reads one slice at the saved offset into all three sums, and produces FileSums once
 * the offset reaches the size seen when hashing began. A size change between steps discards the
 * partial sums and begins again.
 */
#include "app/pages/checksums.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

namespace core {

namespace {

// n is between 1 and 30 at every call here; a shift of 32 would be undefined.
constexpr std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// MD5 reads message words least significant byte first: bytes 01 02 03 04 give 0x04030201, where
// loadBe gives 0x01020304 for SHA-1.
std::uint32_t loadLe(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t loadBe(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 | static_cast<std::uint32_t>(p[2]) << 8 |
           static_cast<std::uint32_t>(p[3]);
}

// Feeds whole 64-byte blocks to `block`, keeping the rest for later; shared by MD5 and SHA-1.
template <class Block>
void feed(std::string_view bytes, std::array<unsigned char, 64>& buffer, std::size_t& buffered, std::uint64_t& length,
          Block block) {
    // length counts every byte ever fed, because pad needs the total and not only what is
    // buffered.
    length += bytes.size();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    if (buffered > 0) {
        const std::size_t take = std::min(n, 64 - buffered);
        std::memcpy(buffer.data() + buffered, p, take);
        buffered += take;
        p += take;
        n -= take;
        // Not enough yet to complete a block: the partial block stays in buffer. For example, 60
        // buffered plus 10 new bytes takes 4, runs one block, and leaves 6 buffered.
        if (buffered < 64) return;
        block(buffer.data());
        buffered = 0;
    }
    for (; n >= 64; p += 64, n -= 64) block(p);
    if (n > 0) std::memcpy(buffer.data(), p, n);
    buffered = n;
}

// The padding both use: 0x80, zeros, and the length in bits in the last eight bytes.
template <class Block>
void pad(std::array<unsigned char, 64>& buffer, std::size_t buffered, std::uint64_t length, bool bigEndian, Block block) {
    const std::uint64_t bits = length * 8;
    // There is always room for this byte, since feed never leaves a full block buffered.
    buffer[buffered++] = 0x80;
    // With 56 or more bytes already buffered, the eight length bytes no longer fit. The message
    // ends with an extra block of zeros: 55 bytes still fit in one block, but 56 need two.
    if (buffered > 56) {
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(buffered), buffer.end(), 0);
        block(buffer.data());
        buffered = 0;
    }
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(buffered), buffer.begin() + 56, 0);
    for (int i = 0; i < 8; ++i) {
        const auto byte = static_cast<unsigned char>(bits >> (8 * i));
        // SHA-1 puts the most significant length byte at 56 and the least at 63; MD5 does the
        // reverse.
        buffer[static_cast<std::size_t>(bigEndian ? 63 - i : 56 + i)] = byte;
    }
    block(buffer.data());
}

// RFC 1321, 3.4: the per-round shifts and the sine table.
constexpr int kMd5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                               14, 20, 5,  9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                               4,  11, 16, 23, 6,  10, 15, 21, 6, 10, 15, 21, 6,  10, 15, 21, 6, 10, 15, 21};
constexpr std::uint32_t kMd5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af,
    0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa,
    0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8,
    0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244, 0x432aff97,
    0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Builds the byte-at-a-time lookup table for the reflected CRC, shifting right once per bit of
// each index.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::block(const unsigned char* p) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = loadLe(p + 4 * i);
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    // Each round picks its mixing function and message word g by quarter, then rotates the
    // registers: the old d becomes a, c becomes d, b becomes c, and the mixed value becomes b.
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f = 0;
        int g = 0;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const std::uint32_t next = b + rotl(a + f + kMd5Sine[i] + m[g], kMd5Shift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // The block's result is added onto the running state, not stored over it.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::update(std::string_view bytes) {
    feed(bytes, buffer_, buffered_, length_, [this](const unsigned char* p) { block(p); });
}

std::array<std::uint8_t, 16> Md5::finish() {
    pad(buffer_, buffered_, length_, false, [this](const unsigned char* p) { block(p); });
    std::array<std::uint8_t, 16> out{};
    // The digest is the four state words, each written least significant byte first.
    for (std::size_t i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (i % 4)));
    return out;
}

Sha1::Sha1() : state_{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0} {}

void Sha1::block(const unsigned char* p) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = loadBe(p + 4 * i);
    // Expands the 16 words to 80, each from four earlier ones rotated left by one.
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f = 0, k = 0;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

void Sha1::update(std::string_view bytes) {
    feed(bytes, buffer_, buffered_, length_, [this](const unsigned char* p) { block(p); });
}

std::array<std::uint8_t, 20> Sha1::finish() {
    pad(buffer_, buffered_, length_, true, [this](const unsigned char* p) { block(p); });
    std::array<std::uint8_t, 20> out{};
    // SHA-1 writes each state word most significant byte first, the opposite of MD5.
    for (std::size_t i = 0; i < 20; ++i) out[i] = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (3 - i % 4)));
    return out;
}

void Crc32::update(std::string_view bytes) {
    std::uint32_t c = crc_;
    // Consumes one byte per lookup. crc_ starts as all ones and value() inverts it, so a CRC over
    // no bytes reads 00000000.
    for (char ch : bytes) c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    crc_ = c;
}

std::string hexText(const std::uint8_t* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0xF]);
    }
    return out;
}

// Most significant byte first, so 0x1A2B3C4D prints as 1A2B3C4D.
std::string hexText(std::uint32_t crc) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                                   static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
    return hexText(bytes, 4);
}

FileSums sumsOf(std::string_view bytes) {
    Md5 md5;
    Sha1 sha1;
    Crc32 crc;
    md5.update(bytes);
    sha1.update(bytes);
    crc.update(bytes);
    return {bytes.size(), hexText(md5.finish()), hexText(sha1.finish()), hexText(crc.value())};
}

FileHasher::FileHasher(std::filesystem::path path) : path_(std::move(path)) {}

// Keeps restarts_ and status_, so repeated size changes still count toward the limit.
void FileHasher::restart() {
    offset_ = 0;
    sized_ = false;
    md5_ = Md5();
    sha1_ = Sha1();
    crc_ = Crc32();
}

FileHasher::Status FileHasher::step(std::size_t sliceBytes) {
    // Done and Unreadable stick; later calls only report them.
    if (status_ != Status::Working) return status_;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return status_ = Status::Unreadable;
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    if (end < 0) return status_ = Status::Unreadable;
    const auto size = static_cast<std::uint64_t>(end);
    if (!sized_) {
        expectedSize_ = size;
        sized_ = true;
    } else if (size != expectedSize_) {
        // Written to meanwhile: what was hashed so far belongs to another file.
        if (++restarts_ > 3) return status_ = Status::Unreadable;
        restart();
        expectedSize_ = size;
        sized_ = true;
    }
    // At least one byte is asked for but never more than remains. An empty file therefore reads
    // nothing, leaves offset_ at 0 and finishes as Done in its first step.
    const std::uint64_t want = std::min<std::uint64_t>(std::max<std::size_t>(sliceBytes, 1), expectedSize_ - offset_);
    std::string slice(static_cast<std::size_t>(want), '\0');
    if (want > 0) {
        in.seekg(static_cast<std::streamoff>(offset_));
        in.read(slice.data(), static_cast<std::streamsize>(want));
        // A short read, such as one from a file cut down after the size check, ends as Unreadable
        // rather than hashing zeros.
        if (in.gcount() != static_cast<std::streamsize>(want)) return status_ = Status::Unreadable;
    }
    md5_.update(slice);
    sha1_.update(slice);
    crc_.update(slice);
    offset_ += want;
    if (offset_ < expectedSize_) return status_;
    sums_ = {expectedSize_, hexText(md5_.finish()), hexText(sha1_.finish()), hexText(crc_.value())};
    return status_ = Status::Done;
}

FileHasher::Status FileHasher::run(std::chrono::steady_clock::duration budget) {
    const auto until = std::chrono::steady_clock::now() + budget;
    // do-while, so even a zero budget makes one step with the default slice.
    do {
        (void)step();
    } while (status_ == Status::Working && std::chrono::steady_clock::now() < until);
    return status_;
}

}  // namespace core
