/*
 * Keeps the writing window's statistics: opened() reads the history file and the rule file, counts
 * the whole book into a BookTally and builds the WritingTally, and until then tally_ is empty, so
 * most calls return at once. Each clock second, tick() gives the tally the editor's count,
 * refreshes the labels and the calendar, and saves the history when it has changed and 5 seconds
 * have passed. A save merges this window's changes with the file as it is now. On a chapter switch
 * the window calls leaving() then shown(), so typing stays with the old chapter and the loaded
 * text is not counted. A damaged file is renamed aside. When that fails, or the file cannot be
 * read, saving_ is cleared and the figures only show in the window.
 */
#include "app/writing/writing_stats_panel.hpp"

#include <system_error>

#include "app/context/context.hpp"
#include "app/store/chapter_store.hpp"
#include "app/writing/stats_settings.hpp"
#include "app/writing/writing_logic.hpp"
#include "app/forms/forms.hpp"
#include "runtime/charsets.hpp"
#include "runtime/datetime.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"

namespace app {

namespace {

// Minimum gap in local seconds between save attempts from tick; save() stamps lastSaveAttempt_
// before any early return, so a file that keeps failing is retried at most this often.
constexpr long long kSaveEverySeconds = 5;

// The labels are refreshed every second; text is only set when it differs.
void setIfChanged(rt::Control& c, const std::string& text) {
    if (c.text() != text) c.setText(text);
}

// 今日目标: one number box; Enter confirms, Esc cancels.
class TargetDialog : public rt::Window {
public:
    // A target of 0 or below shows as "0", which parseTarget reads back as the target turned off.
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
    // A nullopt from parseTarget keeps the dialog open with the text selected again; after the
    // message box the dialog may already be destroyed, so its controls are only touched while
    // alive().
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
        // Set only for a valid entry; Cancel leaves chosen empty, which askTarget takes as no
        // change.
        chosen = *target;
        requestDestroy();
    }
    Context& app_;
    long long current_;
};

// 字数规则: a radio button per rule, each named as the column names it; Enter confirms, Esc cancels.
class RuleDialog : public rt::Window {
public:
    // Button i stands for kCountRules[i]; the static_assert below keeps the two arrays the same
    // length.
    explicit RuleDialog(core::CountRule current) : rt::Window(forms::k字数规则), current_(current) {
        onCreated([this] {
            for (std::size_t i = 0; i < core::kCountRules.size(); ++i) {
                auto& button = control(kButtons[i]);
                button.setText(rt::utf16ToStored(core::ruleName(core::kCountRules[i])));
                button.setChecked(core::kCountRules[i] == current_);
                if (core::kCountRules[i] == current_) button.focus();
            }
        });
        on(u8"确定", rt::Event::Clicked, [this] {
            // With no button checked, chosen stays empty and askRule changes nothing.
            for (std::size_t i = 0; i < core::kCountRules.size(); ++i) {
                if (control(kButtons[i]).checked()) chosen = core::kCountRules[i];
            }
            requestDestroy();
        });
        on(u8"取消", rt::Event::Clicked, [this] { requestDestroy(); });
    }
    std::optional<core::CountRule> chosen;

private:
    static constexpr std::u8string_view kButtons[] = {u8"规则_字符", u8"规则_汉字", u8"规则_单词"};
    static_assert(std::size(kButtons) == core::kCountRules.size());
    core::CountRule current_;
};

}  // namespace

// Each action is bound twice, to its button and to its menu item.
WritingStatsPanel::WritingStatsPanel(StatsHost& host, Context& app) : host_(host), window_(host.window()), app_(app) {
    window_.on(u8"设定目标", rt::Event::Clicked, [this] { askTarget(); });
    window_.on(u8"设置今日目标", rt::Event::Clicked, [this] { askTarget(); });
    window_.on(u8"字数规则", rt::Event::Clicked, [this] { askRule(); });
    window_.on(u8"设置字数规则", rt::Event::Clicked, [this] { askRule(); });
    window_.on(u8"写作日历", rt::Event::Clicked, [this] { openCalendar(); });
    window_.on(u8"打开写作日历", rt::Event::Clicked, [this] { openCalendar(); });
}

std::filesystem::path WritingStatsPanel::file() const { return app_.path("\\小说数据\\写作统计.txt"); }

std::filesystem::path WritingStatsPanel::ruleFile() const { return app_.path("\\统计设置.ini"); }

// Reuses count_ while the editor's change number and the text's size both match those it was
// counted at; either differing means a full countStored over the text.
std::size_t WritingStatsPanel::editorCount() {
    const std::string& text = host_.editorText();
    if (host_.editorChanges() != countedChanges_ || text.size() != countedSize_) {
        count_ = core::countStored(rule_, text);
        countedChanges_ = host_.editorChanges();
        countedSize_ = text.size();
    }
    return count_;
}

// Walks every record from the first, skipping deleted ones, so `chapters` runs in step with list
// positions. With skipShown the chapter at shownPlace is counted as a chapter but not for its
// characters: with shownPlace 2 and five live chapters, chapters 0, 1, 3 and 4 are summed and
// `chapters` ends at 5. The store's cursor is left past the end.
std::size_t WritingStatsPanel::countBook(bool skipShown, int& chapters) {
    std::size_t stored = 0;
    chapters = 0;
    const int shown = skipShown ? host_.shownPlace() : -1;
    auto& store = app_.store();
    store.GoFirst();
    while (!store.IsPastEnd()) {
        if (!store.IsDeleted()) {
            if (chapters != shown) stored += core::countStored(rule_, store.ReadField(core::contentFieldName()));
            ++chapters;
        }
        store.Skip(1);
    }
    return stored;
}

void WritingStatsPanel::opened() {
    const auto now = rt::now();
    // The first periodic save comes no sooner than 5 seconds after opening.
    lastSaveAttempt_ = core::localSeconds(now);
    const auto path = file();
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    const std::string bytes = exists ? rt::readFile(path) : std::string();
    // Held open by another program, or not ours to read: left alone, as a damaged one that cannot move.
    const bool unreadable = exists && bytes.empty() && !std::filesystem::is_directory(path, ec) &&
                            std::filesystem::file_size(path, ec) > 0 && !ec;
    // An unreadable file is never parsed, so it is neither renamed nor overwritten; a parse that
    // fails on bytes that were read is damage, and setAside handles it.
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
    // base_ holds what was read, so mergeHistory later sees only what this window added.
    base_ = *history;
    tally_.emplace(std::move(*history), now);
    // A rule file that cannot be read counts by the first rule; the author sees which in the column.
    if (auto ini = rt::readFileChecked(ruleFile())) rule_ = core::statsSettingsFromIni(*ini).rule;
    // Every chapter's characters once; loadList moves the cursor to the first chapter afterwards.
    int chapters = 0;
    // No chapter is on screen yet, so every chapter is counted from the store.
    const std::size_t stored = countBook(false, chapters);
    book_.reset(stored, chapters);
    // count_ 0 is tied to the editor's current change number and size, so editorCount keeps 0
    // until shown() or an edit.
    count_ = 0;
    countedChanges_ = host_.editorChanges();
    countedSize_ = host_.editorText().size();
    showCaptions();
}

// The last typing is recorded under the chapter being left, and book_ takes that chapter's final
// count among the others.
void WritingStatsPanel::leaving() {
    if (!tally_) return;
    const std::size_t count = editorCount();
    tally_->observe(count, rt::now());
    book_.left(count);
}

void WritingStatsPanel::shown(std::string_view storedText) {
    if (!tally_) return;
    // The stored text is counted rather than the editor, and the markers are synced so editorCount
    // does not count the same text again.
    count_ = core::countStored(rule_, storedText);
    countedChanges_ = host_.editorChanges();
    countedSize_ = host_.editorText().size();
    // The loaded chapter's characters become the baseline and are not taken as typed.
    tally_->rebase(count_);
    book_.shown(count_);
}

void WritingStatsPanel::chapterAdded(std::string_view storedText) {
    // A new, empty chapter adds 0 without counting.
    book_.added(storedText.empty() ? 0 : core::countStored(rule_, storedText));
}

void WritingStatsPanel::chaptersImported(std::span<const std::pair<std::string, std::string>> chapters) {
    // Only the book grows; the tally is not told, so today's figure stays. showCaptions needs
    // tally_.
    for (const auto& chapter : chapters) book_.added(countOf(chapter.second));
    if (tally_) showCaptions();
}

std::size_t WritingStatsPanel::countOf(std::string_view stored) const { return core::countStored(rule_, stored); }

void WritingStatsPanel::chapterRemoved() { book_.removedShown(); }

void WritingStatsPanel::tick() {
    if (!tally_) return;
    const auto now = rt::now();
    tally_->observe(editorCount(), now);
    showCaptions();
    showCalendar();
    // The note is taken out of pendingNote_ before the box shows, and this tick saves nothing; the
    // save waits for a later tick.
    if (!pendingNote_.empty()) {
        const std::string note = std::move(pendingNote_);
        pendingNote_.clear();
        (void)app_.ui().messageBox(note, rt::gbk(u8"写作统计"), rt::kMbOkExclamation);
        return;
    }
    // A save only happens when the tally changed and at least kSaveEverySeconds have passed since
    // the last attempt.
    if (tally_->dirty() && core::localSeconds(now) - lastSaveAttempt_ >= kSaveEverySeconds) save();
}

void WritingStatsPanel::closing() {
    if (!tally_) return;
    tally_->observe(editorCount(), rt::now());
    // Told no more now: a box while the window goes would outlive it.
    failureShown_ = true;
    if (tally_->dirty()) save();
}

bool WritingStatsPanel::setAside(const rt::LocalDateTime& now) {
    // Kept beside it under another name: whatever it holds is the author's, never overwritten.
    const auto path = file();
    std::error_code ec;
    std::filesystem::path aside;
    // Up to ten names. From the second on, "-n" goes before the last four bytes (".txt"), so a
    // clash gives …-090503-1.txt. If all ten exist, the loop ends on the last one.
    for (int n = 0; n < 10; ++n) {
        std::string name = core::setAsideName(now);
        if (n > 0) name.insert(name.size() - 4, "-" + std::to_string(n));
        aside = path.parent_path() / rt::toWide(name);
        if (!std::filesystem::exists(aside, ec)) break;
    }
    std::filesystem::rename(path, aside, ec);
    // The damaged file stays where it is, and saving_ stops every later write for this session.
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
    // With saving_ cleared nothing is written, but the attempt time was already stamped, so ticks
    // keep their pace.
    if (!saving_) return;
    const auto path = file();
    core::WritingHistory merged = tally_->history();
    std::error_code ec;
    // With no file there, merged stays this window's history and is written whole.
    if (std::filesystem::is_regular_file(path, ec)) {
        // Another window (a second start) may have written it since: its figures stay.
        const std::string bytes = rt::readFile(path);
        // Bytes are empty although the file has a size: the file is held elsewhere, and the write
        // waits for the next attempt.
        if (bytes.empty() && std::filesystem::file_size(path, ec) > 0 && !ec) return;  // held elsewhere: next time
        if (const auto onDisk = core::parseHistory(bytes)) {
            merged = core::mergeHistory(base_, tally_->history(), *onDisk);
        } else {
            if (!setAside(now)) return;
            // The file base_ described has been moved aside, so nothing from it is merged; our
            // history is written as it stands.
            base_ = {};
        }
    }
    // On success base_ and the tally both take the merged figures, so days written by another
    // window show here as well.
    if (rt::writeFileReplacing(path, core::historyText(merged))) {
        base_ = merged;
        tally_->saved(std::move(merged));
        failureShown_ = false;
        return;
    }
    // The box shows once; a later success clears failureShown_, so the next failure is told again.
    if (failureShown_) return;
    failureShown_ = true;
    (void)app_.ui().messageBox(rt::gbk(u8"无法保存写作统计：\r\n") + rt::fromWide(file().wstring()) +
                                   rt::gbk(u8"\r\n\r\n请检查磁盘空间和文件夹权限。统计仍在继续，稍后会再次尝试保存。"),
                               rt::gbk(u8"警告"), rt::kMbOkExclamation);
}

void WritingStatsPanel::showCaptions() {
    const auto now = rt::now();
    const long long today = tally_->today();
    const long long target = tally_->target();
    setIfChanged(window_.control(u8"今日字数"), core::todayCaption(today));
    setIfChanged(window_.control(u8"本次速度"), core::speedCaption(tally_->speedPerHour(now)));
    // total adds count_ for the chapter on screen to the stored count of every other chapter.
    setIfChanged(window_.control(u8"全书字数"), core::bookCaption(book_.total(count_), book_.chapters()));
    setIfChanged(window_.control(u8"字数规则"), rt::gbk(u8"字数规则：") + rt::utf16ToStored(core::ruleName(rule_)));
    setIfChanged(window_.control(u8"今日目标"), core::targetCaption(today, target));
    auto& bar = window_.control(u8"目标进度");
    const int percent = core::targetPercent(today, target);
    if (bar.position() != percent) bar.setPosition(percent);
    // The bar only shows when a target is set and layout found that its row fits.
    const bool show = target > 0 && barFits_;
    if (bar.visible() != show) bar.setVisible(show);
}

void WritingStatsPanel::layout(int W, int H, int editorLeft) {
    for (auto name : {u8"今日字数", u8"本次速度", u8"全书字数", u8"字数规则", u8"今日目标", u8"目标进度", u8"设定目标", u8"写作日历"}) {
        auto& c = window_.control(name);
        const auto b = c.bounds();
        // Each control's x comes from statsRow with its design x; its y and size stay.
        const auto row = core::statsRow(W, H, editorLeft, c.def().x, b.y, b.w, b.h);
        c.setBounds({row.x, b.y, b.w, b.h});
        if (c.def().kind == rt::Kind::ProgressBar) {
            barFits_ = row.fits;
            // The bar's fit is kept in barFits_, because showCaptions also decides its visibility
            // when the target changes.
            c.setVisible(row.fits && tally_ && tally_->target() > 0);
        } else if (c.visible() != row.fits) {
            c.setVisible(row.fits);
        }
    }
}

void WritingStatsPanel::askTarget() {
    // asking_ stops the button and the menu item from opening a second dialog while one runs
    // modal.
    if (asking_ || !tally_) return;
    asking_ = true;
    TargetDialog dialog(app_, tally_->target());
    dialog.runModal();
    asking_ = false;
    // The writing window may have closed during the modal dialog.
    if (!dialog.chosen || !window_.alive()) return;
    tally_->setTarget(*dialog.chosen);
    showCaptions();
    showCalendar();
    // A new target is saved at once rather than at the next 5-second save.
    if (tally_->dirty()) save();
}

void WritingStatsPanel::askRule() {
    if (asking_ || !tally_) return;
    asking_ = true;
    RuleDialog dialog(rule_);
    dialog.runModal(window_.hwnd());
    asking_ = false;
    if (!dialog.chosen || !window_.alive()) return;
    setRule(*dialog.chosen);
}

void WritingStatsPanel::setRule(core::CountRule rule) {
    if (!tally_ || rule == rule_) return;
    // What was typed since the last second counts by the old rule; from here the new one, from where it stands.
    tally_->observe(editorCount(), rt::now());
    rule_ = rule;
    count_ = core::countStored(rule_, host_.editorText());
    countedChanges_ = host_.editorChanges();
    countedSize_ = host_.editorText().size();
    tally_->rebase(count_);
    int chapters = 0;
    // The shown chapter is skipped, because book_ adds the editor's count through total().
    const std::size_t others = countBook(true, chapters);
    // Every save writes the record under the cursor: it goes back to the chapter on screen at once.
    if (const int shown = host_.shownPlace(); shown >= 0) (void)core::seekLiveRecordOrEnd(app_.store(), shown + 1, app_.ui());
    book_.recount(others, chapters);
    showCaptions();
    saveRule();
}

void WritingStatsPanel::saveRule() {
    // Not kept is no loss of text: the rule holds for this session, and the author hears of it once.
    if (rt::writeFileReplacing(ruleFile(), core::statsSettingsIni({rule_})) || ruleFailureShown_) return;
    ruleFailureShown_ = true;
    (void)app_.ui().messageBox(rt::gbk(u8"无法保存字数规则：\r\n") + rt::fromWide(ruleFile().wstring()) +
                                   rt::gbk(u8"\r\n\r\n这次照样按所选的规则计算，下次启动时会回到原来的规则。"),
                               rt::gbk(u8"警告"), rt::kMbOkExclamation);
}

void WritingStatsPanel::openCalendar() {
    if (!tally_) return;
    // calendar() returns null once the window is gone; one waiting to be destroyed is replaced,
    // not brought forward.
    if (auto* open = calendar(); open && !open->destroyPending()) {
        open->bringToFront();
        return;
    }
    // The old object moves into retiredCalendar_, which releases the one kept there before.
    retiredCalendar_ = std::move(calendar_);
    calendar_ = std::make_unique<CalendarWindow>();
    calendar_->show(tally_->history(), core::dayKey(rt::now()));
    calendar_->create(window_.hwnd());
}

void WritingStatsPanel::showCalendar() {
    // The figures as they stand, today's not yet written to the file among them.
    if (auto* open = calendar()) open->show(tally_->history(), core::dayKey(rt::now()));
}

}  // namespace app
