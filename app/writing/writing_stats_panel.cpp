#include "app/writing/writing_stats_panel.hpp"

#include <system_error>

#include "app/context/context.hpp"
#include "app/store/chapter_store.hpp"
#include "app/writing/writing_logic.hpp"
#include "app/forms/forms.hpp"
#include "runtime/datetime.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"

namespace app {

namespace {

constexpr long long kSaveEverySeconds = 5;

void setIfChanged(rt::Control& c, const std::string& text) {
    if (c.text() != text) c.setText(text);
}

// 今日目标: one number box; Enter confirms, Esc cancels.
class TargetDialog : public rt::Window {
public:
    TargetDialog(Context& app, long long current) : rt::Window(forms::k今日目标), app_(app), current_(current) {
        onCreated([this] {
            control(u8"目标字数").setText(current_ > 0 ? std::to_string(current_) : std::string("0"));
            control(u8"目标字数").focus();
            control(u8"目标字数").select(0, -1);
        });
        on(u8"确定", rt::Event::Clicked, [this] { confirm(); });
        on(u8"取消", rt::Event::Clicked, [this] { requestDestroy(); });
    }
    std::optional<long long> chosen;

private:
    void confirm() {
        const auto target = core::parseTarget(control(u8"目标字数").text());
        if (!target) {
            (void)app_.ui().messageBox(rt::gbk(u8"请填写 0 到 1000000 之间的整数；填 0 为不设目标。"), rt::gbk(u8"今日目标"),
                                       rt::kMbOkExclamation);
            if (!alive()) return;
            control(u8"目标字数").focus();
            control(u8"目标字数").select(0, -1);
            return;
        }
        chosen = *target;
        requestDestroy();
    }
    Context& app_;
    long long current_;
};

}  // namespace

WritingStatsPanel::WritingStatsPanel(rt::Window& window, Context& app) : window_(window), app_(app) {
    window_.on(u8"设定目标", rt::Event::Clicked, [this] { askTarget(); });
    window_.on(u8"设置今日目标", rt::Event::Clicked, [this] { askTarget(); });
}

std::filesystem::path WritingStatsPanel::file() const { return app_.path("\\小说数据\\写作统计.txt"); }

void WritingStatsPanel::opened() {
    const auto now = rt::now();
    lastSaveAttempt_ = core::localSeconds(now);
    const auto path = file();
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    const std::string bytes = exists ? rt::readFile(path) : std::string();
    // Held open by another program, or not ours to read: left alone, as a damaged one that cannot move.
    const bool unreadable = exists && bytes.empty() && !std::filesystem::is_directory(path, ec) &&
                            std::filesystem::file_size(path, ec) > 0 && !ec;
    auto history = unreadable ? std::nullopt : core::parseHistory(bytes);
    if (unreadable) {
        saving_ = false;
        pendingNote_ = rt::gbk(u8"无法读取写作统计文件：\r\n") + rt::fromWide(path.wstring()) +
                       rt::gbk(u8"\r\n\r\n请检查它是否被其他程序占用。本次的写作统计只在窗口中显示，不会写入该文件。");
        history.emplace();
    } else if (!history) {
        (void)setAside(now);
        history.emplace();
    }
    base_ = *history;
    tally_.emplace(std::move(*history), now);
    // Every chapter's characters once; loadList moves the cursor to the first chapter afterwards.
    std::size_t stored = 0;
    int chapters = 0;
    auto& store = app_.store();
    store.GoFirst();
    while (!store.IsPastEnd()) {
        if (!store.IsDeleted()) {
            stored += core::countCharacters(store.ReadField(core::contentFieldName()));
            ++chapters;
        }
        store.Skip(1);
    }
    book_.reset(stored, chapters);
    showCaptions(0);
}

void WritingStatsPanel::leaving(std::size_t count) {
    if (!tally_) return;
    tally_->observe(count, rt::now());
    book_.left(count);
}

void WritingStatsPanel::shown(std::size_t shownCount) {
    if (!tally_) return;
    tally_->rebase(shownCount);
    book_.shown(shownCount);
    count_ = shownCount;
}

void WritingStatsPanel::chapterAdded() { book_.added(); }

void WritingStatsPanel::chaptersImported(std::span<const std::pair<std::string, std::string>> chapters) {
    for (const auto& chapter : chapters) book_.added(countOf(chapter.second));
    if (tally_) showCaptions(count_);
}

std::size_t WritingStatsPanel::countOf(std::string_view stored) const { return core::countCharacters(stored); }

void WritingStatsPanel::chapterRemoved() { book_.removedShown(); }

void WritingStatsPanel::tick(std::size_t count) {
    if (!tally_) return;
    const auto now = rt::now();
    tally_->observe(count, now);
    showCaptions(count);
    if (!pendingNote_.empty()) {
        const std::string note = std::move(pendingNote_);
        pendingNote_.clear();
        (void)app_.ui().messageBox(note, rt::gbk(u8"写作统计"), rt::kMbOkExclamation);
        return;
    }
    if (tally_->dirty() && core::localSeconds(now) - lastSaveAttempt_ >= kSaveEverySeconds) save();
}

void WritingStatsPanel::closing(std::size_t count) {
    if (!tally_) return;
    tally_->observe(count, rt::now());
    // Told no more now: a box while the window goes would outlive it.
    failureShown_ = true;
    if (tally_->dirty()) save();
}

bool WritingStatsPanel::setAside(const rt::LocalDateTime& now) {
    // Kept beside it under another name: whatever it holds is the author's, never overwritten.
    const auto path = file();
    std::error_code ec;
    std::filesystem::path aside;
    for (int n = 0; n < 10; ++n) {
        std::string name = core::setAsideName(now);
        if (n > 0) name.insert(name.size() - 4, "-" + std::to_string(n));
        aside = path.parent_path() / rt::toWide(name);
        if (!std::filesystem::exists(aside, ec)) break;
    }
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        saving_ = false;
        pendingNote_ = rt::gbk(u8"写作统计文件已损坏，无法读取，也无法改名保留：\r\n") + rt::fromWide(path.wstring()) +
                       rt::gbk(u8"\r\n\r\n本次的写作统计只在窗口中显示，不会写入该文件。");
        return false;
    }
    pendingNote_ = rt::gbk(u8"写作统计文件已损坏，无法读取：\r\n") + rt::fromWide(path.wstring()) +
                   rt::gbk(u8"\r\n\r\n原文件已改名保留为：\r\n") + rt::fromWide(aside.filename().wstring()) +
                   rt::gbk(u8"\r\n\r\n写作统计从现在起重新记录。");
    return true;
}

void WritingStatsPanel::save() {
    const auto now = rt::now();
    lastSaveAttempt_ = core::localSeconds(now);
    if (!saving_) return;
    const auto path = file();
    core::WritingHistory merged = tally_->history();
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        // Another window (a second start) may have written it since: its figures stay.
        const std::string bytes = rt::readFile(path);
        if (bytes.empty() && std::filesystem::file_size(path, ec) > 0 && !ec) return;  // held elsewhere: next time
        if (const auto onDisk = core::parseHistory(bytes)) {
            merged = core::mergeHistory(base_, tally_->history(), *onDisk);
        } else {
            if (!setAside(now)) return;
            base_ = {};
        }
    }
    if (rt::writeFileReplacing(path, core::historyText(merged))) {
        base_ = merged;
        tally_->saved(std::move(merged));
        failureShown_ = false;
        return;
    }
    if (failureShown_) return;
    failureShown_ = true;
    (void)app_.ui().messageBox(rt::gbk(u8"无法保存写作统计：\r\n") + rt::fromWide(file().wstring()) +
                                   rt::gbk(u8"\r\n\r\n请检查磁盘空间和文件夹权限。统计仍在继续，稍后会再次尝试保存。"),
                               rt::gbk(u8"警告"), rt::kMbOkExclamation);
}

void WritingStatsPanel::showCaptions(std::size_t count) {
    count_ = count;
    const auto now = rt::now();
    const long long today = tally_->today();
    const long long target = tally_->target();
    setIfChanged(window_.control(u8"今日字数"), core::todayCaption(today));
    setIfChanged(window_.control(u8"本次速度"), core::speedCaption(tally_->speedPerHour(now)));
    setIfChanged(window_.control(u8"全书字数"), core::bookCaption(book_.total(count), book_.chapters()));
    setIfChanged(window_.control(u8"今日目标"), core::targetCaption(today, target));
    auto& bar = window_.control(u8"目标进度");
    const int percent = core::targetPercent(today, target);
    if (bar.position() != percent) bar.setPosition(percent);
    const bool show = target > 0 && barFits_;
    if (bar.visible() != show) bar.setVisible(show);
}

void WritingStatsPanel::layout(int W, int H, int editorLeft) {
    for (auto name : {u8"今日字数", u8"本次速度", u8"全书字数", u8"今日目标", u8"目标进度", u8"设定目标"}) {
        auto& c = window_.control(name);
        const auto b = c.bounds();
        const auto row = core::statsRow(W, H, editorLeft, c.def().x, b.y, b.w, b.h);
        c.setBounds({row.x, b.y, b.w, b.h});
        if (c.def().kind == rt::Kind::ProgressBar) {
            barFits_ = row.fits;
            c.setVisible(row.fits && tally_ && tally_->target() > 0);
        } else if (c.visible() != row.fits) {
            c.setVisible(row.fits);
        }
    }
}

void WritingStatsPanel::askTarget() {
    if (asking_ || !tally_) return;
    asking_ = true;
    TargetDialog dialog(app_, tally_->target());
    dialog.runModal();
    asking_ = false;
    if (!dialog.chosen || !window_.alive()) return;
    tally_->setTarget(*dialog.chosen);
    showCaptions(count_);
    if (tally_->dirty()) save();
}

}  // namespace app
