/*
 * Tests core::Md5, core::Sha1 and core::Crc32 against published vectors, then checks that feeding
 * them in pieces, through sumsOf, or through FileHasher reading a real temporary file gives the
 * same hex text. FileHasher is driven by step() with a slice size, or by run() with a time budget,
 * until its status leaves Working, and only then are its sums() read. hexText gives upper-case
 * digits, so the MD5 and SHA-1 helpers lower-case them to compare against the vectors as
 * published. Each temporary file gets a name unique to the process run and the instance, and is
 * removed when its TempFile goes out of scope.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/pages/checksums.hpp"

namespace fs = std::filesystem;

namespace {

// Only A to F need changing, since hexText emits just digits and A to F; e.g. "900150983CD2"
// becomes "900150983cd2".
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    return s;
}

// Hashes the whole input in one update, so the pieces test below is what exercises buffering
// across calls.
std::string md5(std::string_view bytes) {
    core::Md5 m;
    m.update(bytes);
    return lower(core::hexText(m.finish()));
}

std::string sha1(std::string_view bytes) {
    core::Sha1 s;
    s.update(bytes);
    return lower(core::hexText(s.finish()));
}

// Not lower-cased: the CRC cases are written upper-case, and hexText of the 32-bit value always
// gives eight digits, as the "0000ABCD" check shows.
std::string crc32(std::string_view bytes) {
    core::Crc32 c;
    c.update(bytes);
    return core::hexText(c.value());
}

struct TempFile {
    fs::path path;
    explicit TempFile(std::string_view bytes) {
        // run is drawn once per process and n counts within it, so two runs of the test binary at
        // once, or several files in one test, get different names, e.g. penloom-sums-<run>-1, then
        // -2.
        static const unsigned run = std::random_device{}();
        static int n = 0;
        path = fs::temp_directory_path() / ("penloom-sums-" + std::to_string(run) + "-" + std::to_string(++n));
        write(bytes);
    }
    void write(std::string_view bytes) const {
        // trunc makes a second write() replace the content instead of appending; the mid-hash test
        // depends on the file holding 1500 bytes afterwards, not 2500.
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() {
        // The error_code overload keeps a failed remove from throwing out of a destructor.
        std::error_code ec;
        fs::remove(path, ec);
    }
};

std::string randomBytes(std::size_t n, unsigned seed) {
    // A fixed seed yields the same bytes on every run, so a failure reproduces; the slice test
    // passes the length as the seed.
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

}  // namespace

// RFC 1321, appendix A.5.
TEST(Checksums, Md5OfTheRfc1321TestSuite) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases) EXPECT_EQ(md5(text), digest) << '"' << text << '"';
}

// FIPS 180 examples (the one-block, two-block and million-a messages) and the empty message.
TEST(Checksums, Sha1OfTheFips180Examples) {
    EXPECT_EQ(sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(sha1(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(sha1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1("The quick brown fox jumps over the lazy dog"), "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12");
}

TEST(Checksums, Crc32CheckValueAndKnownTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"123456789", "CBF43926"},  // the check value of CRC-32/ISO-HDLC
        {"", "00000000"},
        {"a", "E8B7BE43"},
        {"The quick brown fox jumps over the lazy dog", "414FA339"},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(crc32(text), value) << '"' << text << '"';
}

// Buffering across pieces: every length from 0 to 130 (both sides of the 56- and 64-byte edges of
// the padding) and every split point give the digest of the whole. The known vectors above fix the whole.
TEST(Checksums, PiecesGiveTheDigestOfTheWhole) {
    const std::string data = randomBytes(130, 7);
    for (std::size_t len = 0; len <= data.size(); ++len) {
        const std::string_view whole(data.data(), len);
        const core::FileSums expected = core::sumsOf(whole);
        // Every cut while len is below 70, which covers the 56- and 64-byte edges, then every
        // 13th; e.g. len 130 tries cuts 0, 13, ..., 130.
        for (std::size_t cut = 0; cut <= len; cut += (len < 70 ? 1 : 13)) {
            core::Md5 m;
            core::Sha1 s;
            core::Crc32 c;
            // A cut of 0 makes the first piece empty and a cut of len makes the second empty, so
            // updates with no bytes are exercised too.
            for (auto piece : {whole.substr(0, cut), whole.substr(cut)}) {
                m.update(piece);
                s.update(piece);
                c.update(piece);
            }
            ASSERT_EQ(core::hexText(m.finish()), expected.md5) << len << "/" << cut;
            ASSERT_EQ(core::hexText(s.finish()), expected.sha1) << len << "/" << cut;
            ASSERT_EQ(core::hexText(c.value()), expected.crc32) << len << "/" << cut;
        }
    }
}

TEST(Checksums, HexTextIsUpperCaseTwoDigitsAByte) {
    const std::uint8_t bytes[] = {0x00, 0x0F, 0xA0, 0xFF};
    EXPECT_EQ(core::hexText(bytes, 4), "000FA0FF");
    EXPECT_EQ(core::hexText(0x0000ABCDu), "0000ABCD");
    const core::FileSums s = core::sumsOf("abc");
    EXPECT_EQ(s.size, 3u);
    EXPECT_EQ(s.md5, "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(s.crc32, "352441C2");
}

TEST(Checksums, FileHashedInSlicesOfAnySizeMatchesTheWhole) {
    struct Case {
        std::size_t length;
        std::size_t slice;
    };
    const Case cases[] = {{0, 1},       {1, 1},       {63, 7},      {64, 64},     {65, 64},
                          {1000, 1000}, {1000, 999},  {300000, core::FileHasher::kSlice},
                          {3 * core::FileHasher::kSlice + 5, core::FileHasher::kSlice}};
    for (const auto& c : cases) {
        const std::string bytes = randomBytes(c.length, static_cast<unsigned>(c.length));
        TempFile file(bytes);
        core::FileHasher hasher(file.path);
        int steps = 0;
        while (hasher.step(c.slice) == core::FileHasher::Status::Working) ++steps;
        ASSERT_EQ(hasher.status(), core::FileHasher::Status::Done) << c.length;
        const core::FileSums expected = core::sumsOf(bytes);
        EXPECT_EQ(hasher.sums().size, c.length);
        EXPECT_EQ(hasher.sums().md5, expected.md5) << c.length << "/" << c.slice;
        EXPECT_EQ(hasher.sums().sha1, expected.sha1) << c.length << "/" << c.slice;
        EXPECT_EQ(hasher.sums().crc32, expected.crc32) << c.length << "/" << c.slice;
        // One slice per step: the work is cut as asked.
        const std::size_t slices = c.length == 0 ? 1 : (c.length + c.slice - 1) / c.slice;
        // The final step returns Done rather than Working, so the loop counts one fewer step than
        // there are slices.
        EXPECT_EQ(static_cast<std::size_t>(steps) + 1, slices) << c.length << "/" << c.slice;
    }
}

TEST(Checksums, AMissingFileIsUnreadableAndAFileChangedMidwayIsHashedAgain) {
    core::FileHasher missing(fs::temp_directory_path() / "penloom-sums-no-such-file");
    EXPECT_EQ(missing.step(), core::FileHasher::Status::Unreadable);

    const std::string first = randomBytes(1000, 1), second = randomBytes(1500, 2);
    TempFile file(first);
    core::FileHasher hasher(file.path);
    // One 400-byte slice is hashed before the content is replaced by a longer one, so finishing
    // with the old state would give neither file's sums.
    ASSERT_EQ(hasher.step(400), core::FileHasher::Status::Working);
    file.write(second);
    while (hasher.step(400) == core::FileHasher::Status::Working) {
    }
    ASSERT_EQ(hasher.status(), core::FileHasher::Status::Done);
    EXPECT_EQ(hasher.sums().md5, core::sumsOf(second).md5) << "the sums of the file as it is now, not a mixture";
    EXPECT_EQ(hasher.sums().size, 1500u);
}

TEST(Checksums, RunStopsWhenDoneOrWhenTheBudgetIsSpent) {
    const std::string bytes = randomBytes(2 * core::FileHasher::kSlice + 1, 3);
    TempFile file(bytes);
    core::FileHasher once(file.path);
    // A zero budget still makes one step of progress.
    EXPECT_EQ(once.run(std::chrono::steady_clock::duration::zero()), core::FileHasher::Status::Working);
    core::FileHasher all(file.path);
    EXPECT_EQ(all.run(std::chrono::hours(1)), core::FileHasher::Status::Done);
    EXPECT_EQ(all.sums().sha1, core::sumsOf(bytes).sha1);
}
