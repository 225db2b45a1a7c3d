#pragma once
// Window definitions: controls with their kinds, design positions, sizes and start texts.
#include "runtime/win/window_def.hpp"

namespace forms {

extern const rt::WindowDef k软件主界面;
extern const rt::WindowDef k启动界面;
extern const rt::WindowDef k码字窗口;
extern const rt::WindowDef k历史管理;
extern const rt::WindowDef k导出全书;
extern const rt::WindowDef k查找;
extern const rt::WindowDef k替换;
extern const rt::WindowDef k全书查找;
extern const rt::WindowDef k今日目标;
extern const rt::WindowDef k字数规则;
extern const rt::WindowDef k写作日历;
extern const rt::WindowDef k保存版本;
extern const rt::WindowDef k章节历史;
extern const rt::WindowDef k最近删除;
extern const rt::WindowDef k一键排版;
extern const rt::WindowDef k发布检查;
extern const rt::WindowDef k导入TXT;

// Product name and version shown on the main window.
inline constexpr std::u8string_view kVersionText = u8"Penloom 码字助手　　主程序版本：1.0.1.4";
inline constexpr std::u8string_view kVersion = u8"1.0.1.4";
static_assert(kVersionText.ends_with(kVersion));

// 编辑框8 on the help page: what the program is and where to talk about it. Empty lines follow it at run
// time, as many as bring kForumLeadIn down to just above the forum link beside it.
inline constexpr std::u8string_view kAboutText =
    u8"软件：Penloom 码字助手　主程序版本 1.0.1.4\r\n"
    u8"\r\n"
    u8"联系：请到 Inkhall 论坛发帖，论坛网址在本页最下方。\r\n"
    u8"\r\n"
    u8"反馈：用着不顺手的地方、想要的新功能，都欢迎发在论坛里。\r\n"
    u8"\r\n"
    u8"    Penloom 是写给连载网络小说作者的码字工具：一章一章地写，正在写的这一章每秒存进章节库十次，"
    u8"还随时自动保存成文本文件，关闭时再备份一次，写下的字不会丢。\r\n"
    u8"\r\n"
    u8"    欢迎到 Inkhall 论坛来聊写作、聊小说，也欢迎把对这个软件的意见和建议告诉我们。";
inline constexpr std::u8string_view kForumLeadIn = u8"    我们的论坛网址是：";
static_assert(kAboutText.find(kVersion) != std::u8string_view::npos);

// 地址框's text at every start, which the browser page puts back into an emptied box.
inline constexpr std::u8string_view kAddressPlaceholder = u8"输入网址或者指定关键词";

}  // namespace forms
