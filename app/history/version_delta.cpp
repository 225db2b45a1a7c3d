#include "app/history/version_delta.hpp"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace core {

namespace {

// Eight bytes are four Chinese characters: every run the two texts share of 15 bytes or more holds
// one whole aligned block of the neighbour, which is all it takes to find it.
constexpr std::size_t kBlock = 8;
// A shorter run costs more as an op than as bytes of its own.
constexpr std::size_t kShortestCopy = 6;

std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

void putVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

bool getVarint(std::string_view in, std::size_t& at, std::uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= in.size()) return false;
        const auto byte = static_cast<unsigned char>(in[at++]);
        v |= std::uint64_t{byte & 0x7Fu} << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// Where each aligned block of the neighbour starts, by its bytes: open addressing, first one kept.
class BlockIndex {
public:
    explicit BlockIndex(std::string_view base) : base_(base) {
        const std::size_t blocks = base.size() / kBlock;
        std::size_t size = 16;
        while (size < blocks * 2) size *= 2;
        keys_.assign(size, 0);
        places_.assign(size, kEmpty);
        mask_ = size - 1;
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::uint64_t key = load64(base.data() + b * kBlock);
            for (std::size_t slot = hash(key);; slot = (slot + 1) & mask_) {
                if (places_[slot] == kEmpty) {
                    keys_[slot] = key;
                    places_[slot] = static_cast<std::uint32_t>(b * kBlock);
                    break;
                }
                if (keys_[slot] == key) break;
            }
        }
    }
    // A place in the neighbour holding these eight bytes, if any.
    [[nodiscard]] std::optional<std::size_t> find(std::uint64_t key) const {
        for (std::size_t slot = hash(key);; slot = (slot + 1) & mask_) {
            if (places_[slot] == kEmpty) return std::nullopt;
            if (keys_[slot] == key) return places_[slot];
        }
    }

private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    [[nodiscard]] std::size_t hash(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
    }
    std::string_view base_;
    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> places_;
    std::size_t mask_ = 0;
};

std::size_t commonLength(const char* a, const char* b, std::size_t most) {
    std::size_t n = 0;
    while (n + 8 <= most && load64(a + n) == load64(b + n)) n += 8;
    while (n < most && a[n] == b[n]) ++n;
    return n;
}

std::uint64_t zigzag(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }
std::int64_t unzigzag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }

}  // namespace

// Ops: varint(length << 1 | own). Own bytes follow their op; a copy is followed by where it starts in
// the neighbour, counted from where the last copy ended (zigzag), so text kept in order costs little.
std::string encodeDelta(std::string_view base, std::string_view text) {
    std::string ops;
    const BlockIndex index(base);
    std::size_t ownFrom = 0, baseEnd = 0, textEnd = 0;
    const auto copy = [&](std::size_t at, std::size_t from, std::size_t length) {
        if (at > ownFrom) {
            putVarint(ops, (std::uint64_t{at - ownFrom} << 1) | 1);
            ops.append(text.substr(ownFrom, at - ownFrom));
        }
        putVarint(ops, std::uint64_t{length} << 1);
        putVarint(ops, zigzag(static_cast<std::int64_t>(from) - static_cast<std::int64_t>(baseEnd)));
        baseEnd = from + length;
        textEnd = at + length;
        ownFrom = textEnd;
    };
    std::size_t t = 0;
    while (t < text.size()) {
        // What follows the last copy in the neighbour most often follows here too: after a character
        // replaced, or text put in.
        std::size_t best = 0, bestFrom = 0, bestAt = t;
        for (const std::size_t from : {baseEnd + (t - textEnd), baseEnd}) {
            if (from >= base.size()) continue;
            const std::size_t n = commonLength(text.data() + t, base.data() + from, std::min(text.size() - t, base.size() - from));
            if (n > best) best = n, bestFrom = from;
        }
        if (best < kShortestCopy && t + kBlock <= text.size()) {
            if (const auto from = index.find(load64(text.data() + t))) {
                std::size_t at = t, start = *from;
                // Back over bytes not yet given a place.
                while (at > ownFrom && start > 0 && text[at - 1] == base[start - 1]) --at, --start;
                const std::size_t n = commonLength(text.data() + at, base.data() + start,
                                                   std::min(text.size() - at, base.size() - start));
                if (n > best) best = n, bestFrom = start, bestAt = at;
            }
        }
        if (best >= kShortestCopy) {
            copy(bestAt, bestFrom, best);
            t = bestAt + best;
        } else {
            ++t;
        }
    }
    if (text.size() > ownFrom) {
        putVarint(ops, (std::uint64_t{text.size() - ownFrom} << 1) | 1);
        ops.append(text.substr(ownFrom));
    }
    return deflateText(ops);
}

std::optional<std::string> applyDelta(std::string_view base, std::string_view delta, std::size_t textLength) {
    // Ops never take more than a few bytes over the text they make, and the op count is bounded by it.
    const auto ops = inflateUpTo(delta, 11 * textLength + 64);
    if (!ops) return std::nullopt;
    std::string text;
    // The length comes from the file: what the ops can make at most is reserved, not what it claims.
    text.reserve(std::min<std::size_t>(textLength, base.size() + ops->size()));
    std::size_t at = 0, baseEnd = 0;
    while (at < ops->size()) {
        std::uint64_t op = 0;
        if (!getVarint(*ops, at, op)) return std::nullopt;
        const std::uint64_t length = op >> 1;
        if (length == 0 || length > textLength - text.size()) return std::nullopt;
        if (op & 1) {
            if (length > ops->size() - at) return std::nullopt;
            text.append(*ops, at, length);
            at += length;
        } else {
            std::uint64_t shift = 0;
            if (!getVarint(*ops, at, shift)) return std::nullopt;
            const std::int64_t from = static_cast<std::int64_t>(baseEnd) + unzigzag(shift);
            if (from < 0 || static_cast<std::uint64_t>(from) > base.size() || length > base.size() - static_cast<std::uint64_t>(from))
                return std::nullopt;
            text.append(base.substr(static_cast<std::size_t>(from), length));
            baseEnd = static_cast<std::size_t>(from) + length;
        }
    }
    if (text.size() != textLength) return std::nullopt;
    return text;
}

std::string deflateText(std::string_view text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

std::optional<std::string> inflateText(std::string_view deflated, std::size_t length) {
    auto text = inflateUpTo(deflated, length);
    if (text && text->size() != length) return std::nullopt;
    return text;
}

std::optional<std::string> inflateUpTo(std::string_view deflated, std::size_t length) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::string out;
    char buffer[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = static_cast<uInt>(deflated.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = sizeof buffer - z.avail_out;
        if (got > length - out.size() || (status != Z_OK && status != Z_STREAM_END)) {
            inflateEnd(&z);
            return std::nullopt;
        }
        out.append(buffer, got);
        if (status == Z_OK && got == 0 && z.avail_in == 0) break;  // cut short
    }
    inflateEnd(&z);
    // The whole input and nothing after it.
    if (status != Z_STREAM_END || z.avail_in != 0) return std::nullopt;
    return out;
}

std::uint32_t checksum(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // crc32 takes at most 4 GB at a time.
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(n));
        at += n;
    }
    return static_cast<std::uint32_t>(crc);
}

}  // namespace core
