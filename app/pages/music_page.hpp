#pragma once
// 软件主界面's music page: the MP3 player and its song list.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/context/context.hpp"
#include "runtime/win/window.hpp"

namespace app {

// Page 2 of 软件主界面: the local MP3 player with the song list 歌曲目录.gq, and the online music page.
// The selection of 列表框1 is the only playback position: a song that ends moves it on by one.
class MusicPage {
public:
    MusicPage(rt::Window& window, Context& app);

    // Once the controls exist: 超文本浏览框2 opens the online music page.
    void created();
    void ReloadSongList();

private:
    void 按钮_打开_clicked();
    void 列表框1_selectionChanged();
    void 列表框1_doubleClicked();
    void 列表框1_keyDown(rt::KeyInfo key);
    void 音乐播放器_statusChange();
    void 历史记录管理器_clicked();

    void play(const std::string& gbkPath);
    [[nodiscard]] std::string selectedText();
    // Writes the song list whole; a failure is told once until a write succeeds again.
    void writeSongList(const std::string& bytes);

    rt::Window& window_;
    Context& app_;
    bool writeFailureShown_ = false;
};

}  // namespace app
