#pragma once
// Typing in a list whose texts its Control keeps: the list box itself cannot look through texts it does
// not hold, so an owner-data list would otherwise ignore the keys a list box answers.
#include <windows.h>

#include <string>
#include <vector>

namespace rt {

// From now on a character typed in the list (WM_CHAR, which is also how an input method's characters
// arrive) selects the next item beginning with what was typed in quick succession (runtime/type_ahead.hpp)
// and tells the list's parent with LBN_SELCHANGE, as an arrow key does. The vector must outlive the list.
void typeAheadIn(HWND list, const std::vector<std::wstring>* texts);

}  // namespace rt
