#pragma once
// The installer's two windows: the installer window and the progress window.
#include "runtime/win/window_def.hpp"

namespace setup::forms {

extern const rt::WindowDef kInstallerWindow;
extern const rt::WindowDef kProgressWindow;

// What the folder box holds at start.
inline constexpr std::u8string_view kDefaultFolder = u8"D:\\Penloom";
// After the forum's address and two spaces on 标签1.
inline constexpr std::u8string_view kCreditLine = u8"Inkhall 码字工作室 出品 ----------------";
inline constexpr std::u8string_view kBrowsePrompt = u8"请选择‘Penloom’的安装目录：";
inline constexpr std::u8string_view kExtractingText = u8"正在提取Penloom主程序……";

}  // namespace setup::forms
