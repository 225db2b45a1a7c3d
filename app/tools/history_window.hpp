#pragma once
#include <functional>
#include <string>

#include "app/core/app.hpp"
#include "runtime/win/window.hpp"

namespace app {

// 历史管理: the song list file as plain text, written back whole when the window closes.
class HistoryWindow : public rt::Window {
public:
    // `save` writes the file; the window hands it the box's text on every close.
    HistoryWindow(Penloom& app, std::function<void(const std::string&)> save);

private:
    void created();
    void destroying();
    void writeBack();
    LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) override;

    Penloom& app_;
    std::function<void(const std::string&)> save_;
    std::string loaded_;  // the file's bytes as read, written back as they were when the box is unchanged
};

}  // namespace app
