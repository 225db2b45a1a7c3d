#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/app.hpp"
#include "runtime/win/window.hpp"

namespace app {

// A song's path as the song list keeps it (stored text, every character kept); the short form where
// the name holds half a surrogate pair, which is no character; nothing when neither will do.
[[nodiscard]] std::optional<std::string> listableSongPath(const std::wstring& path);
// The song list's items, top to bottom, as the list and the player take them (stored text): a list
// saved as UTF-8 is converted line by line.
[[nodiscard]] std::vector<std::string> songListItems(std::string_view fileBytes);

// Page 2 of 软件主界面: the local MP3 player with the song list 歌曲目录.gq, and the online music page.
// The selection of 列表框1 is the only playback position: a song that ends moves it on by one.
class MusicPage {
public:
    MusicPage(rt::Window& window, Penloom& app);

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
    Penloom& app_;
    bool writeFailureShown_ = false;
};

}  // namespace app
