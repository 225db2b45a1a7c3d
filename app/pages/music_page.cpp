/*
 * Drives the music page. The constructor binds each control's event to a handler. A song picked
 * with 按钮_打开 is played, added to 列表框1 and appended to 歌曲目录.gq. When the player reports the end of
 * a song, the list's selection moves on and the next item plays. The list box is refilled from the
 * file, as stored text, whenever 按钮1 is clicked. 历史管理 rewrites the file through writeSongList
 * while the main window is disabled.
 */
#include "app/pages/music_page.hpp"

#include "app/context/web_settings.hpp"
#include "app/pages/history_window.hpp"
#include "app/pages/song_list.hpp"
#include "app/pages/song_paths.hpp"
#include "runtime/charsets.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "runtime/win/dialogs.hpp"
#include "runtime/win/media_player.hpp"
#include "runtime/win/webview.hpp"

namespace app {

namespace {

constexpr int kEnter = 13;
constexpr std::u8string_view kSongFilter = u8"音乐文件（*.mp3）|*.mp3";

}  // namespace

MusicPage::MusicPage(rt::Window& window, Context& app) : window_(window), app_(app) {
    window_.on(u8"按钮_打开", rt::Event::Clicked, [this] { 按钮_打开_clicked(); });
    window_.on(u8"列表框1", rt::Event::SelectionChanged, [this] { 列表框1_selectionChanged(); });
    window_.on(u8"列表框1", rt::Event::DoubleClicked, [this] { 列表框1_doubleClicked(); });
    window_.onKey(u8"列表框1", rt::Event::KeyDown, [this](rt::KeyInfo k) { 列表框1_keyDown(k); });
    window_.on(u8"音乐播放器", rt::Event::Changed, [this] { 音乐播放器_statusChange(); });
    window_.on(u8"历史记录管理器", rt::Event::Clicked, [this] { 历史记录管理器_clicked(); });
    // Rereads the file, so the list shows what the file holds at that moment.
    window_.on(u8"按钮1", rt::Event::Clicked, [this] { ReloadSongList(); });
}

void MusicPage::created() {
    rt::WebView(window_.control(u8"超文本浏览框2").hwnd()).navigate(core::onlineMusicAddress(app_.web()));
}

void MusicPage::ReloadSongList() {
    // The unqualified call resolves to app::songListItems, which converts a UTF-8 list line by
    // line, so the items arrive as stored text, newest first.
    window_.control(u8"列表框1").setItems(songListItems(rt::readFile(app_.path("\\歌曲目录.gq"))));
}

void MusicPage::按钮_打开_clicked() {
    const std::wstring chosen = rt::openFileDialog(window_.hwnd(), rt::toWide(rt::gbk(kSongFilter)));
    if (chosen.empty()) return;
    const std::optional<std::string> path = listableSongPath(chosen);
    // No path means the name holds half a surrogate pair and has no usable short form, so nothing
    // is played, listed or written.
    if (!path) {
        app_.ui().messageBox(rt::gbk(u8"这首歌的文件名里有不完整的字符 ") +
                                 rt::characterForMessage(chosen[rt::firstLoneSurrogate(chosen)]) +
                                 rt::gbk(u8"，歌曲列表无法保存它，没有加入列表：\r\n") + rt::fromWide(chosen) +
                                 rt::gbk(u8"\r\n\r\n请给文件改一个名称后再打开。"),
                             rt::gbk(u8"警告"), rt::kMbOkExclamation);
        return;
    }
    window_.control(u8"音乐目录").setText(*path);
    play(window_.control(u8"音乐目录").text());
    window_.control(u8"列表框1").addItem(*path);
    // A list saved from an editor as UTF-8 gets the song in UTF-8 too, its whole name kept.
    const std::string before = rt::readFile(app_.path("\\歌曲目录.gq"));
    const bool storedList = core::songListCharset(before) == core::SongListCharset::Stored;
    // A stored list gets the stored-text path, in its short form if one was needed. A UTF-8 list
    // gets the chosen name itself, encoded as UTF-8.
    writeSongList(core::appendSong(before, storedList ? *path : rt::encodeUtf8(chosen)));
}

void MusicPage::列表框1_selectionChanged() { window_.control(u8"音乐目录").setText(selectedText()); }

void MusicPage::列表框1_doubleClicked() {
    const std::string text = selectedText();
    window_.control(u8"音乐目录").setText(text);
    play(text);
}

void MusicPage::列表框1_keyDown(rt::KeyInfo key) {
    // Enter with nothing selected (position -1) plays nothing.
    if (key.key != kEnter || window_.control(u8"列表框1").position() < 0) return;
    play(selectedText());
}

void MusicPage::音乐播放器_statusChange() {
    rt::MediaPlayer* player = rt::mediaPlayer(window_.control(u8"音乐播放器").hwnd());
    if (!player || player->playState() != rt::kPlayMediaEnded) return;
    rt::Control& list = window_.control(u8"列表框1");
    // With nothing selected, position -1 gives next 0, so the first song plays. With three songs
    // and the last one ending, next is 3 and the list is cleared.
    const int next = list.position() + 1;
    // Past the last song the list ends: nothing plays, nothing is selected, no song is named.
    if (next >= list.itemCount()) {
        list.setPosition(-1);
        window_.control(u8"音乐目录").setText("");
        return;
    }
    list.setPosition(next);
    const std::string text = selectedText();
    window_.control(u8"音乐目录").setText(text);
    play(text);
}

void MusicPage::历史记录管理器_clicked() {
    HistoryWindow history(app_, [this](const std::string& bytes) { writeSongList(bytes); });
    // The main window takes no input meanwhile: a song opened behind the box would be written over when
    // the box writes its text back.
    window_.setEnabled(false);
    history.runModal();
    // The main window can be gone once the modal loop returns; if it is, nothing more is done to
    // it.
    if (!window_.alive()) return;
    window_.setEnabled(true);
    if (window_.visible()) SetForegroundWindow(window_.hwnd());
}

void MusicPage::play(const std::string& gbkPath) {
    if (rt::MediaPlayer* player = rt::mediaPlayer(window_.control(u8"音乐播放器").hwnd())) player->setURL(rt::toWide(gbkPath));
}

std::string MusicPage::selectedText() {
    rt::Control& list = window_.control(u8"列表框1");
    const int at = list.position();
    return at < 0 ? std::string() : list.itemText(at);
}

void MusicPage::writeSongList(const std::string& bytes) {
    const std::filesystem::path file = app_.path("\\歌曲目录.gq");
    // A success clears the flag, so a later failure is told again.
    if (rt::writeFileReplacing(file, bytes)) {
        writeFailureShown_ = false;
        return;
    }
    if (writeFailureShown_) return;
    writeFailureShown_ = true;
    app_.ui().messageBox(rt::gbk(u8"无法保存歌曲列表：\r\n") + rt::gbk(file.u8string()) +
                             rt::gbk(u8"\r\n\r\n刚才的改动没有保存。请检查这个文件是否被设为只读，或者被其他程序占用。"),
                         rt::gbk(u8"警告"), rt::kMbOkExclamation);
}

}  // namespace app
