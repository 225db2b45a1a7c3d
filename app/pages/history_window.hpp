#pragma once
// 历史管理, the song list's editor.
#include <functional>
#include <string>

#include "app/context/context.hpp"
#include "app/pages/song_list.hpp"
#include "runtime/win/window.hpp"

namespace app {

// 历史管理: the song list file as plain text, written back whole when the window closes.
class HistoryWindow : public rt::Window {
public:
    // `save` writes the file; the window hands it the box's text on every close.
    HistoryWindow(Context& app, std::function<void(const std::string&)> save);

private:
    void created();
    bool canClose();
    void destroying();
    void writeBack();
    [[nodiscard]] bool edited();

    // The box's text as the song list can hold it: a line with half a surrogate pair in it goes in by
    // its file's short path. `unspelt` is where the first line that can go in neither way begins (in the box's
    // characters), -1 when there is none; such a line is in `bytes` as the conversion leaves it.
    struct ListText {
        std::string bytes;
        int unspelt = -1;
        int unspeltLength = 0;
    };
    [[nodiscard]] ListText listText();
    [[nodiscard]] std::wstring boxText();
    // What the box holds, as the file's bytes in the file's own form.
    [[nodiscard]] std::string fileBytes();
    LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;

    Context& app_;
    std::function<void(const std::string&)> save_;
    std::string loaded_;  // the file's bytes as read, written back as they were when the box is unchanged
    core::SongListCharset charset_ = core::SongListCharset::Stored;  // written back in the form it was read
};

}  // namespace app
