#pragma once
// Text in runs of three looks, for the read-only rich text control (Kind::RichText): what two versions
// share, what the newer added and what it took away. Portable, so the runs are built and tested natively.
#include <cstddef>
#include <cstdint>

namespace rt {

// Added text is underlined and deleted text struck through, each in a colour of its own as well: the
// lines tell them apart for an author who cannot tell the colours apart, and in a grey print.
enum class RunLook : std::uint8_t { Plain, Inserted, Deleted };

struct TextRun {
    RunLook look = RunLook::Plain;
    std::size_t length = 0;  // UTF-16 units; runs lie end to end over the text
    bool operator==(const TextRun&) const = default;
};

}  // namespace rt
