#pragma once
// Choosing a list's item by typing the beginning of its text, as the system's lists do: characters typed
// in quick succession make one beginning, a pause starts a new one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// Characters that take part: printable and not blank (Space, Tab, Enter and Esc keep their own meanings).
[[nodiscard]] bool typesAhead(wchar_t c);

class TypeAhead {
public:
    // A character typed at `nowMs` (any millisecond clock): it continues the beginning typed so far when
    // it comes within `intervalMs` of the one before, else it starts a new one.
    void type(wchar_t c, std::uint64_t nowMs, std::uint64_t intervalMs);
    // What the list looks for.
    [[nodiscard]] std::wstring_view beginning() const { return typed_; }
    // Called once the list has looked for beginning(): what is typed next continues from the item found,
    // which may then stay.
    void lookedFor() { lookedFor_ = true; }
    [[nodiscard]] bool continued() const { return lookedFor_; }
    // The next character starts a new beginning (the selection was moved some other way).
    void reset();

private:
    std::wstring typed_;
    std::uint64_t last_ = 0;
    bool lookedFor_ = false;
};

// The item to select in a list of `texts` with `current` selected (-1 for none): the first whose text,
// leaving out its leading blanks, begins with `beginning` (Latin letters in either case), searched from the
// item after `current` (from `current` itself when `stay`), going round past the end; -1 when none does.
[[nodiscard]] int findByBeginning(const std::vector<std::wstring>& texts, int current, std::wstring_view beginning, bool stay);

}  // namespace rt
