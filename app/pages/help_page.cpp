/*
 * Runs the help page: a connectivity check that chooses between the online and the local update
 * page, the release history, and a layout pass that sets the about text's lead-in just above the
 * forum link. It also computes checksums for the running program and the installed data files.
 * startChecksums runs only once, records each file's folder facts, and queues its path; the 时钟_校验码
 * ticks then hash the queue front to back within a time budget. Each finished file updates 编辑框2 or
 * 编辑框3 through showChecksums.
 */
#include "app/pages/help_page.hpp"

#include <windows.h>

#include <algorithm>

#include "app/context/web_settings.hpp"
#include "app/forms/forms.hpp"
#include "runtime/text.hpp"
#include "runtime/web_page.hpp"
#include "runtime/win/system.hpp"
#include "runtime/win/webview.hpp"

namespace app {

namespace fs = std::filesystem;

namespace {

// The portal's own title; any other title, an error page's or none, means offline.
constexpr std::u8string_view kPortalTitle = u8"百度一下，你就知道";

// The files the installer lays out beside the program, as the program's paths name them.
struct DataFile {
    std::string_view literal;  // after the program directory
    std::u8string_view shown;
    // Marks a file the chapter store may keep open; if hashing it fails while the store is open,
    // the tick shows a different note.
    bool storeFile;
};
constexpr DataFile kDataFiles[] = {{"\\小说数据\\DATA.EDB", u8"小说数据\\DATA.EDB", true},
                                   {"\\小说数据\\DATA.edt", u8"小说数据\\DATA.edt", true},
                                   {"\\index.htm", u8"index.htm", false},
                                   {"\\Inkhall.url", u8"Inkhall.url", false}};

fs::path runningExecutable() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        // A failure yields an empty path, which factsOf turns into nullopt.
        if (n == 0) return {};
        // A result equal to the buffer size means the path was cut short, so the buffer doubles
        // and the call repeats.
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

// Size and local modification time from the folder entry, which a file held open by the store still shows.
std::optional<core::FileFacts> factsOf(const fs::path& path, std::string name) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    core::FileFacts f;
    f.name = std::move(name);
    // The size is joined from the entry's two 32-bit halves. If either time conversion fails,
    // modified keeps its default.
    f.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    SYSTEMTIME utc{}, local{};
    if (FileTimeToSystemTime(&data.ftLastWriteTime, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        f.modified = {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
    }
    return f;
}

std::string gbk(std::u8string_view utf8) { return rt::gbk(utf8); }

}  // namespace

HelpPage::HelpPage(rt::Window& window, Context& app) : window_(window), app_(app) {
    window_.on(u8"时钟_联网检查", rt::Event::Tick, [this] { 时钟_联网检查_tick(); });
    window_.on(u8"时钟_校验码", rt::Event::Tick, [this] { 时钟_校验码_tick(); });
    window_.on(u8"按钮_视频教程", rt::Event::Clicked, [this] { 按钮_视频教程_clicked(); });
    window_.on(u8"透明标签7", rt::Event::Clicked, [this] { 透明标签7_clicked(); });
    window_.on(u8"选择夹1", rt::Event::SelectionChanged, [this] { 选择夹1_selectionChanged(); });
}

void HelpPage::created() {
    rt::WebView(window_.control(u8"测试").hwnd()).navigate(app_.web().address(core::Site::Portal));
    window_.control(u8"透明标签7").setText(core::forumLinkText(app_.web().address(core::Site::Forum)));
    fillReleaseHistory();
    fitAboutText();
}

void HelpPage::step() {
    startChecksums();
    // Restarted, not added: SetTimer on a running timer begins its period again.
    window_.control(u8"时钟_联网检查").setTimerPeriod(kOnlineCheckWait);
}

void HelpPage::时钟_联网检查_tick() {
    // title() is compared in GBK, so the portal title is converted before the comparison.
    const bool online = rt::WebView(window_.control(u8"测试").hwnd()).title() == gbk(kPortalTitle);
    rt::WebView update(window_.control(u8"超文本浏览框3").hwnd());
    if (online) update.navigate(core::onlineUpdateAddress(app_.web()));
    else update.navigate(app_.path("\\index.htm").wstring());
}

void HelpPage::按钮_视频教程_clicked() { openInBrowser(core::tutorialAddress(app_.web())); }

void HelpPage::透明标签7_clicked() { openInBrowser(app_.web().address(core::Site::Forum)); }

// The page also shows through its tab, without 按钮_帮助; the sums are due then too.
void HelpPage::选择夹1_selectionChanged() {
    if (window_.control(u8"选择夹1").currentPage() == 4) startChecksums();
}

void HelpPage::openInBrowser(const std::string& gbkAddress) {
    // A bare host is a web address to the browser, as to our web view; the shell would look for a file.
    const rt::WebAddress address = rt::classifyAddress(rt::toWide(gbkAddress));
    if (address.kind == rt::AddressKind::Blank) return;
    // No default browser: nothing happens, and there is nothing more to say.
    (void)rt::shellOpenAddress(address.text);
}

void HelpPage::fillReleaseHistory() {
    const fs::path exe = runningExecutable();
    auto program = factsOf(exe, rt::fromWide(exe.filename().wstring()));
    if (program) {
        program->version = gbk(forms::kVersion);
        window_.control(u8"编辑框6").setText(core::programHistoryText(*program));
    } else {
        window_.control(u8"编辑框6").setText(gbk(u8"找不到正在运行的程序文件。"));
    }
    window_.control(u8"编辑框1").setText(core::installerHistoryText(gbk(forms::kVersion)));
}

// The lead-in stands on the line just above the forum link, whatever the font's line height.
void HelpPage::fitAboutText() {
    rt::Control& box = window_.control(u8"编辑框8");
    rt::Control& link = window_.control(u8"透明标签7");
    const std::string head = gbk(forms::kAboutText) + "\r\n", leadIn = gbk(forms::kForumLeadIn);
    box.setText(head + leadIn);
    HWND edit = box.hwnd();
    if (!edit || !link.hwnd()) return;
    // topOf gives the client-area y of the character that follows text. It casts through short so
    // that a line scrolled above the top stays negative; -1 means no position.
    auto topOf = [&](const std::string& text) {
        const auto index = static_cast<WPARAM>(rt::toWide(text).size());
        const LRESULT pos = SendMessageW(edit, EM_POSFROMCHAR, index, 0);
        return pos == -1 ? -1 : static_cast<int>(static_cast<short>(HIWORD(pos)));
    };
    // secondTop is the top of the character after the first line break in head, so secondTop minus
    // firstTop is one line's height.
    const int leadTop = topOf(head), firstTop = topOf(""), secondTop = topOf(head.substr(0, head.find("\r\n") + 2));
    const int lineHeight = secondTop - firstTop;
    RECT linkRect{};
    GetWindowRect(link.hwnd(), &linkRect);
    POINT linkTop{linkRect.left, linkRect.top};
    ScreenToClient(edit, &linkTop);
    if (leadTop < 0 || lineHeight <= 0) return;
    const int emptyLines = std::clamp((static_cast<int>(linkTop.y) - lineHeight - leadTop) / lineHeight, 0, 60);
    std::string text = head;
    for (int i = 0; i < emptyLines; ++i) text += "\r\n";
    box.setText(text + leadIn);
}

void HelpPage::startChecksums() {
    // The guard lets both step() and the tab change call this. It also keeps program_ to one
    // entry, which Pending index 0 relies on.
    if (checksumsStarted_) return;
    checksumsStarted_ = true;
    const std::string working = gbk(u8"正在计算校验码……");
    const fs::path exe = runningExecutable();
    if (auto f = factsOf(exe, rt::fromWide(exe.filename().wstring()))) {
        f->version = gbk(forms::kVersion);
        f->note = working;
        program_.push_back(std::move(*f));
        pending_.push_back({exe, true, 0, false});
    }
    for (const DataFile& d : kDataFiles) {
        const fs::path path = app_.path(d.literal);
        auto f = factsOf(path, gbk(d.shown));
        if (!f) continue;
        f->note = working;
        data_.push_back(std::move(*f));
        // The index is the position just pushed, so each result lands in its own row.
        pending_.push_back({path, false, data_.size() - 1, d.storeFile});
    }
    showChecksums();
    // A 1 ms period starts hashing almost at once; the tick itself enforces the time budget.
    if (!pending_.empty()) window_.control(u8"时钟_校验码").setTimerPeriod(1);
}

void HelpPage::时钟_校验码_tick() {
    const auto until = std::chrono::steady_clock::now() + kChecksumBudget;
    while (!pending_.empty()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) break;
        // p refers into pending_ and is used only before the erase below.
        const Pending& p = pending_.front();
        if (!hasher_) hasher_.emplace(p.path);
        // A file still Working keeps hasher_, and the next tick resumes it at its saved offset.
        if (hasher_->run(until - now) == core::FileHasher::Status::Working) break;
        core::FileFacts& f = (p.program ? program_ : data_)[p.index];
        if (hasher_->status() == core::FileHasher::Status::Done) {
            f.sums = hasher_->sums();
            // The row takes the size actually hashed, which can differ from the folder entry if
            // the file changed meanwhile.
            f.size = f.sums->size;
        } else if (p.storeFile && app_.store().openFailure() == core::OpenFailure::None) {
            f.note = gbk(u8"章节库正在使用这个文件，写作时它随时在变，这里不计算校验码。");
        } else {
            f.note = gbk(u8"这个文件现在读不出来，没有计算校验码。");
        }
        hasher_.reset();
        pending_.erase(pending_.begin());
        showChecksums();
    }
    // The period is set to 0 once the queue is empty.
    if (pending_.empty()) window_.control(u8"时钟_校验码").setTimerPeriod(0);
}

void HelpPage::showChecksums() {
    window_.control(u8"编辑框2").setText(core::checksumText(program_, gbk(u8"找不到正在运行的程序文件。")));
    window_.control(u8"编辑框3").setText(core::checksumText(data_, gbk(u8"程序文件夹里没有安装时写入的数据文件。")));
}

}  // namespace app
