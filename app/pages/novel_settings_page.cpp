/*
 * Exports the novel-settings form. The nine boxes are read in kNovelSettingsBoxes order, joined
 * with their labels by novelSettingsText, and written whole over 小说大纲\小说设定.txt. Success is
 * confirmed; a failure is explained.
 */
#include "app/pages/novel_settings_page.hpp"

#include <system_error>

#include "app/pages/novel_settings_text.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"

namespace app {

NovelSettingsPage::NovelSettingsPage(rt::Window& window, Context& app) : window_(window), app_(app) {
    window_.on(u8"按钮_导出", rt::Event::Clicked, [this] { 按钮_导出_clicked(); });
}

void NovelSettingsPage::按钮_导出_clicked() {
    std::array<std::string, 9> boxes;
    // Box i comes from the control named by kNovelSettingsBoxes[i], so that array's order decides
    // the order of the file.
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i] = window_.control(core::kNovelSettingsBoxes[i]).text();
    const std::filesystem::path file = app_.path("\\小说大纲\\小说设定.txt");
    if (!rt::writeFileReplacing(file, core::novelSettingsText(boxes))) {
        exportFailed(file);
        return;
    }
    // No caption: the message-box service's default one.
    (void)app_.ui().messageBox(rt::gbk(u8"小说设定.txt已生成在“小说大纲”目录下！"), "", rt::kMbOk);
}

// Told only when it happened; the form keeps what was typed, so exporting again loses nothing.
void NovelSettingsPage::exportFailed(const std::filesystem::path& file) {
    std::error_code ec;
    // With the error code the check throws nothing; an error reads as false, which gives the
    // missing-folder message.
    const bool folderThere = std::filesystem::is_directory(file.parent_path(), ec);
    std::string text = rt::gbk(folderThere ? u8"小说设定没有导出：无法写入小说设定.txt。\r\n"
                                             u8"这个文件可能正被别的程序打开、被设为只读，或者磁盘已满。"
                                             u8"请检查后再导出一次。"
                                           : u8"小说设定没有导出：“小说大纲”文件夹不见了。\r\n"
                                             u8"请在程序目录下新建“小说大纲”文件夹（重新启动本程序也会建好它），"
                                             u8"然后再导出一次。");
    // The full path is added so the file can be found and checked.
    text += rt::gbk(u8"\r\n\r\n要写入的文件：") + rt::fromWide(file.wstring());
    text += rt::gbk(u8"\r\n\r\n填写的内容仍然保留在页面上。");
    (void)app_.ui().messageBox(text, rt::gbk(u8"警告"), rt::kMbOkExclamation);
}

}  // namespace app
