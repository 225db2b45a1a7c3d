#include "app/pages/history_window.hpp"

#include "app/forms/forms.hpp"
#include "app/pages/song_paths.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"

namespace app {

HistoryWindow::HistoryWindow(Context& app, std::function<void(const std::string&)> save)
    : rt::Window(forms::k历史管理), app_(app), save_(std::move(save)) {
    onCreated([this] { created(); });
    onCanClose([this] { return canClose(); });
    onDestroying([this] { destroying(); });
}

void HistoryWindow::created() {
    loaded_ = rt::readFile(app_.path("\\歌曲目录.gq"));
    charset_ = core::songListCharset(loaded_);
    if (charset_ == core::SongListCharset::Stored) {
        control(u8"编辑框1").setText(loaded_);
    } else {
        const std::wstring text = rt::decodeUtf8(core::withoutByteOrderMark(loaded_));
        SetWindowTextW(control(u8"编辑框1").hwnd(), text.c_str());
    }
}

bool HistoryWindow::canClose() {
    // UTF-8 holds every character.
    if (!edited() || charset_ != core::SongListCharset::Stored) return true;
    const ListText text = listText();
    if (text.unspelt < 0) return true;
    // Written now, the line would name no file: the author fixes it first.
    HWND box = control(u8"编辑框1").hwnd();
    SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(text.unspelt), static_cast<LPARAM>(text.unspelt + text.unspeltLength));
    SendMessageW(box, EM_SCROLLCARET, 0, 0);
    app_.ui().messageBox(rt::gbk(u8"选中的这一行里有不完整的字符（半个代理对，常见于截断的表情符号），"
                                 u8"歌曲列表无法保存它，也找不到这个文件的短文件名。\r\n\r\n请修改或删除这一行，再关闭历史管理。"),
                         rt::gbk(u8"警告"), rt::kMbOkExclamation);
    control(u8"编辑框1").focus();
    return false;
}

void HistoryWindow::destroying() { writeBack(); }

bool HistoryWindow::edited() { return SendMessageW(control(u8"编辑框1").hwnd(), EM_GETMODIFY, 0, 0) != 0; }

std::wstring HistoryWindow::boxText() {
    HWND box = control(u8"编辑框1").hwnd();
    const int n = GetWindowTextLengthW(box);
    std::wstring all(static_cast<std::size_t>(n) + 1, L'\0');
    all.resize(static_cast<std::size_t>(GetWindowTextW(box, all.data(), n + 1)));
    return all;
}

std::string HistoryWindow::fileBytes() {
    if (charset_ == core::SongListCharset::Stored) return listText().bytes;
    const std::wstring all = boxText();
    // Emptied, the list is a file of no bytes, whatever form it had.
    if (all.empty()) return {};
    return (charset_ == core::SongListCharset::Utf8WithBom ? "\xEF\xBB\xBF" : "") + rt::encodeUtf8(all);
}

HistoryWindow::ListText HistoryWindow::listText() {
    const std::wstring all = boxText();
    ListText out;
    std::size_t at = 0;
    while (at <= all.size()) {
        std::size_t end = all.find(L"\r\n", at);
        if (end == std::wstring::npos) end = all.size();
        const std::wstring line = all.substr(at, end - at);
        if (const std::optional<std::string> spelt = listableSongPath(line)) {
            out.bytes += *spelt;
        } else {
            out.bytes += rt::fromWide(line);
            if (out.unspelt < 0) {
                out.unspelt = static_cast<int>(at);
                out.unspeltLength = static_cast<int>(line.size());
            }
        }
        if (end == all.size()) break;
        out.bytes += "\r\n";
        at = end + 2;
    }
    return out;
}

LRESULT HistoryWindow::handleMessage(UINT msg, WPARAM wp, LPARAM, bool& handled) {
    handled = false;
    // Windows can end without closing this window: what was typed in the box is written as a close would.
    if (msg == WM_QUERYENDSESSION || (msg == WM_ENDSESSION && wp)) {
        writeBack();
        handled = true;
        return msg == WM_QUERYENDSESSION ? TRUE : 0;
    }
    return 0;
}

void HistoryWindow::writeBack() {
    // Unchanged, the file goes back byte for byte, even where its bytes are no text the box can hold.
    save_(edited() ? fileBytes() : loaded_);
}

}  // namespace app
