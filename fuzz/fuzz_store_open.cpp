// Arbitrary bytes as a pair of chapter store files. Input: two bytes (little-endian) giving the main
// file's length, the main file, then the companion file. Open must fail with a reason or give records
// that read without crashing; it must never change either file, and must fail on a main file whose
// length the store itself could not have left; a store that opened must take a change and a
// compaction and read the new chapter back after reopening, with every other name it listed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/store/chapter_store.hpp"
#include "app/store/store_format.hpp"
#include "runtime/text.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "penloom-fuzz-store-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(folder(), ec);
        });
        return fs::path(pattern);
    }();
    return dir;
}

void put(const fs::path& p, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "store fuzz: %s\n", what);
        std::abort();
    }
}

std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Whether the store itself could have left a main file of this length: header and field table, the
// counted records, then at most the beginning of the blank record an interrupted AppendBlank writes,
// whose header word may still read as zeros.
bool lengthCouldBeOurs(const std::string& main) {
    constexpr std::size_t kHeader = 260, kRecord = 520;
    if (main.size() < kHeader) return false;
    const std::uint64_t count = le32(main, 16);
    if (count > 200'000) return false;
    const std::uint64_t end = kHeader + count * kRecord;
    if (main.size() < end || main.size() - end > kRecord) return false;
    const std::string extra = main.substr(end);
    std::string blank(kRecord, '\0');
    const std::uint32_t word = core::store_format::recordCheck(0, std::string_view());
    for (int i = 0; i < 4; ++i) blank[i] = static_cast<char>(word >> (8 * i));
    std::string grown = blank;
    grown.replace(0, 4, 4, '\0');
    return extra == blank.substr(0, extra.size()) || extra == grown.substr(0, extra.size());
}

// The name a record holds itself, up to its first NUL.
std::string ownName(const std::string& main, std::size_t index) {
    const std::string field = main.substr(260 + 520 * index + 8, 512);
    return field.substr(0, field.find('\0'));
}

// Only a value of ours may stand in for a record's own name (a torn record); without one in the
// companion where the record points, the record's own name is the one to list.
bool valueOfOursAt(const std::string& data, std::uint32_t ref) {
    const std::uint64_t at = std::uint64_t{ref} * 512;
    return ref != 0 && at + 4 <= data.size() && data.compare(at, 4, "PLV1") == 0;
}

struct Listed {
    std::string name;
    bool deleted = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string& content = core::contentFieldName();
    const std::string& name = core::nameFieldName();
    const std::size_t mainSize = std::min<std::size_t>(size - 2, data[0] | (std::size_t{data[1]} << 8));
    const std::string mainBytes(reinterpret_cast<const char*>(data + 2), mainSize);
    const std::string dataBytes(reinterpret_cast<const char*>(data + 2 + mainSize), size - 2 - mainSize);
    const fs::path mainPath = folder() / "DATA.EDB", dataPath = folder() / "data.edt";
    std::error_code ec;
    fs::remove(folder() / "DATA.EDB.new", ec);
    put(mainPath, data + 2, mainSize);
    put(dataPath, data + 2 + mainSize, size - 2 - mainSize);

    bool opened = false;
    std::vector<Listed> listed;
    {
        core::ChapterStore store;
        opened = store.Open(folder() / "data.edb");
        check(opened == (store.openFailure() == core::OpenFailure::None), "failure reason disagrees with Open");
        if (!lengthCouldBeOurs(mainBytes))
            check(!opened && store.openFailure() == core::OpenFailure::Damaged,
                  "a main file of a length the store never leaves was not refused as damaged");
        for (store.GoFirst(); !store.IsPastEnd(); store.Skip(1)) {
            (void)store.RecordNumber();
            std::string text = store.ReadField(content);
            check(!store.lastReadDamaged() || text.empty(), "damaged value returned text");
            Listed r{store.ReadField(name), store.IsDeleted()};
            check(r.name.size() <= 512, "name longer than its field");
            listed.push_back(std::move(r));
        }
        if (opened) {
            check(listed.size() == le32(mainBytes, 16), "records listed differ from the record count");
            for (std::size_t i = 0; i < listed.size(); ++i)
                if (!valueOfOursAt(dataBytes, le32(mainBytes, 260 + 520 * i + 4)))
                    check(listed[i].name == ownName(mainBytes, i), "Open listed a name other than the record's own");
            (void)store.checkIntegrity();
        }
    }
    check(get(mainPath) == mainBytes && get(dataPath) == dataBytes, "Open changed the files");
    if (!opened) return 0;

    const std::string chapter = "fuzz chapter text " + std::to_string(size);
    bool wrote = true, moved = false;
    {
        core::ChapterStore store;
        check(store.Open(folder() / "data.edb"), "reopen failed");
        store.GoFirst();
        if (!store.IsPastEnd()) {
            if (store.ModifyCurrent({{content, "first"}, {name, "one"}})) listed[0].name = "one";
            if (store.DeleteCurrent()) listed[0].deleted = true;
        }
        wrote = store.AppendBlank() && store.ModifyCurrent({{content, chapter}, {name, "fuzz"}});
        // Up past whatever is marked to the last live record, if there is one.
        moved = wrote && store.moveCurrent(-1);
        wrote = wrote && store.Compact();
    }
    core::ChapterStore store;
    check(store.Open(folder() / "data.edb"), "open after compacting failed");
    if (!wrote) return 0;
    // Compact drops the marked records and nothing else: every other name listed comes back as it was.
    std::vector<std::string> expected;
    for (const Listed& r : listed)
        if (!r.deleted) expected.push_back(r.name);
    check(moved == !expected.empty(), "the new chapter did not move up past a live record, or moved past none");
    expected.push_back("fuzz");
    const std::size_t fuzzAt = expected.size() - (moved ? 2 : 1);
    if (moved) std::swap(expected[fuzzAt], expected.back());
    std::vector<std::string> names;
    std::string lastText;
    bool lastDamaged = true;
    for (store.GoFirst(); !store.IsPastEnd(); store.Skip(1)) {
        check(!store.IsDeleted(), "marked record survived Compact");
        if (names.size() == fuzzAt) {
            lastText = store.ReadField(content);
            lastDamaged = store.lastReadDamaged();
        }
        names.push_back(store.ReadField(name));
    }
    check(names == expected, "a name was lost or changed by the change, Compact or reopening");
    check(lastText == chapter && !lastDamaged, "new chapter lost");
    return 0;
}
