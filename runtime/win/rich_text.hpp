#pragma once
// The rich text control's window: RichEdit 2.0, read-only (Kind::RichText).
#include <windows.h>

#include <span>
#include <string_view>

#include "runtime/styled_text.hpp"
#include "runtime/win/window_def.hpp"

namespace rt {

// Null when the system has no RichEdit 2.0.
HWND createRichText(const ControlDef& def, HWND parent, int id);
// What Control::setRuns and Control::selectAndShow do to the control's window.
void setRichRuns(HWND rich, std::u16string_view text, std::span<const TextRun> runs);
void selectRichRange(HWND rich, int start, int end);

}  // namespace rt
