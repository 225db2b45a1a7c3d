/*
 * Declares the installer's two windows as constant data, and the runtime builds them from it. The
 * installer window holds a page control; controls whose parent is 选择夹1 on page 0 sit on its 欢迎
 * page, and the others sit on the window itself. The progress window holds three transparent
 * labels and a timer over a blue background and a picture. The only order that matters among the
 * controls is the one given in the comment above kInstallerControls.
 */
#include "installer/forms.hpp"

#include "installer/resources.hpp"
#include "runtime/win/palette.hpp"

namespace setup::forms {

using rt::ControlDef;
using rt::Kind;

namespace {

using rt::palette::kInk;
using rt::palette::kLink;
// Every control of the progress window with text draws it in the palette's paper colour, over
// kProgressBlue and the background picture.
constexpr COLORREF kWhite = rt::palette::kPaper;
// Used only as the progress window's background colour.
constexpr COLORREF kProgressBlue = RGB(31, 76, 140);

// Places on the page are measured from the page control's top: its tab lies along the bottom.
// 标签1 comes before 安装 so that the button lies above the end of the link's line.
const ControlDef kInstallerControls[] = {
    {.kind = Kind::PageControl, .name = u8"选择夹1", .x = 3, .y = 5, .w = 508, .h = 243, .text = u8"欢迎",
     .tabsBelow = true},
    {.kind = Kind::Picture, .name = u8"画板1", .x = 4, .y = 3, .w = 120, .h = 216, .parent = u8"选择夹1", .page = 0,
     .picture = res::kSidePicture},
    {.kind = Kind::Edit, .name = u8"编辑框_版本号", .x = 133, .y = 15, .w = 367, .h = 24,
     .text = u8"您安装的程序为“PenloomV1.0.1.4”", .parent = u8"选择夹1", .page = 0, .readOnly = true},
    {.kind = Kind::Label, .name = u8"标签_说明", .x = 141, .y = 68, .w = 328, .h = 48,
     .text = u8"    本软件没有加入任何注册表文件、也没有绑定任何恶意插件，请放心使用。由于本安装文件为测试版、所以没有卸载选项。",
     .parent = u8"选择夹1", .page = 0, .textColour = kInk},
    {.kind = Kind::Label, .name = u8"标签2", .x = 164, .y = 158, .w = 112, .h = 24, .text = u8"请选择安装目录：",
     .parent = u8"选择夹1", .page = 0, .textColour = kInk},
    {.kind = Kind::Edit, .name = u8"编辑框2", .x = 164, .y = 185, .w = 256, .h = 24, .text = kDefaultFolder,
     .parent = u8"选择夹1", .page = 0},
    {.kind = Kind::Button, .name = u8"超级按钮1", .x = 426, .y = 189, .w = 64, .h = 25, .text = u8"自定义目录"},
    {.kind = Kind::TransparentLabel, .name = u8"标签1", .x = 13, .y = 256, .w = 504, .h = 16, .textColour = kLink,
     .handCursor = true},
    {.kind = Kind::Button, .name = u8"安装", .x = 413, .y = 243, .w = 88, .h = 32, .text = u8"开始安装",
     .defaultButton = true},
};

// 透明标签1 starts at "0" and 透明标签2 shows "%", both in MV Boli at 67 and 80 pixels; 透明标签3 starts with
// no text, and the timer has a period of 1.
const ControlDef kProgressControls[] = {
    {.kind = Kind::TransparentLabel, .name = u8"透明标签1", .x = 20, .y = 94, .w = 128, .h = 72, .text = u8"0",
     .textColour = kWhite, .fontFace = L"MV Boli", .fontPixels = 67},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签2", .x = 160, .y = 85, .w = 72, .h = 88, .text = u8"%",
     .textColour = kWhite, .fontFace = L"MV Boli", .fontPixels = 80},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签3", .x = 40, .y = 192, .w = 176, .h = 16, .textColour = kWhite},
    {.kind = Kind::Timer, .name = u8"时钟1", .timerPeriod = 1},
};

}  // namespace

// The page control reaches y = 248, so the 安装 button (y 243 to 275) and 标签1 (from y 256) sit over
// and below its bottom strip, where the tab lies. 标签1 starts with no text.
const rt::WindowDef kInstallerWindow{
    .name = u8"安装程序窗口",
    .title = u8"PLMsetup1.0.1.4安装文件",
    .w = 520,
    .h = 310,
    .outerSize = true,
    .icon = res::kSetupIcon,
    .captionBar = true,
    .minimizeBox = false,
    .controls = kInstallerControls,
    .escapeCloses = true,  // asks, as the close box does
};

// Sets no captionBar or escapeCloses, unlike kInstallerWindow.
const rt::WindowDef kProgressWindow{
    .name = u8"安装进度窗口",
    .title = u8"PLMsetup",
    .w = 250,
    .h = 250,
    .backgroundPicture = res::kProgressBackground,
    .background = kProgressBlue,
    .icon = res::kSetupIcon,
    .minimizeBox = false,
    .controls = kProgressControls,
};

}  // namespace setup::forms
