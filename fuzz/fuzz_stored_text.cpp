// Stored text as any file may hold it: read for the editor and written back. Whatever the bytes, reading
// never fails; bytes that are whole characters come back as they were; and every text of characters
// read back after writing is the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/charsets.hpp"
#include "runtime/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring shown = rt::toWide(bytes);
    std::u32string text;
    if (rt::decodeStored(bytes, text) == rt::kAllConverted) {
        // GBK's A2E3 character also has a four-byte code of GB18030's; ours is A2E3, as GBK writes it.
        if (text.find(U'\uE76C') == std::u32string::npos && rt::fromWide(shown) != bytes) __builtin_trap();
    }
    // The same bytes as typed text, three bytes a character; every character comes back as it was.
    std::wstring typed;
    for (std::size_t i = 0; i + 2 < size; i += 3) {
        const char32_t c = static_cast<char32_t>(data[i] | data[i + 1] << 8 | data[i + 2] << 16) % 0x110000;
        if (c < 0xD800 || c >= 0xE000) rt::appendCodePoint(typed, c);
    }
    if (rt::toWide(rt::fromWide(typed)) != typed) __builtin_trap();
    const std::string stored = rt::fromWide(typed);
    std::u32string back;
    if (rt::decodeStored(stored, back) != rt::kAllConverted) __builtin_trap();  // what we write we can read
    return 0;
}
