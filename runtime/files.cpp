/*
 * Whole-file reads and writes over standard streams and std::filesystem, each reporting failure by
 * an empty result, an empty optional or false, never by an exception. Plain writes go straight to
 * the target, while the replacing writes and copyFileReplacing hand their bytes to the platform's
 * replaceFileWith. programPath builds paths beneath the program's directory from
 * backslash-separated literals.
 */
#include "runtime/files.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

namespace rt {

// Seeks to the end to learn the size, then reads everything in one call; an empty file and a
// failure give the same empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string bytes;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    // tellg gives -1 when the stream cannot report a position, so this covers that as well as an
    // empty file.
    if (size <= 0) return {};
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(bytes.data(), size);
    if (!in) return {};
    return bytes;
}

// Unlike readFile, an existing empty file comes back as an engaged empty string, and only an open,
// size or read failure gives nullopt.
std::optional<std::string> readFileChecked(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    // Only a failed tellg is rejected here; size 0 goes on and returns "".
    if (size < 0) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    // The read is skipped for size 0, since reading zero bytes would give nothing to check.
    if (size > 0 && !in.read(bytes.data(), size)) return std::nullopt;
    return bytes;
}

// Truncates the target before writing, so a failed write can leave it shorter than before.
bool writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write failure that shows only at the flush still reaches
    // the check below.
    out.close();
    return static_cast<bool>(out);
}

// Flushes to disk before the replace; the Unflushed variant below passes false and skips that
// step.
bool writeFileReplacing(const fs::path& path, std::string_view bytes) { return replaceFileWith(path, bytes, true); }

bool writeFileReplacingUnflushed(const fs::path& path, std::string_view bytes) {
    return replaceFileWith(path, bytes, false);
}

// Reads the whole source into memory first, so the target is replaced in one step and never left
// half copied.
bool copyFileReplacing(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end sets eof and fail, so only bad marks a real read error.
    if (in.bad()) return false;
    return writeFileReplacing(to, bytes);
}

bool copyFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing.
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

bool deleteFile(const fs::path& path) {
    std::error_code ec;
    // remove returns false when nothing existed at the path, so a missing file also counts as a
    // failure here.
    return fs::remove(path, ec) && !ec;
}

bool createFolder(const fs::path& path) {
    std::error_code ec;
    // Returns true before trying create_directory, because create_directory reports false for a
    // folder that already exists.
    if (fs::is_directory(path, ec)) return true;
    return fs::create_directory(path, ec) && !ec;
}

fs::path programPath(const fs::path& programDir, std::string_view utf8Literal) {
    // The literal begins with a backslash; path pieces are joined with the native separator.
    std::u8string rest(utf8Literal.begin(), utf8Literal.end());
    // Example: "\a\b.edb" under dir gives dir/"a"/"b.edb"; doubled or trailing backslashes yield
    // empty pieces and add nothing.
    fs::path out = programDir;
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t sep = rest.find(u8'\\', start);
        if (sep == std::u8string::npos) sep = rest.size();
        // Building the piece from a u8string makes the path read it as UTF-8 whatever the locale
        // is.
        if (sep > start) out /= fs::path(rest.substr(start, sep - start));
        start = sep + 1;
    }
    return out;
}

}  // namespace rt
