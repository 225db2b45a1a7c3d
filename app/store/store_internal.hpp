#pragma once
// Shared by the store's own source files and by nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/store/store_format.hpp"

namespace core::store_internal {

constexpr std::uint64_t recordOffset(std::size_t index) {
    return store_format::kRecordsOffset + index * store_format::kRecordSize;
}

inline std::uint64_t blockCount(const std::vector<store_format::Extent>& extents) {
    std::uint64_t n = 0;
    for (const store_format::Extent& e : extents) n += e.count;
    return n;
}

// One past the highest block of a value.
inline std::uint64_t endOf(const std::vector<store_format::Extent>& extents) {
    std::uint64_t end = 0;
    for (const store_format::Extent& e : extents) end = std::max<std::uint64_t>(end, std::uint64_t{e.first} + e.count);
    return end;
}

// Writes a record over the old one in place: header word, reference and name, the deletion mark kept.
inline void putRecord(unsigned char* record, std::uint32_t ref, std::string_view name) {
    namespace fmt = store_format;
    const std::uint32_t deleted = fmt::load32(record) & fmt::kDeletedBit;
    std::memset(record, 0, fmt::kRecordSize);
    fmt::store32(record + fmt::kRefOffset, ref);
    std::memcpy(record + fmt::kNameOffset, name.data(), std::min(name.size(), fmt::kNameSize));
    fmt::store32(record, fmt::recordCheck(ref, record + fmt::kNameOffset) | deleted);
}

}  // namespace core::store_internal
