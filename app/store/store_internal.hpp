#pragma once
// Shared by the store's own source files and by nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/store/store_format.hpp"

namespace core::store_internal {

constexpr std::uint64_t recordOffset(std::size_t index) {
    return store_format::kRecordsOffset + index * store_format::kRecordSize;
}

// One past the highest block of a value.
inline std::uint64_t endOf(const std::vector<store_format::Extent>& extents) {
    std::uint64_t end = 0;
    for (const store_format::Extent& e : extents) end = std::max<std::uint64_t>(end, std::uint64_t{e.first} + e.count);
    return end;
}

}  // namespace core::store_internal
