/*
 * Describes the program's windows as constant data: each rt::WindowDef gives a size, pictures,
 * flags, a span of ControlDef rows and, for the writing window, its menus. Each ControlDef places
 * one control by kind, name, position and size. A row with a parent is placed within the control
 * of that name and, when the parent is a page control, on the page .page numbers from zero among
 * the texts its .text separates with '|'. Each parent row here comes before the rows placed in it.
 * The first three windows' rows and the menus lie in an unnamed namespace; the later rows stand
 * beside their WindowDefs.
 */
#include "app/forms/forms.hpp"

#include "app/forms/resources.hpp"
#include "runtime/win/palette.hpp"

namespace forms {

using rt::ControlDef;
using rt::Kind;

namespace {

using rt::palette::kInk;
using rt::palette::kLink;
using rt::palette::kMuted;
using rt::palette::kPaper;

// Places on 说明夹's pages are designed within 说明夹 itself; its pages begin below its tab strip,
// which is this far in at 96 dpi.
constexpr int kLeafX = 2, kLeafY = 22;

// Shown read-only in 更新说明. Lines are joined with \r\n, the break a Windows multi-line edit control
// shows, and the leading spaces indent each item. The text begins with a break, so the first item
// sits one line down.
constexpr std::u8string_view kReleaseNotes =
    u8"\r\n    （1）界面大改版、小更新！\r\n \r\n    （2）新增大钢设定工具、V1.0版。\r\n\r\n    （3）按钮美化、界面优化。\r\n\r\n    （4）本地音乐播放器、新增历史记录管理器。\r\n\r\n    （5）修复软件无法更新的问题。\r\n\r\n    （6）修复码字窗口、章节列表框无法正常显示问题。\r\n\r\n    （7）新增章节查看。（码字窗口）    \r\n\r\n    （8）修复部分BUG。\r\n\r\n    （9）还完善了一下些七八糟的功能。";
// Shown read-only in 帮助, whose leaf spans y 16 to 403 (38 − 22, plus 387). Three controls lie over
// its blank lines: 按钮_视频教程 at y 113, 标签_键盘 from 150 to 340 and 标签3 from 349 to 397, so changing
// this text's line breaks moves text under them.
constexpr std::u8string_view kHelpText =
    u8"没有什么好说的，大家还是看一下视频教程吧……\r\n      \r\n\r\n    软件运行后大家一定要多测试几遍、看看哪些按键有哪些功能，熟悉一下、要不然小说被自己点丢了找谁哭去啊！\r\n\r\n\r\n【建议大家看一看视频教程。】";
// The keys, where an author looks for help; the help text itself stays as it is.
constexpr std::u8string_view kKeyboardNote =
    u8"键盘操作\r\n"
    u8"Tab / Shift+Tab：在按钮、输入框和列表之间前后移动\r\n"
    u8"Enter 或空格：按下有焦点的按钮；Esc：关闭对话框和“历史管理”\r\n"
    u8"Ctrl+Tab / Ctrl+Shift+Tab（或 Ctrl+PageDown / PageUp）：切换主界面的页面\r\n"
    u8"码字窗口：正文中 Tab 输入制表符，Ctrl+Tab 离开正文；Ctrl+A 全选\r\n"
    u8"Alt+↑ / Alt+↓：在码字窗口中上移/下移选中的章节\r\n"
    u8"播放器：空格 播放/暂停，←/→ 后退/前进，Home 回到开头；列表中 Enter 播放\r\n"
    u8"章节列表和歌曲列表中输入字母或汉字：跳到以它开头的下一项\r\n"
    u8"查找 Ctrl+F，替换 Ctrl+H，全书查找 Ctrl+Shift+F；F3 / Shift+F3 下一个/上一个\r\n"
    u8"导出全书 Ctrl+E；导入TXT Ctrl+I；保存版本 Ctrl+S；章节历史 Ctrl+Shift+H；一键排版 Ctrl+Shift+L；发布检查 F7\r\n"
    u8"章节历史：自动保留各章的版本（排版、替换、删除之前都有），可逐字对比、一键恢复；"
    u8"删除的章节 30 天内可在“最近删除”中找回。";
// Shown by 标签3, a 443 by 48 pixel label over the foot of 帮助; it ends at y 371 − 22 + 48 = 397 of
// the leaf, six pixels above 帮助's own foot at 403.
constexpr std::u8string_view kSimplerEditionNote =
    u8"不想安装也行：只把 Penloom.exe 复制到任意文件夹就能运行，第一次运行会自己建立空白的章节库。新版本请到 Inkhall 论坛查看。";

// 选择夹1 has five tabs, one per '|'-separated text, which .page numbers 0 to 4. It starts at y 95,
// the main window's dragBandHeight, below the navigation buttons (y 20 to 89), and runs from x −2
// to 902, two pixels past each side of the 900-wide window; its 488 pixels less the 459 under the
// tabs leave 29 for the strip. Rows parented to 画板1, 分组框3, mp3播放, 说明夹 or md5 are placed within
// those controls; on 说明夹 every x and y has kLeafX or kLeafY taken off, e.g. 帮助 at 8 − 2 = 6, 38 −
// 22 = 16.
const ControlDef kMainControls[] = {
    {.kind = Kind::PageControl, .name = u8"选择夹1", .x = -2, .y = 95, .w = 904, .h = 488, .text = u8"1|2|3|4|5"},
    // Page 0: the start page.
    {.kind = Kind::Canvas, .name = u8"画板1", .x = -2, .y = 0, .w = 904, .h = 468, .parent = u8"选择夹1", .page = 0,
     .picture = res::kStartPage},
    {.kind = Kind::PictureButton, .name = u8"按钮_开始码字", .x = 325, .y = 313, .w = 254, .h = 82, .text = u8"开始码字",
     .parent = u8"画板1", .picture = res::kStartWriting, .hoverPicture = res::kStartWritingHover},
    {.kind = Kind::Picture, .name = u8"按钮_logo", .x = 392, .y = 69, .w = 120, .h = 120, .parent = u8"画板1",
     .picture = res::kLogo},
    {.kind = Kind::PictureButton, .name = u8"图形按钮11", .x = 0, .y = 0, .w = 16, .h = 16, .parent = u8"选择夹1",
     .page = 0, .picture = res::kTrayPicture, .visible = false},
    // Pages 1 to 4 hold their companion tools; until those arrive, each says what it will hold.
    // Page 1: novel settings. Each label sits left of its box, on the box's first line.
    // The heading between the start page's rules, its text centred on the page as it falls.
    {.kind = Kind::Picture, .name = u8"图片框1", .x = 320, .y = 7, .w = 64, .h = 12, .parent = u8"选择夹1", .page = 1,
     .picture = res::kHeadingRuleLeft},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签3", .x = 392, .y = 4, .w = 120, .h = 24, .text = u8"小说设定工具V1.0",
     .parent = u8"选择夹1", .page = 1, .textColour = kInk, .fontPoints = 10, .bold = true},
    {.kind = Kind::Picture, .name = u8"图片框2", .x = 516, .y = 7, .w = 64, .h = 12, .parent = u8"选择夹1", .page = 1,
     .picture = res::kHeadingRuleRight},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签20", .x = 10, .y = 52, .w = 64, .h = 16, .text = u8"小说名称：",
     .parent = u8"选择夹1", .page = 1},
    {.kind = Kind::Edit, .name = u8"小说名称", .x = 78, .y = 48, .w = 124, .h = 24, .parent = u8"选择夹1", .page = 1},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签21", .x = 10, .y = 88, .w = 64, .h = 16, .text = u8"小说类型：",
     .parent = u8"选择夹1", .page = 1},
    {.kind = Kind::Edit, .name = u8"小说类型", .x = 79, .y = 84, .w = 123, .h = 24, .parent = u8"选择夹1", .page = 1},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签22", .x = 10, .y = 119, .w = 64, .h = 16, .text = u8"小说风格：",
     .parent = u8"选择夹1", .page = 1},
    {.kind = Kind::Edit, .name = u8"小说风格", .x = 78, .y = 115, .w = 124, .h = 24, .parent = u8"选择夹1", .page = 1},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签23", .x = 10, .y = 150, .w = 64, .h = 16, .text = u8"所在年代：",
     .parent = u8"选择夹1", .page = 1},
    {.kind = Kind::Edit, .name = u8"所在年代", .x = 78, .y = 146, .w = 124, .h = 24, .parent = u8"选择夹1", .page = 1},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签24", .x = 10, .y = 185, .w = 64, .h = 16, .text = u8"地理环境：",
     .parent = u8"选择夹1", .page = 1},
    {.kind = Kind::MultiLineEdit, .name = u8"地理环境", .x = 77, .y = 181, .w = 373, .h = 120, .parent = u8"选择夹1", .page = 1},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签25", .x = 10, .y = 319, .w = 64, .h = 16, .text = u8"小说简介：",
     .parent = u8"选择夹1", .page = 1},
    {.kind = Kind::MultiLineEdit, .name = u8"小说简介", .x = 76, .y = 315, .w = 374, .h = 109, .parent = u8"选择夹1", .page = 1},
    {.kind = Kind::GroupBox, .name = u8"分组框3", .x = 474, .y = 41, .w = 400, .h = 380, .text = u8"事件流程",
     .parent = u8"选择夹1", .page = 1, .textColour = kInk},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签26", .x = 6, .y = 22, .w = 40, .h = 16, .text = u8"起因：",
     .parent = u8"分组框3"},
    {.kind = Kind::MultiLineEdit, .name = u8"起因", .x = 48, .y = 18, .w = 344, .h = 87, .parent = u8"分组框3"},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签27", .x = 6, .y = 118, .w = 40, .h = 16, .text = u8"经过：",
     .parent = u8"分组框3"},
    {.kind = Kind::MultiLineEdit, .name = u8"经过", .x = 49, .y = 114, .w = 343, .h = 158, .parent = u8"分组框3"},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签28", .x = 6, .y = 288, .w = 40, .h = 16, .text = u8"结果：",
     .parent = u8"分组框3"},
    {.kind = Kind::MultiLineEdit, .name = u8"结果", .x = 48, .y = 284, .w = 344, .h = 87, .parent = u8"分组框3"},
    // Three pixels higher than designed: the page is 459 high under the tabs.
    {.kind = Kind::Button, .name = u8"按钮_导出", .x = 714, .y = 426, .w = 144, .h = 32, .text = u8"导出小说设定",
     .parent = u8"选择夹1", .page = 1},
    // Page 2: the online music page beside the local player, whose members are placed within their group.
    {.kind = Kind::HtmlView, .name = u8"超文本浏览框2", .x = 8, .y = 10, .w = 653, .h = 452, .parent = u8"选择夹1", .page = 2},
    {.kind = Kind::GroupBox, .name = u8"mp3播放", .x = 658, .y = 8, .w = 232, .h = 456, .text = u8"本地mp3播放",
     .parent = u8"选择夹1", .page = 2, .textColour = kInk},
    {.kind = Kind::Label, .name = u8"音乐目录", .x = 16, .y = 25, .w = 160, .h = 24, .parent = u8"mp3播放", .textColour = kMuted,
     .pathEllipsis = true},
    {.kind = Kind::Button, .name = u8"按钮_打开", .x = 187, .y = 24, .w = 37, .h = 24, .text = u8"打开", .parent = u8"mp3播放"},
    {.kind = Kind::MediaPlayer, .name = u8"音乐播放器", .x = 11, .y = 57, .w = 212, .h = 45, .parent = u8"mp3播放"},
    {.kind = Kind::Button, .name = u8"历史记录管理器", .x = 14, .y = 107, .w = 206, .h = 24, .text = u8"历史记录管理器",
     .parent = u8"mp3播放"},
    {.kind = Kind::ListBox, .name = u8"列表框1", .x = 9, .y = 132, .w = 215, .h = 316, .parent = u8"mp3播放"},
    {.kind = Kind::Button, .name = u8"按钮1", .x = 618, .y = 208, .w = 24, .h = 88, .text = u8"读取列表", .parent = u8"选择夹1",
     .page = 2, .visible = false},
    // Page 3: the research browser. The buttons share one top line; 浏览器 ends above the version line.
    // A larger type fills the tall box as an address bar's does; an edit box keeps its text at the top.
    {.kind = Kind::Edit, .name = u8"地址框", .x = 19, .y = 12, .w = 312, .h = 31, .text = kAddressPlaceholder,
     .parent = u8"选择夹1", .page = 3, .fontPoints = 12},
    {.kind = Kind::Button, .name = u8"打开网址", .x = 344, .y = 9, .w = 88, .h = 32, .text = u8"打开网址", .parent = u8"选择夹1",
     .page = 3},
    {.kind = Kind::Button, .name = u8"百度搜索", .x = 442, .y = 9, .w = 75, .h = 32, .text = u8"百度搜索", .parent = u8"选择夹1",
     .page = 3},
    {.kind = Kind::Button, .name = u8"谷歌搜索", .x = 528, .y = 9, .w = 82, .h = 32, .text = u8"谷歌搜索", .parent = u8"选择夹1",
     .page = 3},
    {.kind = Kind::Button, .name = u8"百度百科", .x = 623, .y = 9, .w = 82, .h = 32, .text = u8"百度百科搜索", .parent = u8"选择夹1",
     .page = 3},
    {.kind = Kind::Button, .name = u8"素材", .x = 716, .y = 9, .w = 82, .h = 32, .text = u8"作家素材网", .parent = u8"选择夹1",
     .page = 3},
    {.kind = Kind::Button, .name = u8"封面", .x = 808, .y = 9, .w = 78, .h = 32, .text = u8"墨星封面网", .parent = u8"选择夹1",
     .page = 3},
    {.kind = Kind::HtmlView, .name = u8"浏览器", .x = 19, .y = 54, .w = 872, .h = 386, .parent = u8"选择夹1", .page = 3},
    // Page 4: help and update. 测试 is never seen: its page's title tells whether the machine is online.
    {.kind = Kind::HtmlView, .name = u8"测试", .x = 530, .y = 201, .w = 32, .h = 40, .parent = u8"选择夹1", .page = 4,
     .visible = false},
    // 说明夹 and md5 end above 软件版本, which lies over the foot of every page.
    {.kind = Kind::PageControl, .name = u8"说明夹", .x = 23, .y = 1, .w = 504, .h = 441,
     .text = u8"更新说明|使用帮助|历史版本|软件更新|关于作者", .parent = u8"选择夹1", .page = 4},
    {.kind = Kind::MultiLineEdit, .name = u8"更新说明", .x = 7 - kLeafX, .y = 37 - kLeafY, .w = 481, .h = 396,
     .text = kReleaseNotes, .parent = u8"说明夹", .page = 0, .textColour = kInk, .readOnly = true},
    {.kind = Kind::MultiLineEdit, .name = u8"帮助", .x = 8 - kLeafX, .y = 38 - kLeafY, .w = 488, .h = 387, .text = kHelpText,
     .parent = u8"说明夹", .page = 1, .textColour = kInk, .readOnly = true},
    // Both lie over 帮助, in the blank lines of its text, and take its paper.
    {.kind = Kind::Button, .name = u8"按钮_视频教程", .x = 201 - kLeafX, .y = 135 - kLeafY, .w = 96, .h = 16,
     .text = u8"点击观看视频教程", .parent = u8"说明夹", .page = 1, .background = kPaper, .handCursor = true},
    {.kind = Kind::Label, .name = u8"标签3", .x = 16 - kLeafX, .y = 371 - kLeafY, .w = 443, .h = 48, .text = kSimplerEditionNote,
     .parent = u8"说明夹", .page = 1, .background = kPaper, .textColour = kMuted},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签16", .x = 8 - kLeafX, .y = 53 - kLeafY, .w = 99, .h = 24,
     .text = u8"Penloom 主程序", .parent = u8"说明夹", .page = 2, .textColour = kInk, .bold = true},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签15", .x = 259 - kLeafX, .y = 56 - kLeafY, .w = 136, .h = 24,
     .text = u8"PLMsetup 安装程序", .parent = u8"说明夹", .page = 2, .textColour = kInk, .bold = true},
    // The two release lists come from the files themselves when the window is created.
    {.kind = Kind::MultiLineEdit, .name = u8"编辑框6", .x = 8 - kLeafX, .y = 88 - kLeafY, .w = 251, .h = 335, .parent = u8"说明夹",
     .page = 2, .textColour = kInk, .readOnly = true},
    {.kind = Kind::MultiLineEdit, .name = u8"编辑框1", .x = 267 - kLeafX, .y = 89 - kLeafY, .w = 225, .h = 341,
     .parent = u8"说明夹", .page = 2, .textColour = kInk, .readOnly = true},
    // Blank until the first click on 按钮_帮助.
    {.kind = Kind::HtmlView, .name = u8"超文本浏览框3", .x = 11 - kLeafX, .y = 38 - kLeafY, .w = 485, .h = 392,
     .parent = u8"说明夹", .page = 3},
    {.kind = Kind::MultiLineEdit, .name = u8"编辑框8", .x = 13 - kLeafX, .y = 42 - kLeafY, .w = 480, .h = 375,
     .parent = u8"说明夹", .page = 4, .textColour = kInk, .readOnly = true},
    // Lies over the foot of 编辑框8; its text (the forum's address) comes from the settings.
    {.kind = Kind::TransparentLabel, .name = u8"透明标签7", .x = 170 - kLeafX, .y = 400 - kLeafY, .w = 305, .h = 16,
     .parent = u8"说明夹", .page = 4, .background = kPaper, .textColour = kLink, .handCursor = true},
    {.kind = Kind::GroupBox, .name = u8"md5", .x = 559, .y = 2, .w = 328, .h = 438, .text = u8"历史版本MD5校验码",
     .parent = u8"选择夹1", .page = 4, .textColour = kInk},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签2", .x = 11, .y = 27, .w = 300, .h = 20,
     .text = u8"本机的 Penloom 主程序", .parent = u8"md5", .textColour = kInk, .bold = true},
    // Sums are computed from the files when the page is first shown, a slice at a time.
    {.kind = Kind::MultiLineEdit, .name = u8"编辑框2", .x = 9, .y = 56, .w = 304, .h = 147, .parent = u8"md5",
     .textColour = kInk, .fontPoints = 8, .readOnly = true},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签5", .x = 8, .y = 208, .w = 300, .h = 20,
     .text = u8"本机安装的数据文件", .parent = u8"md5", .textColour = kInk, .bold = true},
    {.kind = Kind::MultiLineEdit, .name = u8"编辑框3", .x = 8, .y = 235, .w = 304, .h = 200, .parent = u8"md5",
     .textColour = kInk, .fontPoints = 8, .readOnly = true},
    {.kind = Kind::Timer, .name = u8"时钟_联网检查", .oneShot = true},
    {.kind = Kind::Timer, .name = u8"时钟_校验码"},
    // Outside the pages.
    {.kind = Kind::PictureButton, .name = u8"按钮_码字", .x = 71, .y = 21, .w = 65, .h = 65, .text = u8"码字",
     .picture = res::kNavWrite, .hoverPicture = res::kNavWriteHover},
    {.kind = Kind::PictureButton, .name = u8"按钮_大纲", .x = 240, .y = 20, .w = 65, .h = 65, .text = u8"大纲",
     .picture = res::kNavOutline, .hoverPicture = res::kNavOutlineHover},
    {.kind = Kind::PictureButton, .name = u8"按钮_音乐", .x = 409, .y = 22, .w = 65, .h = 65, .text = u8"音乐",
     .picture = res::kNavMusic, .hoverPicture = res::kNavMusicHover},
    {.kind = Kind::PictureButton, .name = u8"按钮_搜索", .x = 578, .y = 24, .w = 65, .h = 65, .text = u8"搜索",
     .picture = res::kNavSearch, .hoverPicture = res::kNavSearchHover},
    {.kind = Kind::PictureButton, .name = u8"按钮_帮助", .x = 748, .y = 23, .w = 65, .h = 65, .text = u8"帮助",
     .picture = res::kNavHelp, .hoverPicture = res::kNavHelpHover},
    {.kind = Kind::PictureButton, .name = u8"按钮_托盘", .x = 756, .y = 2, .w = 40, .h = 20, .text = u8"托盘",
     .picture = res::kCapTray, .hoverPicture = res::kCapTrayHover, .tabLast = true},
    {.kind = Kind::PictureButton, .name = u8"按钮_最小化", .x = 800, .y = 2, .w = 40, .h = 20, .text = u8"最小化",
     .picture = res::kCapMin, .hoverPicture = res::kCapMinHover, .tabLast = true},
    {.kind = Kind::PictureButton, .name = u8"按钮_关闭", .x = 845, .y = 2, .w = 40, .h = 20, .text = u8"关闭",
     .picture = res::kCapClose, .hoverPicture = res::kCapCloseHover, .tabLast = true},
    {.kind = Kind::TransparentLabel, .name = u8"软件版本", .x = 293, .y = 563, .w = 304, .h = 16, .text = kVersionText,
     .textColour = kMuted},
    // Last, so the controls before it keep their identifiers; over the blank lines of 帮助, like 标签3.
    {.kind = Kind::Label, .name = u8"标签_键盘", .x = 16 - kLeafX, .y = 172 - kLeafY, .w = 460, .h = 190, .text = kKeyboardNote,
     .parent = u8"说明夹", .page = 1, .background = kPaper, .textColour = kMuted},
};

// The logo (165 + 120 / 2), the label (133 + 184 / 2) and the bar (21 + 408 / 2) share the centre
// line x = 225 of the 460-wide window, so a change of width needs each x moved by half that
// change. 进度条1 runs from 0 to 50 and 时钟1 has a period of 1; no row has a parent.
const ControlDef kSplashControls[] = {
    {.kind = Kind::Picture, .name = u8"图形按钮1", .x = 165, .y = 8, .w = 120, .h = 120, .picture = res::kLogo},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签1", .x = 133, .y = 152, .w = 184, .h = 32, .text = u8"资源配置载入中……",
     .textColour = kInk, .fontPoints = 11},
    {.kind = Kind::ProgressBar, .name = u8"进度条1", .x = 21, .y = 209, .w = 408, .h = 16, .rangeMax = 50},
    {.kind = Kind::Timer, .name = u8"时钟1", .timerPeriod = 1},
};

// Rows without a parent are placed on the window itself; only 分组框1's five rows are placed inside a
// control. The chapter column (x 3 to 116) meets 分隔条1 at 117, which ends at 125, three pixels
// before 内容 and 章节目录 at x 128. In the right column the clock labels sit at y 293, 319, 345 and 368
// and the figures step 23 pixels from 394; 设定目标 and 写作日历 end at y 550, past the designed height of
// 420, so they are in view only when the window is taller, as when it is maximised. The colour
// pickers start on white and black.
const ControlDef kWritingControls[] = {
    {.kind = Kind::TransparentLabel, .name = u8"透明标签7", .x = 8, .y = 10, .w = 72, .h = 16, .text = u8"章节名称："},
    {.kind = Kind::Edit, .name = u8"名称", .x = 3, .y = 33, .w = 109, .h = 24},
    {.kind = Kind::Button, .name = u8"新增章节", .x = 6, .y = 62, .w = 50, .h = 24, .text = u8"新章"},
    {.kind = Kind::Button, .name = u8"删除选中", .x = 63, .y = 62, .w = 53, .h = 24, .text = u8"删除"},
    {.kind = Kind::IconList, .name = u8"目录框", .x = 4, .y = 88, .w = 111, .h = 280, .picture = res::kChapterItem},
    {.kind = Kind::Splitter, .name = u8"分隔条1", .x = 117, .y = 24, .w = 8, .h = 360},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签8", .x = 141, .y = 9, .w = 72, .h = 16, .text = u8"章节内容："},
    // Authors indent with Tab.
    {.kind = Kind::MultiLineEdit, .name = u8"内容", .x = 128, .y = 35, .w = 496, .h = 327, .takesTab = true},
    // Lies over the editor when shown.
    {.kind = Kind::HtmlView, .name = u8"章节目录", .x = 128, .y = 35, .w = 112, .h = 80, .visible = false},
    // "本章字数：" is five full-width characters in 56 pixels: a point smaller keeps the colon.
    {.kind = Kind::TransparentLabel, .name = u8"透明标签1", .x = 664, .y = 12, .w = 56, .h = 16, .text = u8"本章字数：",
     .fontPoints = 8},
    {.kind = Kind::TransparentLabel, .name = u8"透明标签2", .x = 719, .y = 12, .w = 73, .h = 16, .text = u8"0", .fontPoints = 8},
    {.kind = Kind::PictureButton, .name = u8"码字最小化", .x = 716, .y = 2, .w = 40, .h = 20, .text = u8"最小化",
     .picture = res::kCapMin, .hoverPicture = res::kCapMinHover, .tabLast = true},
    {.kind = Kind::PictureButton, .name = u8"码字关闭", .x = 761, .y = 2, .w = 40, .h = 20, .text = u8"关闭",
     .picture = res::kCapClose, .hoverPicture = res::kCapCloseHover, .tabLast = true},
    {.kind = Kind::GroupBox, .name = u8"分组框1", .x = 632, .y = 40, .w = 152, .h = 216, .text = u8"字体、文本颜色设置"},
    {.kind = Kind::Button, .name = u8"字体设置", .x = 24, .y = 32, .w = 112, .h = 24, .text = u8"字体设置", .parent = u8"分组框1"},
    {.kind = Kind::Label, .name = u8"标签1", .x = 24, .y = 113, .w = 64, .h = 16, .text = u8"背景颜色：", .parent = u8"分组框1"},
    {.kind = Kind::ColourPicker, .name = u8"背景颜色", .x = 96, .y = 111, .w = 48, .h = 24, .parent = u8"分组框1",
     .background = RGB(255, 255, 255)},
    {.kind = Kind::Label, .name = u8"标签2", .x = 24, .y = 169, .w = 64, .h = 16, .text = u8"文本颜色：", .parent = u8"分组框1"},
    {.kind = Kind::ColourPicker, .name = u8"文本颜色", .x = 98, .y = 167, .w = 48, .h = 24, .parent = u8"分组框1",
     .background = RGB(0, 0, 0)},
    {.kind = Kind::TransparentLabel, .name = u8"日期", .x = 634, .y = 293, .w = 160, .h = 16, .text = u8"日期："},
    {.kind = Kind::TransparentLabel, .name = u8"时", .x = 634, .y = 319, .w = 160, .h = 16, .text = u8"时："},
    {.kind = Kind::TransparentLabel, .name = u8"分", .x = 634, .y = 345, .w = 160, .h = 16, .text = u8"分："},
    {.kind = Kind::TransparentLabel, .name = u8"秒", .x = 634, .y = 368, .w = 160, .h = 16, .text = u8"秒："},
    {.kind = Kind::Timer, .name = u8"现行时间", .timerPeriod = 1000},
    {.kind = Kind::Timer, .name = u8"时钟_保存", .timerPeriod = 100},
    {.kind = Kind::Timer, .name = u8"时钟_自动保存", .timerPeriod = 1},
    // Writing statistics, in the clock labels' column below 秒.
    {.kind = Kind::TransparentLabel, .name = u8"今日字数", .x = 634, .y = 394, .w = 160, .h = 16, .text = u8"今日字数：0"},
    {.kind = Kind::TransparentLabel, .name = u8"本次速度", .x = 634, .y = 417, .w = 160, .h = 16, .text = u8"本次速度："},
    {.kind = Kind::TransparentLabel, .name = u8"全书字数", .x = 634, .y = 440, .w = 160, .h = 16, .text = u8"全书："},
    // The rule the figures are counted by; a click chooses another.
    {.kind = Kind::TransparentLabel, .name = u8"字数规则", .x = 634, .y = 463, .w = 160, .h = 16, .text = u8"字数规则：",
     .textColour = kLink, .handCursor = true},
    {.kind = Kind::TransparentLabel, .name = u8"今日目标", .x = 634, .y = 486, .w = 160, .h = 16, .text = u8"今日目标：未设定"},
    {.kind = Kind::ProgressBar, .name = u8"目标进度", .x = 634, .y = 508, .w = 140, .h = 12, .visible = false},
    // Both end with the bar, short of the column's right end: the column is laid out against the outer
    // width, so its last pixels lie under the window's frame.
    {.kind = Kind::Button, .name = u8"设定目标", .x = 634, .y = 526, .w = 86, .h = 24, .text = u8"设定目标…"},
    {.kind = Kind::Button, .name = u8"写作日历", .x = 726, .y = 526, .w = 48, .h = 24, .text = u8"日历…"},
};

// One item, 章节目录查看, whose name and shown text are the same; kWritingMenus files it under the menu
// named 章节.
const rt::MenuItemDef kChapterMenu[] = {{.name = u8"章节目录查看", .text = u8"章节目录查看"}};
// Items appear in this order. Each name stays as the code's handle even where the shown text is
// shorter: 查找章节 shows 查找…, 设置字数规则 shows 字数规则… and 打开写作日历 shows 写作日历…. Thirteen of the seventeen
// texts end in …; 新建章节, 删除章节, 上移章节 and 下移章节 do not.
const rt::MenuItemDef kListMenu[] = {{.name = u8"新建章节", .text = u8"新建章节"}, {.name = u8"删除章节", .text = u8"删除章节"},
                                     {.name = u8"设置今日目标", .text = u8"设置今日目标…"},
                                     {.name = u8"上移章节", .text = u8"上移章节"}, {.name = u8"下移章节", .text = u8"下移章节"},
                                     {.name = u8"查找章节", .text = u8"查找…"}, {.name = u8"替换章节", .text = u8"替换…"},
                                     {.name = u8"全书查找", .text = u8"全书查找…"},
                                     {.name = u8"导出全书", .text = u8"导出全书…"},
                                     {.name = u8"保存版本", .text = u8"保存版本…"},
                                     {.name = u8"章节历史", .text = u8"章节历史…"},
                                     {.name = u8"最近删除", .text = u8"最近删除…"},
                                     {.name = u8"一键排版", .text = u8"一键排版…"},
                                     {.name = u8"发布检查", .text = u8"发布检查…"},
                                     {.name = u8"设置字数规则", .text = u8"字数规则…"},
                                     {.name = u8"打开写作日历", .text = u8"写作日历…"},
                                     {.name = u8"导入TXT", .text = u8"导入TXT…"}};
// One item, 自动保存内容, whose check mark is set from the start; kWritingMenus files it under the menu
// named 菜单.
const rt::MenuItemDef kHiddenMenu[] = {{.name = u8"自动保存内容", .text = u8"自动保存内容", .checked = true}};
// Each menu is a span over its item array, so adding an item to an array adds it to that menu with
// no count to change; 章节, 右键 and 菜单 are the names the menus go by.
const rt::MenuDef kWritingMenus[] = {
    {.name = u8"章节", .items = kChapterMenu},
    {.name = u8"右键", .items = kListMenu},
    {.name = u8"菜单", .items = kHiddenMenu},
};

}  // namespace

// 900 by 590 with no caption bar. The top 95 pixels, which hold the navigation buttons (x 71 to
// 813, about 169 apart) and the three caption picture buttons at y 2, are the drag band, and 选择夹1
// begins at that same y. A background colour stands beside kMainBackground. outerSize is not set
// here, unlike 历史管理 and 码字窗口.
const rt::WindowDef k软件主界面{
    .name = u8"软件主界面",
    .title = u8"软件主界面",
    .w = 900,
    .h = 590,
    .backgroundPicture = res::kMainBackground,
    .background = RGB(238, 245, 252),
    .icon = res::kAppIcon,
    .captionBar = false,
    .dragBandHeight = 95,
    .controls = kMainControls,
};

// 460 by 250, with neither caption bar nor minimise box; its name and title both end in ……. The
// splash rows fill y 8 to 225, leaving 25 pixels below 进度条1 (209 + 16).
const rt::WindowDef k启动界面{
    .name = u8"启动界面……",
    .title = u8"启动界面……",
    .w = 460,
    .h = 250,
    .backgroundPicture = res::kSplashBackground,
    .background = RGB(181, 220, 255),
    .icon = res::kAppIcon,
    .captionBar = false,
    .minimizeBox = false,
    .controls = kSplashControls,
};

// One edit box from (6, 4) to (358, 300). From here on every row array stands at namespace level,
// outside the unnamed namespace that holds the earlier ones.
const ControlDef kHistoryControls[] = {
    {.kind = Kind::MultiLineEdit, .name = u8"编辑框1", .x = 6, .y = 4, .w = 352, .h = 296},
};

// outerSize makes 370 by 337 the size with the frame, which leaves 370 − 358 = 12 pixels right of
// the edit box and 337 − 300 = 37 below it for the frame and caption; Esc closes it.
const rt::WindowDef k历史管理{
    .name = u8"历史管理",
    .title = u8"历史管理",
    .w = 370,
    .h = 337,
    .outerSize = true,
    .icon = res::kAppIcon,
    .captionBar = true,
    .minimizeBox = false,
    .controls = kHistoryControls,
    .escapeCloses = true,
};

// Find and replace in the chapter on screen: the find window is the replace window's upper part.
const ControlDef kReplaceControls[] = {
    {.kind = Kind::Label, .name = u8"标签_查找", .x = 12, .y = 15, .w = 64, .h = 16, .text = u8"查找内容："},
    {.kind = Kind::Edit, .name = u8"查找框", .x = 78, .y = 11, .w = 200, .h = 24},
    {.kind = Kind::Button, .name = u8"下一个", .x = 290, .y = 11, .w = 84, .h = 24, .text = u8"下一个", .defaultButton = true},
    {.kind = Kind::Button, .name = u8"上一个", .x = 290, .y = 41, .w = 84, .h = 24, .text = u8"上一个"},
    {.kind = Kind::Label, .name = u8"提示", .x = 12, .y = 45, .w = 266, .h = 16},
    {.kind = Kind::Label, .name = u8"标签_替换", .x = 12, .y = 77, .w = 64, .h = 16, .text = u8"替换为："},
    {.kind = Kind::Edit, .name = u8"替换框", .x = 78, .y = 73, .w = 200, .h = 24},
    {.kind = Kind::Button, .name = u8"替换", .x = 290, .y = 73, .w = 84, .h = 24, .text = u8"替换"},
    {.kind = Kind::Button, .name = u8"全部替换", .x = 290, .y = 103, .w = 84, .h = 24, .text = u8"全部替换"},
};
// k查找 shows only the first five rows of kReplaceControls: 标签_查找, 查找框, 下一个, 上一个 and 提示. Every find
// row must therefore stay among the first five and every replace row after them; a new find
// control goes before 标签_替换, with this count raised by one. 下一个 is the default button in both
// windows.
constexpr std::size_t kFindControlCount = 5;

// 74 high, enough for the five find rows, whose lowest, 上一个, ends at y 41 + 24 = 65; the replace
// rows from y 73 down are outside its span. Its width of 386 is the same as 替换's.
const rt::WindowDef k查找{
    .name = u8"查找",
    .title = u8"查找",
    .w = 386,
    .h = 74,
    .icon = res::kAppIcon,
    .captionBar = true,
    .minimizeBox = false,
    .controls = std::span<const ControlDef>(kReplaceControls, kFindControlCount),
    .escapeCloses = true,
};

// The whole array: 138 high for 全部替换 ending at y 103 + 24 = 127, with the button column ending at
// x 290 + 84 = 374 in the 386-wide window.
const rt::WindowDef k替换{
    .name = u8"替换",
    .title = u8"替换",
    .w = 386,
    .h = 138,
    .icon = res::kAppIcon,
    .captionBar = true,
    .minimizeBox = false,
    .controls = kReplaceControls,
    .escapeCloses = true,
};

// 查找框 ends at x 534 and 查找 at 628, while 状态 and 结果列表 run from 12 to 628, leaving 12 pixels on each
// side of the 640-wide window. Neither timer is given a period here; only 时钟_停顿 is marked oneShot.
const ControlDef kBookFindControls[] = {
    {.kind = Kind::Label, .name = u8"标签_查找", .x = 12, .y = 15, .w = 64, .h = 16, .text = u8"查找内容："},
    {.kind = Kind::Edit, .name = u8"查找框", .x = 78, .y = 11, .w = 456, .h = 24},
    {.kind = Kind::Button, .name = u8"查找", .x = 544, .y = 11, .w = 84, .h = 24, .text = u8"查找", .defaultButton = true},
    {.kind = Kind::Label, .name = u8"状态", .x = 12, .y = 44, .w = 616, .h = 16},
    // Wide enough for a chapter's name, its count and a shown line: the list cuts a longer row's middle.
    {.kind = Kind::ListBox, .name = u8"结果列表", .x = 12, .y = 64, .w = 616, .h = 320},
    // A pause in the typing starts the search, which then runs a slice per tick.
    {.kind = Kind::Timer, .name = u8"时钟_停顿", .oneShot = true},
    {.kind = Kind::Timer, .name = u8"时钟_分段"},
};

// 640 by 396; 结果列表 ends at y 64 + 320 = 384, 12 pixels above the bottom.
const rt::WindowDef k全书查找{
    .name = u8"全书查找",
    .title = u8"全书查找",
    .w = 640,
    .h = 396,
    .icon = res::kAppIcon,
    .captionBar = true,
    .minimizeBox = false,
    .controls = kBookFindControls,
    .escapeCloses = true,
};

// The edit box takes the daily target, and its label's text says 0 sets none. 确定 is the default
// button; both buttons end at y 98 of the 110-high window, and 取消 at x 242 of 260.
const ControlDef kTargetControls[] = {
    {.kind = Kind::Label, .name = u8"目标说明", .x = 12, .y = 14, .w = 236, .h = 16, .text = u8"每日目标字数（填 0 为不设目标）："},
    {.kind = Kind::Edit, .name = u8"目标字数", .x = 12, .y = 36, .w = 236, .h = 24},
    {.kind = Kind::Button, .name = u8"确定", .x = 72, .y = 72, .w = 80, .h = 26, .text = u8"确定", .defaultButton = true},
    {.kind = Kind::Button, .name = u8"取消", .x = 162, .y = 72, .w = 80, .h = 26, .text = u8"取消"},
};

// 260 by 110 with a caption bar and no minimise box; Esc closes it.
const rt::WindowDef k今日目标{
    .name = u8"今日目标",
    .title = u8"今日目标",
    .w = 260,
    .h = 110,
    .icon = res::kAppIcon,
    .captionBar = true,
    .minimizeBox = false,
    .controls = kTargetControls,
    .escapeCloses = true,
};

// 字数规则: the three rules, each with what it counts.
const ControlDef kCountRuleControls[] = {
    {.kind = Kind::RadioButton, .name = u8"规则_字符", .x = 12, .y = 12, .w = 356, .h = 20},
    {.kind = Kind::Label, .name = u8"说明_字符", .x = 30, .y = 34, .w = 338, .h = 16,
     .text = u8"汉字、字母、数字、标点各算一个；空格和换行不算。", .textColour = kMuted},
    {.kind = Kind::RadioButton, .name = u8"规则_汉字", .x = 12, .y = 58, .w = 356, .h = 20},
    {.kind = Kind::Label, .name = u8"说明_汉字", .x = 30, .y = 80, .w = 338, .h = 16, .text = u8"只数汉字；标点、字母和数字都不算。",
     .textColour = kMuted},
    {.kind = Kind::RadioButton, .name = u8"规则_单词", .x = 12, .y = 104, .w = 356, .h = 20},
    {.kind = Kind::Label, .name = u8"说明_单词", .x = 30, .y = 126, .w = 338, .h = 16,
     .text = u8"汉字和标点各算一个，一个英文单词或一串数字算一个。", .textColour = kMuted},
    {.kind = Kind::Label, .name = u8"规则说明", .x = 12, .y = 154, .w = 356, .h = 32,
     .text = u8"今日字数、今日目标、全书字数和导出的字数都按这个规则计算；“本章字数”不变。"},
    {.kind = Kind::Button, .name = u8"确定", .x = 196, .y = 196, .w = 80, .h = 26, .text = u8"确定", .defaultButton = true},
    {.kind = Kind::Button, .name = u8"取消", .x = 286, .y = 196, .w = 80, .h = 26, .text = u8"取消"},
};

// 380 by 234. Each rule is a radio row with a muted explanation 22 pixels lower and 18 further in,
// at x 30; the radio rows step 46 pixels from y 12 and carry no text in this table. 确定 and 取消 end
// at y 222.
const rt::WindowDef k字数规则{
    .name = u8"字数规则",
    .title = u8"字数规则",
    .w = 380,
    .h = 234,
    .icon = res::kAppIcon,
    .captionBar = true,
    .minimizeBox = false,
    .controls = kCountRuleControls,
    .escapeCloses = true,
};

// 写作日历: a year of the statistics. The grid, the month and weekday names and the legend are drawn by
// the window itself in the band between 本年合计 and 当日; the texts around it are labels.
const ControlDef kCalendarControls[] = {
    {.kind = Kind::Button, .name = u8"上一年", .x = 12, .y = 10, .w = 76, .h = 26, .text = u8"上一年"},
    {.kind = Kind::Label, .name = u8"年份", .x = 100, .y = 13, .w = 100, .h = 22, .text = u8"", .textColour = kInk,
     .fontPoints = 12, .bold = true},
    {.kind = Kind::Button, .name = u8"下一年", .x = 212, .y = 10, .w = 76, .h = 26, .text = u8"下一年"},
    {.kind = Kind::Label, .name = u8"本年合计", .x = 12, .y = 46, .w = 784, .h = 16, .textColour = kInk},
    {.kind = Kind::Label, .name = u8"连续天数", .x = 12, .y = 66, .w = 784, .h = 16, .textColour = kInk},
    {.kind = Kind::Label, .name = u8"当日", .x = 12, .y = 222, .w = 784, .h = 16, .textColour = kInk},
    {.kind = Kind::Label, .name = u8"日历说明", .x = 12, .y = 270, .w = 600, .h = 16,
     .text = u8"指向或点一下某一天看它的字数；方向键逐日、逐周移动，PageUp、PageDown 换一年。", .textColour = kMuted},
    {.kind = Kind::Button, .name = u8"关闭", .x = 720, .y = 264, .w = 76, .h = 26, .text = u8"关闭"},
};

// 808 by 302. The labels above end at y 66 + 16 = 82 and 当日 starts at 222, leaving the grid the
// 140 pixels between; moving either label changes that band. 年份 starts blank in 12-point bold. 关闭
// ends at x 720 + 76 = 796, where the full-width labels end too (12 + 784).
const rt::WindowDef k写作日历{
    .name = u8"写作日历",
    .title = u8"写作日历",
    .w = 808,
    .h = 302,
    .icon = res::kAppIcon,
    .captionBar = true,
    .minimizeBox = false,
    .controls = kCalendarControls,
    .escapeCloses = true,
};

// The version name may be left blank, as its label says. 确定 and 取消 sit at x 132 and 222 and end at
// 302, six pixels short of the edit box's right end at 308.
const ControlDef kSaveVersionControls[] = {
    {.kind = Kind::Label, .name = u8"版本说明", .x = 12, .y = 14, .w = 296, .h = 16, .text = u8"版本名称（可不填）："},
    {.kind = Kind::Edit, .name = u8"版本名称", .x = 12, .y = 36, .w = 296, .h = 24},
    {.kind = Kind::Button, .name = u8"确定", .x = 132, .y = 72, .w = 80, .h = 26, .text = u8"确定", .defaultButton = true},
    {.kind = Kind::Button, .name = u8"取消", .x = 222, .y = 72, .w = 80, .h = 26, .text = u8"取消"},
};

// 320 by 110 with a caption bar and no minimise box; Esc closes it.
const rt::WindowDef k保存版本{
    .name = u8"保存版本",
    .title = u8"保存版本",
    .w = 320,
    .h = 110,
    .icon = res::kAppIcon,
    .captionBar = true,
    .minimizeBox = false,
    .controls = kSaveVersionControls,
    .escapeCloses = true,
};

// 810 by 420 as the outer size, resizable and starting maximised, with the menus of kWritingMenus
// and no system menu. backgroundBand is 31: the caption picture buttons at y 2 end at 22, and 内容
// begins at 35. Unlike the dialogs, it does not set escapeCloses, so Esc does not close it through
// this table.
const rt::WindowDef k码字窗口{
    .name = u8"码字窗口",
    .title = u8"码字窗口",
    .w = 810,
    .h = 420,
    .outerSize = true,
    .backgroundPicture = res::kWriteBand,
    .background = RGB(248, 251, 255),
    .icon = res::kAppIcon,
    .captionBar = true,
    .resizable = true,
    .controls = kWritingControls,
    .menus = kWritingMenus,
    .systemMenu = false,
    .startMaximised = true,
    .backgroundBand = 31,
};

// 导出全书: the encoding, the chapters, and the two buttons. The radio buttons of each group box are one choice.
const ControlDef kExportControls[] = {
    {.kind = Kind::GroupBox, .name = u8"分组框_编码", .x = 12, .y = 8, .w = 356, .h = 74, .text = u8"编码", .textColour = kInk},
    {.kind = Kind::RadioButton, .name = u8"编码_GBK", .x = 14, .y = 22, .w = 76, .h = 20, .text = u8"GBK", .parent = u8"分组框_编码"},
    {.kind = Kind::RadioButton, .name = u8"编码_GB18030", .x = 100, .y = 22, .w = 96, .h = 20, .text = u8"GB18030",
     .parent = u8"分组框_编码"},
    {.kind = Kind::RadioButton, .name = u8"编码_UTF8", .x = 206, .y = 22, .w = 140, .h = 20, .text = u8"UTF-8（带 BOM）",
     .parent = u8"分组框_编码"},
    {.kind = Kind::Label, .name = u8"标签_编码说明", .x = 14, .y = 48, .w = 336, .h = 16,
     .text = u8"GB18030 与章节库相同；GBK 存不下表情符号、韩文等字符。", .parent = u8"分组框_编码", .textColour = kMuted},
    {.kind = Kind::GroupBox, .name = u8"分组框_章节", .x = 12, .y = 90, .w = 356, .h = 282, .text = u8"章节", .textColour = kInk},
    {.kind = Kind::RadioButton, .name = u8"范围_全部", .x = 14, .y = 22, .w = 100, .h = 20, .text = u8"全部章节",
     .parent = u8"分组框_章节"},
    {.kind = Kind::RadioButton, .name = u8"范围_选中", .x = 124, .y = 22, .w = 120, .h = 20, .text = u8"选中的章节",
     .parent = u8"分组框_章节"},
    {.kind = Kind::Label, .name = u8"标签_章节列表", .x = 14, .y = 48, .w = 336, .h = 16,
     .text = u8"在列表中选出要导出的章节（按住 Ctrl 或 Shift 可选多章）：", .parent = u8"分组框_章节", .textColour = kMuted},
    {.kind = Kind::ListBox, .name = u8"章节列表", .x = 14, .y = 68, .w = 328, .h = 202, .parent = u8"分组框_章节",
     .multiSelect = true},
    {.kind = Kind::Label, .name = u8"标签_章数", .x = 14, .y = 378, .w = 170, .h = 16, .textColour = kMuted},
    // What 发布检查 finds in the chapters chosen; it never stops the export, a click opens the check.
    {.kind = Kind::Button, .name = u8"待检查", .x = 14, .y = 398, .w = 170, .h = 18, .textColour = kLink, .handCursor = true},
    {.kind = Kind::Timer, .name = u8"时钟_检查"},
    {.kind = Kind::Button, .name = u8"导出", .x = 196, .y = 382, .w = 80, .h = 26, .text = u8"导出", .defaultButton = true},
    {.kind = Kind::Button, .name = u8"取消", .x = 288, .y = 382, .w = 80, .h = 26, .text = u8"取消"},
};

// 380 by 420. The rows below the chapter box start at y 378, and 待检查 ends at 398 + 18 = 416, four
// pixels from the bottom; 导出 and 取消 end at y 408 and x 368, level with the group boxes' right edge
// (12 + 356).
const rt::WindowDef k导出全书{
    .name = u8"导出全书",
    .title = u8"导出全书",
    .w = 380,
    .h = 420,
    .icon = res::kAppIcon,
    .captionBar = true,
    .minimizeBox = false,
    .controls = kExportControls,
    .escapeCloses = true,
};

// 章节历史: the chapter's versions, newest first, one compared with the current text or the one before it.
// The headings sit over the list's columns.
constexpr int kVersionColumns[] = {0, 116, 206, 488, 556};
// Each heading's x is the list's x plus its column start plus 5: 12 + 0 + 5 = 17, 12 + 116 + 5 =
// 133, then 223, 505 and 573 for 206, 488 and 556. A change to kVersionColumns or to 版本列表's x
// moves the headings by the same amount. The button row ends at x 632 + 76 = 708, level with the
// list (12 + 696).
const ControlDef kChapterHistoryControls[] = {
    {.kind = Kind::Label, .name = u8"列_时间", .x = 17, .y = 10, .w = 100, .h = 16, .text = u8"时间", .textColour = kMuted},
    {.kind = Kind::Label, .name = u8"列_原因", .x = 133, .y = 10, .w = 80, .h = 16, .text = u8"原因", .textColour = kMuted},
    {.kind = Kind::Label, .name = u8"列_名称", .x = 223, .y = 10, .w = 200, .h = 16, .text = u8"名称", .textColour = kMuted},
    {.kind = Kind::Label, .name = u8"列_字数", .x = 505, .y = 10, .w = 60, .h = 16, .text = u8"字数", .textColour = kMuted},
    {.kind = Kind::Label, .name = u8"列_变化", .x = 573, .y = 10, .w = 70, .h = 16, .text = u8"字数变化", .textColour = kMuted},
    {.kind = Kind::ListBox, .name = u8"版本列表", .x = 12, .y = 30, .w = 696, .h = 186, .columns = kVersionColumns},
    {.kind = Kind::RadioButton, .name = u8"对比_当前", .x = 12, .y = 226, .w = 132, .h = 20, .text = u8"与当前内容对比"},
    {.kind = Kind::RadioButton, .name = u8"对比_上一版", .x = 150, .y = 226, .w = 132, .h = 20, .text = u8"与上一版本对比"},
    {.kind = Kind::Label, .name = u8"状态", .x = 296, .y = 229, .w = 412, .h = 16},
    {.kind = Kind::RichText, .name = u8"对比内容", .x = 12, .y = 252, .w = 696, .h = 214},
    {.kind = Kind::Label, .name = u8"说明", .x = 12, .y = 472, .w = 696, .h = 16,
     .text = u8"带下划线的是新加的字，带删除线的是删去的字。F7：下一处；Shift+F7：上一处。", .textColour = kMuted},
    {.kind = Kind::Button, .name = u8"上一处", .x = 12, .y = 496, .w = 76, .h = 26, .text = u8"上一处"},
    {.kind = Kind::Button, .name = u8"下一处", .x = 94, .y = 496, .w = 76, .h = 26, .text = u8"下一处"},
    {.kind = Kind::Button, .name = u8"恢复此版本", .x = 312, .y = 496, .w = 96, .h = 26, .text = u8"恢复此版本"},
    {.kind = Kind::Button, .name = u8"复制", .x = 414, .y = 496, .w = 76, .h = 26, .text = u8"复制"},
    {.kind = Kind::Button, .name = u8"最近删除", .x = 530, .y = 496, .w = 92, .h = 26, .text = u8"最近删除…"},
    {.kind = Kind::Button, .name = u8"关闭", .x = 632, .y = 496, .w = 76, .h = 26, .text = u8"关闭"},
};

// 720 by 534; the button row ends at y 496 + 26 = 522 and x 708, 12 pixels in from the right.
const rt::WindowDef k章节历史{
    .name = u8"章节历史",
    .title = u8"章节历史",
    .w = 720,
    .h = 534,
    .icon = res::kAppIcon,
    .captionBar = true,
    .minimizeBox = false,
    .controls = kChapterHistoryControls,
    .escapeCloses = true,
};

// 最近删除: the chapters deleted in the last 30 days, to take back.
constexpr int kDeletedColumns[] = {0, 236, 370};
// The headings follow 章节历史's rule over kDeletedColumns: 12 + 0 + 5 = 17, 12 + 236 + 5 = 253 and 12
// + 370 + 5 = 387. 恢复 is the default button, and 关闭 ends at x 468, level with the list.
const ControlDef kDeletedControls[] = {
    {.kind = Kind::Label, .name = u8"列_名称", .x = 17, .y = 10, .w = 200, .h = 16, .text = u8"章节名", .textColour = kMuted},
    {.kind = Kind::Label, .name = u8"列_删除时间", .x = 253, .y = 10, .w = 120, .h = 16, .text = u8"删除时间", .textColour = kMuted},
    {.kind = Kind::Label, .name = u8"列_字数", .x = 387, .y = 10, .w = 60, .h = 16, .text = u8"字数", .textColour = kMuted},
    {.kind = Kind::ListBox, .name = u8"删除列表", .x = 12, .y = 30, .w = 456, .h = 200, .columns = kDeletedColumns},
    {.kind = Kind::Label, .name = u8"状态", .x = 12, .y = 236, .w = 456, .h = 16, .textColour = kMuted},
    {.kind = Kind::Button, .name = u8"恢复", .x = 12, .y = 258, .w = 76, .h = 26, .text = u8"恢复", .defaultButton = true},
    {.kind = Kind::Button, .name = u8"清空", .x = 94, .y = 258, .w = 76, .h = 26, .text = u8"清空…"},
    {.kind = Kind::Button, .name = u8"关闭", .x = 392, .y = 258, .w = 76, .h = 26, .text = u8"关闭"},
};

// 480 by 296: the list and the buttons end at x 468, 12 in from the right, and the buttons at y
// 284; Esc closes it.
const rt::WindowDef k最近删除{
    .name = u8"最近删除",
    .title = u8"最近删除",
    .w = 480,
    .h = 296,
    .icon = res::kAppIcon,
    .captionBar = true,
    .minimizeBox = false,
    .controls = kDeletedControls,
    .escapeCloses = true,
};

// 一键排版: the rules on the left, each choice in a group box of its own; the chapter on screen as it would
// change on the right; which chapters, and the buttons, below.
const ControlDef kLayoutControls[] = {
    {.kind = Kind::GroupBox, .name = u8"分组框_缩进", .x = 12, .y = 8, .w = 280, .h = 72, .text = u8"段首缩进", .textColour = kInk},
    {.kind = Kind::RadioButton, .name = u8"缩进_不变", .x = 14, .y = 22, .w = 110, .h = 20, .text = u8"保持原样", .parent = u8"分组框_缩进"},
    {.kind = Kind::RadioButton, .name = u8"缩进_无", .x = 140, .y = 22, .w = 110, .h = 20, .text = u8"不缩进", .parent = u8"分组框_缩进"},
    {.kind = Kind::RadioButton, .name = u8"缩进_空格", .x = 14, .y = 46, .w = 120, .h = 20, .text = u8"四个半角空格", .parent = u8"分组框_缩进"},
    {.kind = Kind::RadioButton, .name = u8"缩进_全角", .x = 140, .y = 46, .w = 130, .h = 20, .text = u8"两个全角空格", .parent = u8"分组框_缩进"},
    {.kind = Kind::GroupBox, .name = u8"分组框_空行", .x = 12, .y = 86, .w = 280, .h = 48, .text = u8"段落之间", .textColour = kInk},
    {.kind = Kind::RadioButton, .name = u8"空行_保持", .x = 14, .y = 20, .w = 86, .h = 20, .text = u8"保持原样", .parent = u8"分组框_空行"},
    {.kind = Kind::RadioButton, .name = u8"空行_无", .x = 104, .y = 20, .w = 76, .h = 20, .text = u8"不空行", .parent = u8"分组框_空行"},
    {.kind = Kind::RadioButton, .name = u8"空行_一行", .x = 186, .y = 20, .w = 80, .h = 20, .text = u8"空一行", .parent = u8"分组框_空行"},
    {.kind = Kind::GroupBox, .name = u8"分组框_标点", .x = 12, .y = 140, .w = 280, .h = 122, .text = u8"标点与空白", .textColour = kInk},
    {.kind = Kind::CheckBox, .name = u8"去空白", .x = 14, .y = 20, .w = 256, .h = 20, .text = u8"去掉每行首尾的空白", .parent = u8"分组框_标点"},
    {.kind = Kind::CheckBox, .name = u8"全角标点", .x = 14, .y = 44, .w = 256, .h = 20, .text = u8"中文之间的半角 ,.!?:;() 改为全角",
     .parent = u8"分组框_标点"},
    {.kind = Kind::CheckBox, .name = u8"省略号", .x = 14, .y = 68, .w = 256, .h = 20, .text = u8"... 和 。。。 改为 ……", .parent = u8"分组框_标点"},
    {.kind = Kind::CheckBox, .name = u8"破折号", .x = 14, .y = 92, .w = 256, .h = 20, .text = u8"-- 改为 ——", .parent = u8"分组框_标点"},
    {.kind = Kind::GroupBox, .name = u8"分组框_引号", .x = 12, .y = 268, .w = 280, .h = 72, .text = u8"引号", .textColour = kInk},
    {.kind = Kind::CheckBox, .name = u8"配对引号", .x = 14, .y = 20, .w = 256, .h = 20, .text = u8"直引号 \" 和 ' 配对为：", .parent = u8"分组框_引号"},
    {.kind = Kind::RadioButton, .name = u8"引号_弯", .x = 30, .y = 44, .w = 110, .h = 20, .text = u8"“ ” 和 ‘ ’", .parent = u8"分组框_引号"},
    {.kind = Kind::RadioButton, .name = u8"引号_直角", .x = 146, .y = 44, .w = 120, .h = 20, .text = u8"「 」和 『 』", .parent = u8"分组框_引号"},
    {.kind = Kind::GroupBox, .name = u8"分组框_范围", .x = 12, .y = 346, .w = 280, .h = 100, .text = u8"范围", .textColour = kInk},
    {.kind = Kind::RadioButton, .name = u8"范围_本章", .x = 14, .y = 20, .w = 100, .h = 20, .text = u8"当前章节", .parent = u8"分组框_范围"},
    {.kind = Kind::RadioButton, .name = u8"范围_全书", .x = 120, .y = 20, .w = 80, .h = 20, .text = u8"全书", .parent = u8"分组框_范围"},
    {.kind = Kind::RadioButton, .name = u8"范围_章节", .x = 14, .y = 46, .w = 36, .h = 20, .text = u8"第", .parent = u8"分组框_范围"},
    {.kind = Kind::Edit, .name = u8"起始章", .x = 52, .y = 45, .w = 56, .h = 22, .parent = u8"分组框_范围"},
    {.kind = Kind::Label, .name = u8"标签_至", .x = 112, .y = 48, .w = 20, .h = 16, .text = u8"至", .parent = u8"分组框_范围"},
    {.kind = Kind::Edit, .name = u8"结束章", .x = 134, .y = 45, .w = 56, .h = 22, .parent = u8"分组框_范围"},
    {.kind = Kind::Label, .name = u8"标签_章", .x = 194, .y = 48, .w = 20, .h = 16, .text = u8"章", .parent = u8"分组框_范围"},
    {.kind = Kind::Label, .name = u8"标签_章数", .x = 14, .y = 74, .w = 256, .h = 16, .parent = u8"分组框_范围", .textColour = kMuted},
    {.kind = Kind::Label, .name = u8"标签_预览", .x = 304, .y = 10, .w = 284, .h = 16, .text = u8"预览（当前章节）：", .textColour = kMuted},
    {.kind = Kind::RichText, .name = u8"预览", .x = 304, .y = 30, .w = 284, .h = 380},
    {.kind = Kind::Label, .name = u8"预览说明", .x = 304, .y = 414, .w = 284, .h = 32,
     .text = u8"带下划线的是加上的，带删除线的是去掉的；只动空白和标点，文字一个不改。", .textColour = kMuted},
    {.kind = Kind::ProgressBar, .name = u8"进度", .x = 12, .y = 458, .w = 280, .h = 12, .visible = false},
    {.kind = Kind::Label, .name = u8"状态", .x = 12, .y = 476, .w = 372, .h = 16},
    {.kind = Kind::Button, .name = u8"应用", .x = 396, .y = 470, .w = 92, .h = 26, .text = u8"应用", .defaultButton = true},
    {.kind = Kind::Button, .name = u8"关闭", .x = 496, .y = 470, .w = 92, .h = 26, .text = u8"关闭"},
    {.kind = Kind::Timer, .name = u8"时钟_分段"},
};

// 600 by 506 in two columns: the rule boxes from x 12 to 292, the preview from 304 to 588. 配对引号 is
// a check box sharing 分组框_引号 with its two radio rows. 起始章 and 结束章 sit on the 范围_章节 line between
// its 第 and the 至 and 章 labels. 进度 starts hidden; 应用 and 关闭 end at y 496 and x 588, level with the
// preview's right edge.
const rt::WindowDef k一键排版{
    .name = u8"一键排版",
    .title = u8"一键排版",
    .w = 600,
    .h = 506,
    .icon = res::kAppIcon,
    .captionBar = true,
    .minimizeBox = false,
    .controls = kLayoutControls,
    .escapeCloses = true,
};

// 发布检查: which chapters, the word lists and the paragraph length; the hits a row each; the buttons.
constexpr int kCheckColumns[] = {0, 150, 240};
// The headings sit at 12 + column + 5 over kCheckColumns: 17, 167 and 257. The range box uses the
// same row names as 一键排版's, laid on one line here from y 19 to 42. 段落上限 sits between 段落超过 and the
// label that says 0 turns the length check off. 检查 is the default button; 进度 starts hidden.
const ControlDef kCheckControls[] = {
    {.kind = Kind::GroupBox, .name = u8"分组框_范围", .x = 12, .y = 8, .w = 400, .h = 50, .text = u8"范围", .textColour = kInk},
    {.kind = Kind::RadioButton, .name = u8"范围_本章", .x = 14, .y = 20, .w = 90, .h = 20, .text = u8"当前章节", .parent = u8"分组框_范围"},
    {.kind = Kind::RadioButton, .name = u8"范围_全书", .x = 108, .y = 20, .w = 60, .h = 20, .text = u8"全书", .parent = u8"分组框_范围"},
    {.kind = Kind::RadioButton, .name = u8"范围_章节", .x = 172, .y = 20, .w = 36, .h = 20, .text = u8"第", .parent = u8"分组框_范围"},
    {.kind = Kind::Edit, .name = u8"起始章", .x = 210, .y = 19, .w = 56, .h = 22, .parent = u8"分组框_范围"},
    {.kind = Kind::Label, .name = u8"标签_至", .x = 270, .y = 22, .w = 20, .h = 16, .text = u8"至", .parent = u8"分组框_范围"},
    {.kind = Kind::Edit, .name = u8"结束章", .x = 292, .y = 19, .w = 56, .h = 22, .parent = u8"分组框_范围"},
    {.kind = Kind::Label, .name = u8"标签_章", .x = 352, .y = 22, .w = 20, .h = 16, .text = u8"章", .parent = u8"分组框_范围"},
    {.kind = Kind::Button, .name = u8"敏感词表", .x = 424, .y = 18, .w = 124, .h = 26, .text = u8"敏感词表…"},
    {.kind = Kind::Button, .name = u8"错别字表", .x = 556, .y = 18, .w = 124, .h = 26, .text = u8"错别字表…"},
    {.kind = Kind::Label, .name = u8"标签_段落", .x = 12, .y = 70, .w = 60, .h = 16, .text = u8"段落超过"},
    {.kind = Kind::Edit, .name = u8"段落上限", .x = 72, .y = 66, .w = 56, .h = 22},
    {.kind = Kind::Label, .name = u8"标签_段落说明", .x = 132, .y = 70, .w = 280, .h = 16, .text = u8"字提示过长（填 0 不检查）"},
    {.kind = Kind::Button, .name = u8"检查", .x = 556, .y = 64, .w = 124, .h = 26, .text = u8"检查", .defaultButton = true},
    {.kind = Kind::Label, .name = u8"列_章节", .x = 17, .y = 98, .w = 140, .h = 16, .text = u8"章节", .textColour = kMuted},
    {.kind = Kind::Label, .name = u8"列_类别", .x = 167, .y = 98, .w = 80, .h = 16, .text = u8"类别", .textColour = kMuted},
    {.kind = Kind::Label, .name = u8"列_内容", .x = 257, .y = 98, .w = 300, .h = 16, .text = u8"所在的行（【】里是查到的字）", .textColour = kMuted},
    {.kind = Kind::ListBox, .name = u8"结果列表", .x = 12, .y = 118, .w = 668, .h = 292, .columns = kCheckColumns},
    {.kind = Kind::ProgressBar, .name = u8"进度", .x = 12, .y = 418, .w = 300, .h = 12, .visible = false},
    {.kind = Kind::Label, .name = u8"状态", .x = 12, .y = 436, .w = 460, .h = 32},
    {.kind = Kind::Button, .name = u8"打开", .x = 488, .y = 436, .w = 92, .h = 26, .text = u8"打开"},
    {.kind = Kind::Button, .name = u8"关闭", .x = 588, .y = 436, .w = 92, .h = 26, .text = u8"关闭"},
    {.kind = Kind::Timer, .name = u8"时钟_分段"},
    {.kind = Kind::Timer, .name = u8"时钟_停顿", .oneShot = true},
};

// 692 by 474; 结果列表 and the buttons end at x 680, 12 from the right, and 状态 at y 436 + 32 = 468.
const rt::WindowDef k发布检查{
    .name = u8"发布检查",
    .title = u8"发布检查",
    .w = 692,
    .h = 474,
    .icon = res::kAppIcon,
    .captionBar = true,
    .minimizeBox = false,
    .controls = kCheckControls,
    .escapeCloses = true,
};

// 导入TXT: the file, how it is read, how it is cut into chapters, the chapters found, and the buttons.
constexpr int kImportColumns[] = {0, 520};
// The headings sit at 12 + column + 5 over kImportColumns: 17, and 537 over the second column.
// 文件路径 is read-only, beside 选择文件. The four encoding radio rows share 分组框_编码, with 编码说明 after them.
// 规则 is the edit box whose blank and custom forms 规则说明 describes, with 重新识别 and 卷单独成章 on its line.
const ControlDef kImportControls[] = {
    {.kind = Kind::Label, .name = u8"标签_文件", .x = 12, .y = 14, .w = 40, .h = 16, .text = u8"文件"},
    {.kind = Kind::Edit, .name = u8"文件路径", .x = 52, .y = 10, .w = 480, .h = 22, .readOnly = true},
    {.kind = Kind::Button, .name = u8"选择文件", .x = 540, .y = 8, .w = 100, .h = 26, .text = u8"选择文件…"},
    {.kind = Kind::GroupBox, .name = u8"分组框_编码", .x = 12, .y = 40, .w = 628, .h = 50, .text = u8"编码", .textColour = kInk},
    {.kind = Kind::RadioButton, .name = u8"编码_GBK", .x = 14, .y = 20, .w = 110, .h = 20, .text = u8"GBK/GB18030", .parent = u8"分组框_编码"},
    {.kind = Kind::RadioButton, .name = u8"编码_UTF8", .x = 128, .y = 20, .w = 70, .h = 20, .text = u8"UTF-8", .parent = u8"分组框_编码"},
    {.kind = Kind::RadioButton, .name = u8"编码_UTF16LE", .x = 202, .y = 20, .w = 90, .h = 20, .text = u8"UTF-16 LE", .parent = u8"分组框_编码"},
    {.kind = Kind::RadioButton, .name = u8"编码_UTF16BE", .x = 296, .y = 20, .w = 90, .h = 20, .text = u8"UTF-16 BE", .parent = u8"分组框_编码"},
    {.kind = Kind::Label, .name = u8"编码说明", .x = 392, .y = 22, .w = 230, .h = 16, .parent = u8"分组框_编码", .textColour = kMuted},
    {.kind = Kind::Label, .name = u8"标签_预览", .x = 12, .y = 98, .w = 300, .h = 16, .text = u8"文件开头", .textColour = kMuted},
    {.kind = Kind::MultiLineEdit, .name = u8"预览", .x = 12, .y = 116, .w = 628, .h = 96, .readOnly = true},
    {.kind = Kind::Label, .name = u8"标签_规则", .x = 12, .y = 226, .w = 64, .h = 16, .text = u8"章节标题"},
    {.kind = Kind::Edit, .name = u8"规则", .x = 76, .y = 222, .w = 348, .h = 22},
    {.kind = Kind::Button, .name = u8"重新识别", .x = 432, .y = 220, .w = 100, .h = 26, .text = u8"重新识别"},
    {.kind = Kind::CheckBox, .name = u8"卷单独成章", .x = 540, .y = 223, .w = 100, .h = 20, .text = u8"卷名单独成章"},
    {.kind = Kind::Label, .name = u8"规则说明", .x = 76, .y = 250, .w = 564, .h = 16,
     .text = u8"留空按常见标题识别（第N章、序章、番外…）；自定义如：第{n}话 *|番外*|卷=第{n}部 *", .textColour = kMuted},
    {.kind = Kind::Label, .name = u8"列_章节", .x = 17, .y = 276, .w = 300, .h = 16, .text = u8"找到的章节", .textColour = kMuted},
    {.kind = Kind::Label, .name = u8"列_字数", .x = 537, .y = 276, .w = 80, .h = 16, .text = u8"字数", .textColour = kMuted},
    {.kind = Kind::ListBox, .name = u8"章节预览", .x = 12, .y = 294, .w = 628, .h = 180, .columns = kImportColumns},
    {.kind = Kind::Label, .name = u8"状态", .x = 12, .y = 482, .w = 412, .h = 48},
    {.kind = Kind::Button, .name = u8"导入", .x = 432, .y = 482, .w = 100, .h = 26, .text = u8"导入", .defaultButton = true},
    {.kind = Kind::Button, .name = u8"取消", .x = 540, .y = 482, .w = 100, .h = 26, .text = u8"取消"},
};

// 664 by 556; 状态 ends at y 482 + 48 = 530, and 导入 and 取消 end at x 640, as do the boxes above.
const rt::WindowDef k导入TXT{
    .name = u8"导入TXT",
    .title = u8"导入TXT",
    .w = 664,
    .h = 556,
    .icon = res::kAppIcon,
    .captionBar = true,
    .minimizeBox = false,
    .controls = kImportControls,
    .escapeCloses = true,
};

}  // namespace forms
