#pragma once
// 软件主界面's browser page: the address box, the search shortcuts and the web view.
#include <string>

#include "app/context/context.hpp"
#include "runtime/win/window.hpp"

namespace app {

// Page 3 of 软件主界面: a small browser for research. 地址框 is its only input; every button hands
// 浏览器 an address and nothing ever writes one back into the box.
class BrowserPage {
public:
    BrowserPage(rt::Window& window, Context& app);

    // Once the controls exist: 浏览器 opens the forum's board page.
    void created();

private:
    void 地址框_focusGained();
    void 地址框_focusLost();
    void 地址框_keyUp(rt::KeyInfo key);
    // 地址框's content as it stands: no trimming, no escaping.
    [[nodiscard]] std::string typed();
    void navigate(const std::string& gbkAddress);

    rt::Window& window_;
    Context& app_;
};

}  // namespace app
