#pragma once
// A version stored as its difference from a neighbour: runs copied from the neighbour and bytes of its
// own, then deflated; and the whole text deflated, for a version with no neighbour worth using.
#include <optional>
#include <string>
#include <string_view>

namespace core {

// The ops that make `text` out of `base`, deflated. Finds what the two share wherever it lies, so a
// paragraph moved costs a few bytes, not its length.
[[nodiscard]] std::string encodeDelta(std::string_view base, std::string_view text);
// The text again; nothing when the bytes are not such ops (damaged, or made against another base).
[[nodiscard]] std::optional<std::string> applyDelta(std::string_view base, std::string_view delta,
                                                    std::size_t textLength);

// Deflated and inflated whole. Inflating gives exactly `length` bytes or nothing; inflateUpTo fails
// past `most` bytes, so damaged or hostile input cannot claim unbounded memory.
[[nodiscard]] std::string deflateText(std::string_view text);
[[nodiscard]] std::optional<std::string> inflateText(std::string_view deflated, std::size_t length);
[[nodiscard]] std::optional<std::string> inflateUpTo(std::string_view deflated, std::size_t most);

// CRC-32 of the bytes, as zlib counts it.
[[nodiscard]] std::uint32_t checksum(std::string_view bytes);

}  // namespace core
