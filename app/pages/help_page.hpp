#pragma once
// 软件主界面's help page: the notes, help, history, update and about tabs, and the checksums.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/context/context.hpp"
#include "app/pages/checksums.hpp"
#include "app/pages/help_texts.hpp"
#include "runtime/win/window.hpp"

namespace app {

// Page 4 of 软件主界面: release notes, help, release history, the update page and a word about the
// program in 说明夹, beside the checksums of the files of this installation in group md5.
class HelpPage {
public:
    HelpPage(rt::Window& window, Context& app);

    // Once the controls exist: 测试 goes to the portal, the only time anything navigates it.
    void created();
    // 按钮_帮助 clicked, page 4 showing: the online check runs once the wait is over; a click during the
    // wait starts the wait again, so one check runs.
    void step();

    static constexpr int kOnlineCheckWait = 500;  // ms
    // The most the checksums take of the window's time at once: well under a frame.
    static constexpr std::chrono::milliseconds kChecksumBudget{8};

private:
    void 时钟_联网检查_tick();
    void 时钟_校验码_tick();
    void 按钮_视频教程_clicked();
    void 透明标签7_clicked();
    void 选择夹1_selectionChanged();

    void fillReleaseHistory();
    void fitAboutText();
    void startChecksums();
    void showChecksums();
    void openInBrowser(const std::string& gbkAddress);

    struct Pending {
        std::filesystem::path path;
        bool program = false;  // 编辑框2's list rather than 编辑框3's
        std::size_t index = 0;
        bool storeFile = false;
    };

    rt::Window& window_;
    Context& app_;
    bool checksumsStarted_ = false;
    std::vector<core::FileFacts> program_, data_;
    std::vector<Pending> pending_;
    std::optional<core::FileHasher> hasher_;
};

}  // namespace app
