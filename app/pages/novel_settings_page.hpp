#pragma once
// 软件主界面's novel-settings page and its export.
#include <filesystem>

#include "app/context/context.hpp"
#include "runtime/win/window.hpp"

namespace app {

// Page 1 of 软件主界面: the novel-settings form, exported to 小说大纲\小说设定.txt. What is typed lives
// only in the boxes, for as long as the program runs.
class NovelSettingsPage {
public:
    NovelSettingsPage(rt::Window& window, Context& app);

private:
    void 按钮_导出_clicked();
    void exportFailed(const std::filesystem::path& file);

    rt::Window& window_;
    Context& app_;
};

}  // namespace app
