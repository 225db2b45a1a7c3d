/*
 * Exercises the rt file helpers on real temporary folders: whole-file reads and writes, copies,
 * deletions, one-level folder creation, program-relative paths, the replacing write and copy that
 * go through a temporary file beside the target, and the writability probe. Each test makes its
 * own folder with tempDir and removes it at the end, so no test depends on another. The kill test
 * forks a writer that replaces one file over and over and kills it at random moments, then checks
 * that the file holds one whole version.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "runtime/files.hpp"

using namespace rt;

namespace {
// mkdtemp rewrites the trailing X's in place, which is why the pattern is a writable array rather
// than a string literal; each call yields a new empty folder.
fs::path tempDir() {
    char pattern[] = "/tmp/penloom-files-XXXXXX";
    return fs::path(mkdtemp(pattern));
}
}  // namespace

TEST(Files, WholeFileRoundTripReplacesAndReadsMissingAsEmpty) {
    fs::path dir = tempDir();
    fs::path f = dir / "a.txt";
    EXPECT_EQ(readFile(f), "");
    // The length argument keeps the embedded NUL, so 21 bytes are written; the shorter write that
    // follows then checks that the old tail is cut off.
    ASSERT_TRUE(writeFile(f, std::string("long content\0with nul", 21)));
    ASSERT_TRUE(writeFile(f, "short"));
    EXPECT_EQ(readFile(f), "short");
    ASSERT_TRUE(writeFile(f, ""));
    // The size is checked rather than the text because a missing file and an empty one both read
    // back as "".
    EXPECT_EQ(fs::file_size(f), 0u);
    fs::remove_all(dir);
}

TEST(Files, CopyReplacesDeleteAndCreateFolderOneLevel) {
    fs::path dir = tempDir();
    ASSERT_TRUE(writeFile(dir / "src", "new"));
    ASSERT_TRUE(writeFile(dir / "dst", "old old"));
    EXPECT_TRUE(copyFile(dir / "src", dir / "dst"));
    EXPECT_EQ(readFile(dir / "dst"), "new");
    EXPECT_FALSE(copyFile(dir / "missing", dir / "x"));
    EXPECT_TRUE(deleteFile(dir / "dst"));
    // The second delete fails because the file is already gone, so deleteFile reports whether
    // something was removed.
    EXPECT_FALSE(deleteFile(dir / "dst"));
    EXPECT_TRUE(createFolder(dir / "one"));
    EXPECT_TRUE(createFolder(dir / "one"));            // existing folder is fine
    // createFolder makes no parent folders: "two" does not exist, so the call fails and the next
    // line checks that nothing was half-made.
    EXPECT_FALSE(createFolder(dir / "two" / "three"));  // only one level
    EXPECT_FALSE(fs::exists(dir / "two"));
    fs::remove_all(dir);
}

TEST(Files, ProgramPathAppendsBackslashLiteral) {
    // The backslash-separated second argument becomes separate path parts under the base, so the
    // result is base / folder / file rather than one name containing backslashes.
    fs::path p = programPath("/opt/pen loom", "\\小说数据\\data.edb");
    EXPECT_EQ(p, fs::path("/opt/pen loom") / fs::path(u8"小说数据") / "data.edb");
}

TEST(Files, ReplacingWriteLeavesOnlyTheNewFileAndFailsWithoutTouchingTheOld) {
    fs::path dir = tempDir();
    const fs::path f = dir / u8"自动保存文件【勿删】.txt";
    fs::path leftover = f;
    leftover += std::string(kReplacingSuffix);
    // A temporary file left by an earlier kill is simply written over.
    ASSERT_TRUE(writeFile(leftover, "half of something"));
    ASSERT_TRUE(writeFileReplacing(f, std::string("first\0text", 10)));
    EXPECT_EQ(readFile(f), std::string("first\0text", 10));
    ASSERT_TRUE(writeFileReplacing(f, ""));
    EXPECT_EQ(fs::file_size(f), 0u);
    EXPECT_FALSE(fs::exists(leftover));

    ASSERT_TRUE(writeFileReplacing(f, "kept"));
    // A folder that is not there, and a target that is a folder: false, and nothing else changes.
    errno = 0;
    // errno is cleared first so the ENOENT checked below can only come from this failed write.
    EXPECT_FALSE(writeFileReplacing(dir / "missing" / "x.txt", "lost"));
    // The reason survives the clean-up, for callers that tell the author why.
    EXPECT_EQ(errno, ENOENT);
    ASSERT_TRUE(createFolder(dir / "folder"));
    // A target that is a folder is refused; the folder stays a folder and the earlier file keeps
    // "kept".
    EXPECT_FALSE(writeFileReplacing(dir / "folder", "lost"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(readFile(f), "kept");

    EXPECT_TRUE(copyFileReplacing(f, dir / "copy.txt"));
    EXPECT_EQ(readFile(dir / "copy.txt"), "kept");
    EXPECT_FALSE(copyFileReplacing(dir / "no such file", dir / "copy.txt"));
    EXPECT_EQ(readFile(dir / "copy.txt"), "kept");
    fs::remove_all(dir);
}

TEST(Files, ReplacingWriteKilledAtAnyMomentLeavesAWholeOldOrNewFile) {
    fs::path dir = tempDir();
    const fs::path f = dir / "auto.txt";
    // Large enough that a kill often lands inside a write; each version is one repeated byte.
    constexpr std::size_t kSize = 3u << 20;
    ASSERT_TRUE(writeFileReplacing(f, std::string(kSize, 'a')));
    std::mt19937 random(12345);
    int insideWrites = 0;
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child cycles 'b' to 'z' forever and exits with 3 only if a write fails, so a
            // child that ends by signal never saw a failure.
            for (char c = 'b';; c = c == 'z' ? 'b' : static_cast<char>(c + 1))
                if (!writeFileReplacing(f, std::string(kSize + static_cast<std::size_t>(c), c))) _exit(3);
        }
        // Waits 2 to 42 ms before the kill, so kills land at different points of a write.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 40000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";
        fs::path temp = f;
        temp += std::string(kReplacingSuffix);
        // A leftover temporary file shows the kill came during a replacing write.
        if (fs::exists(temp)) ++insideWrites;
        const std::string now = readFile(f);
        ASSERT_FALSE(now.empty());
        const char c = now[0];
        const std::size_t expected = c == 'a' ? kSize : kSize + static_cast<std::size_t>(c);
        ASSERT_EQ(now.size(), expected) << "round " << round;
        ASSERT_EQ(now.find_first_not_of(c), std::string::npos) << "round " << round;
    }
    // Most kills fall inside a write: the test would prove little otherwise.
    EXPECT_GT(insideWrites, 5);
    fs::remove_all(dir);
}

TEST(Files, FolderWritableTriesAFileAndLeavesNothing) {
    fs::path dir = tempDir();
    // folderWritable proves writability by making a file, and the emptiness check shows that file
    // is removed again.
    EXPECT_TRUE(folderWritable(dir));
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_FALSE(folderWritable(dir / "missing"));
    fs::remove_all(dir);
}
