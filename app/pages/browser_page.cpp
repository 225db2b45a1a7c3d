/*
 * Binds the browser page's controls to handlers and sends every address to the web view 浏览器.
 * Addresses come from what 地址框 holds at the moment of the event, or from a site in the web
 * settings. The page keeps no state of its own beyond the window and the context.
 */
#include "app/pages/browser_page.hpp"

#include "app/context/web_settings.hpp"
#include "app/forms/forms.hpp"
#include "runtime/text.hpp"
#include "runtime/win/webview.hpp"

namespace app {

namespace {

// Key code compared in 地址框's key-up handler, so Enter navigates once per release rather than
// repeating while held.
constexpr int kEnter = 13;

}  // namespace

// Each search button reads typed() when clicked, so the placeholder text, if still in the box, is
// searched for as well; 素材 and 封面 ignore the box entirely.
BrowserPage::BrowserPage(rt::Window& window, Context& app) : window_(window), app_(app) {
    window_.on(u8"地址框", rt::Event::FocusGained, [this] { 地址框_focusGained(); });
    window_.on(u8"地址框", rt::Event::FocusLost, [this] { 地址框_focusLost(); });
    window_.onKey(u8"地址框", rt::Event::KeyUp, [this](rt::KeyInfo k) { 地址框_keyUp(k); });
    window_.on(u8"打开网址", rt::Event::Clicked, [this] { navigate(typed()); });
    window_.on(u8"百度搜索", rt::Event::Clicked, [this] { navigate(core::baiduSearchAddress(app_.web(), typed())); });
    window_.on(u8"谷歌搜索", rt::Event::Clicked, [this] { navigate(core::googleSearchAddress(app_.web(), typed())); });
    window_.on(u8"百度百科", rt::Event::Clicked, [this] { navigate(core::baikeSearchAddress(app_.web(), typed())); });
    window_.on(u8"素材", rt::Event::Clicked, [this] { navigate(app_.web().address(core::Site::MaterialSite)); });
    window_.on(u8"封面", rt::Event::Clicked, [this] { navigate(app_.web().address(core::Site::CoverSite)); });
}

void BrowserPage::created() { navigate(core::forumBoardAddress(app_.web())); }

// The placeholder is ordinary text in the box: typed by hand it counts as the placeholder too.
void BrowserPage::地址框_focusGained() {
    if (typed() == rt::gbk(forms::kAddressPlaceholder)) window_.control(u8"地址框").setText("");
}

void BrowserPage::地址框_focusLost() {
    if (typed().empty()) window_.control(u8"地址框").setText(rt::gbk(forms::kAddressPlaceholder));
}

void BrowserPage::地址框_keyUp(rt::KeyInfo key) {
    if (key.key == kEnter) navigate(typed());
}

std::string BrowserPage::typed() { return window_.control(u8"地址框").text(); }

// A new WebView wraps 浏览器's window handle on each call; the page holds none between navigations.
void BrowserPage::navigate(const std::string& gbkAddress) { rt::WebView(window_.control(u8"浏览器").hwnd()).navigate(gbkAddress); }

}  // namespace app
