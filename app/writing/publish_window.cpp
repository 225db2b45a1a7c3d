/*
 * Implements the 一键排版 dialog, the 发布检查 window and the writing window's hooks that open them.
 * LayoutDialog previews core::layoutText on the chapter on screen and applies it either through
 * the editor, for that chapter alone, or in timer-driven slices over the store for a span of
 * chapters. CheckWindow runs core::checkChapter in the same kind of slices, keeps the hits per
 * chapter as result rows the author opens in the editor, and checks the shown chapter again after
 * a pause in typing. Both windows share the PublishSettings owned by PublishTools and save it
 * through its callback. Both call host_.saveNow before a run so the store holds the on-screen
 * text, and after each slice they put the store's cursor back on the shown chapter.
 */
#include "app/writing/publish_window.hpp"

#include <shellapi.h>

#include <algorithm>
#include <charconv>
#include <chrono>

#include "app/forms/forms.hpp"
#include "app/writing/find_window.hpp"
#include "app/writing/history_view.hpp"
#include "app/writing/layout_text.hpp"
#include "app/writing/writing_logic.hpp"
#include "runtime/charsets.hpp"
#include "runtime/datetime.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"

namespace app {

namespace {

// A slice of a whole-book run between two looks at the message queue: the typing never waits longer.
constexpr auto kSliceBudget = std::chrono::milliseconds(25);
// Rows shown at most: past this the list says how many more there are.
constexpr std::size_t kMaxRows = 5000;
// Milliseconds after an edit before CheckWindow checks the chapter on screen again; used as the
// period of 时钟_停顿.
constexpr int kPauseMs = 600;

// Local wall-clock time as seconds, used as the time stamp of the history version taken before a
// stored chapter is laid out.
std::int64_t nowSeconds() {
    const rt::LocalDateTime t = rt::now();
    return core::localSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string number(long long n) { return rt::numberText(n); }

// Stored bytes from UTF-16 as the controls want them, and back.
std::string stored(std::u16string_view text) { return rt::utf16ToStored(text); }

// Returns -1 unless the whole text is an int. "12a" and "" give -1; a typed negative number is
// turned away by the same first < 1 or n < 0 checks as a failure.
int readNumber(const std::string& text) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && end == text.data() + text.size() ? n : -1;
}

// The chapters chosen in a window's 范围 group: the chapter on screen, the book, or 第 X 至 Y 章.
// Nothing, with the reason in `why`, when the numbers are not chapters of the book.
std::optional<ChapterSpan> chosenSpan(rt::Window& w, int shown, int count, std::string& why) {
    // The empty book is ruled out first, so 全书 never yields the span {0, -1}.
    if (count <= 0) {
        why = rt::gbk(u8"书中还没有章节");
        return std::nullopt;
    }
    // Spans are 0-based list indexes while the boxes show 1-based numbers. In a 10-chapter book, 第
    // 2 至 5 章 gives {1, 4}, and 5 to 11 is refused because 11 > count.
    if (w.control(u8"范围_全书").checked()) return ChapterSpan{0, count - 1};
    if (w.control(u8"范围_章节").checked()) {
        const int first = readNumber(w.control(u8"起始章").text()), last = readNumber(w.control(u8"结束章").text());
        if (first < 1 || last < first || last > count) {
            why = rt::gbk(u8"请填写 1 到 ") + number(count) + rt::gbk(u8" 之间的章节序号，前一个不大于后一个");
            return std::nullopt;
        }
        return ChapterSpan{first - 1, last - 1};
    }
    // 本章 is the fallback when neither of the other two radio buttons is checked; no chapter is on
    // screen when shown is -1.
    if (shown < 0) {
        why = rt::gbk(u8"没有打开的章节");
        return std::nullopt;
    }
    return ChapterSpan{shown, shown};
}

// Defaults to 本章, with the start box holding the shown chapter's number (1 when none is shown) and
// the end box the last chapter's. Callers set showing_ around this call so the boxes' Changed
// handlers do not switch to 范围_章节.
void fillSpan(rt::Window& w, int shown, int count) {
    w.control(u8"范围_本章").setChecked(true);
    w.control(u8"起始章").setText(number(std::max(shown, 0) + 1));
    w.control(u8"结束章").setText(number(std::max(count, 1)));
}

// The next live record after the cursor's.
void skipToNextLive(core::ChapterStore& store) {
    // Expects the cursor on a record; deleted records are stepped over, so the cursor ends on the
    // next list item's record or past the end. The runs use this to walk consecutive chapters
    // without seeking each one.
    store.Skip(1);
    while (!store.IsPastEnd() && store.IsDeleted()) store.Skip(1);
}

// Both of the author's lists as they are now; what reading them found is added to `note` when given.
core::WordLists readWordLists(const PublishFiles& files, std::string* note) {
    // A missing file adds no note and leaves its list empty. An unreadable file is named and
    // skipped. For bad bytes, only the first line in badLines is named.
    core::WordLists lists;
    std::string said;
    auto read = [&](const std::filesystem::path& file, std::u8string_view shown, auto take) {
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) return;
        const auto bytes = rt::readFileChecked(file);
        if (!bytes) {
            said += rt::gbk(u8"“") + rt::gbk(shown) + rt::gbk(u8"”读不出来，这次没有用它。");
            return;
        }
        const core::ListFile f = core::readListFile(*bytes);
        take(f);
        if (!f.badLines.empty()) {
            said += rt::gbk(u8"“") + rt::gbk(shown) + rt::gbk(u8"”第 ") + number(static_cast<long long>(f.badLines.front())) +
                    rt::gbk(u8" 行有无法识别的字节，已跳过。");
        }
    };
    read(files.sensitive, u8"敏感词.txt", [&](const core::ListFile& f) { lists.sensitive = core::sensitiveTerms(f); });
    read(files.typos, u8"错别字.txt", [&](const core::ListFile& f) {
        std::vector<std::size_t> lonely;
        lists.typos = core::typoPairs(f, &lonely);
        if (!lonely.empty()) {
            said += rt::gbk(u8"“错别字.txt”中有 ") + number(static_cast<long long>(lonely.size())) +
                    rt::gbk(u8" 行只有一个词，没有用上（每行写错字和正字，中间空一格）。");
        }
    });
    // This note also appears when both files are missing, pointing the author to the buttons that
    // create them.
    if (lists.sensitive.empty() && lists.typos.empty()) said += rt::gbk(u8"词表是空的：点“敏感词表…”“错别字表…”加入要查的词。");
    // The note is appended, not assigned; loadLists clears listNote_ before each read.
    if (note) *note += said;
    return lists;
}

// A snapshot of the chapter list's item texts. The runs compare the live list against it to notice
// chapters added, deleted or moved during a run.
std::vector<std::string> itemTexts(rt::Control& list) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(list.itemCount()));
    for (int i = 0; i < list.itemCount(); ++i) names.push_back(list.itemText(i));
    return names;
}

}  // namespace

// ---- 一键排版 ----

LayoutDialog::LayoutDialog(PublishHost& host, Context& app, core::PublishSettings& settings, std::function<void()> saveSettings)
    : rt::Window(forms::k一键排版), host_(host), writing_(host.window()), app_(app), settings_(settings),
      saveSettings_(std::move(saveSettings)) {
    // Every rule control's click goes to rulesChanged, which reads all the rules back from the
    // controls rather than only the one clicked.
    onCreated([this] { created(); });
    onDestroying([this] { destroying(); });
    for (auto name : {u8"缩进_不变", u8"缩进_无", u8"缩进_空格", u8"缩进_全角", u8"空行_保持", u8"空行_无", u8"空行_一行", u8"去空白",
                      u8"全角标点", u8"省略号", u8"破折号", u8"配对引号", u8"引号_弯", u8"引号_直角"}) {
        on(name, rt::Event::Clicked, [this] { rulesChanged(); });
    }
    // Typing a chapter number picks 范围_章节, except while showing_ is set and the dialog is filling
    // the boxes itself.
    on(u8"起始章", rt::Event::Changed, [this] {
        if (!showing_) control(u8"范围_章节").setChecked(true);
    });
    on(u8"结束章", rt::Event::Changed, [this] {
        if (!showing_) control(u8"范围_章节").setChecked(true);
    });
    on(u8"应用", rt::Event::Clicked, [this] {
        // During a run the same button reads 取消 and ends the run; chapters already done stay
        // changed.
        if (run_.running) return endRun(rt::gbk(u8"已取消。"));
        apply();
    });
    on(u8"关闭", rt::Event::Clicked, [this] { requestDestroy(); });
    on(u8"时钟_分段", rt::Event::Tick, [this] { runSlice(); });
}

void LayoutDialog::created() {
    // While showing_ is set, rulesChanged and the number boxes' Changed handlers ignore the
    // changes the dialog makes to its own controls.
    placeBeside(*this, writing_);
    showing_ = true;
    showRules();
    auto& list = writing_.control(u8"目录框");
    fillSpan(*this, host_.shownPlace(), list.itemCount());
    control(u8"标签_章数").setText(rt::gbk(u8"全书共 ") + number(list.itemCount()) + rt::gbk(u8" 章"));
    showing_ = false;
    preview();
}

void LayoutDialog::destroying() {
    // Closed half-way: what was done stays done and is in the store; the rest is untouched.
    if (run_.running) endRun({});
    // Focus goes back to the editor only when this dialog was the active window, so closing it
    // from elsewhere does not take focus from another window.
    if (GetActiveWindow() == hwnd()) returnToEditor(writing_);
}

void LayoutDialog::showRules() {
    const auto& r = settings_.layout;
    constexpr std::u8string_view indents[] = {u8"缩进_不变", u8"缩进_无", u8"缩进_空格", u8"缩进_全角"};
    constexpr std::u8string_view blanks[] = {u8"空行_保持", u8"空行_无", u8"空行_一行"};
    // Indexed by the enumerators' numeric values, so the order of these arrays must follow the
    // order of Indent and BlankLines.
    control(indents[static_cast<int>(r.indent)]).setChecked(true);
    control(blanks[static_cast<int>(r.blankLines)]).setChecked(true);
    control(r.quoteStyle == core::QuoteStyle::Corner ? u8"引号_直角" : u8"引号_弯").setChecked(true);
    control(u8"去空白").setChecked(r.trimBlanks);
    control(u8"全角标点").setChecked(r.fullWidthPunctuation);
    control(u8"省略号").setChecked(r.ellipsis);
    control(u8"破折号").setChecked(r.dash);
    control(u8"配对引号").setChecked(r.pairQuotes);
}

void LayoutDialog::rulesChanged() {
    // Controls being set by showRules must not be read back and saved half-filled.
    if (showing_) return;
    auto& r = settings_.layout;
    r.indent = control(u8"缩进_无").checked()     ? core::Indent::None
               : control(u8"缩进_空格").checked() ? core::Indent::FourSpaces
               : control(u8"缩进_全角").checked() ? core::Indent::TwoIdeographicSpaces
                                                  : core::Indent::Keep;
    r.blankLines = control(u8"空行_无").checked()     ? core::BlankLines::None
                   : control(u8"空行_一行").checked() ? core::BlankLines::One
                                                      : core::BlankLines::Keep;
    r.quoteStyle = control(u8"引号_直角").checked() ? core::QuoteStyle::Corner : core::QuoteStyle::Curly;
    r.trimBlanks = control(u8"去空白").checked();
    r.fullWidthPunctuation = control(u8"全角标点").checked();
    r.ellipsis = control(u8"省略号").checked();
    r.dash = control(u8"破折号").checked();
    r.pairQuotes = control(u8"配对引号").checked();
    // The settings are saved at every click. The preview is redone only when no run is using the
    // editor and store.
    if (saveSettings_) saveSettings_();
    if (!run_.running) preview();
}

// Typing or another chapter chosen in the writing window meanwhile: the preview is redone when the author
// comes back to the dialog, not at every key.
LRESULT LayoutDialog::handleMessage(UINT msg, WPARAM wp, LPARAM, bool& handled) {
    // previewOf_ holds the text last previewed, so merely activating the dialog costs nothing when
    // the chapter is unchanged. handled stays false so the window's usual handling of the message
    // goes on.
    if (msg == WM_ACTIVATE && LOWORD(wp) != WA_INACTIVE && !run_.running && previewOf_ != host_.editorText()) preview();
    handled = false;
    return 0;
}

// The chapter on screen against what the rules would make of it, before anything changes.
void LayoutDialog::preview() {
    // Remembered so handleMessage can tell whether the editor's text has changed since this
    // preview.
    const std::string& before = host_.editorText();
    previewOf_ = before;
    const std::string after = stored(core::layoutText(rt::storedToUtf16(before), settings_.layout));
    if (after == before) {
        control(u8"预览").setRuns(u"当前章节已经符合这些规则，不需要改动。", {});
        control(u8"状态").setText(rt::gbk(u8"当前章节不需要改动"));
        return;
    }
    // The number of places reported is the number of entries in changeAt.
    const core::Comparison c = core::compareTexts(before, after);
    control(u8"预览").setRuns(c.text, c.runs);
    control(u8"状态").setText(rt::gbk(u8"当前章节将改动 ") + number(static_cast<long long>(c.changeAt.size())) + rt::gbk(u8" 处"));
}

void LayoutDialog::apply() {
    auto& list = writing_.control(u8"目录框");
    std::string why;
    const auto span = chosenSpan(*this, host_.shownPlace(), list.itemCount(), why);
    if (!span) {
        control(u8"状态").setText(why);
        return;
    }
    // Only the span made of exactly the shown chapter is laid out here, through the editor so
    // Ctrl+Z can undo it. With chapter 3 shown, {3, 3} stays here, while {3, 4} or {2, 2} goes to
    // a run.
    if (span->first != span->last || span->first != host_.shownPlace()) return startRun(*span);
    const std::string before = host_.editorText();
    const std::string after = stored(core::layoutText(rt::storedToUtf16(before), settings_.layout));
    if (after == before) {
        control(u8"状态").setText(rt::gbk(u8"当前章节不需要改动"));
        return;
    }
    // The replacement can fail, and the dialog can be destroyed while it happens, so alive() is
    // checked before any control is touched.
    if (!host_.replaceShownText(after, core::VersionReason::BeforeBulk) || !alive()) return;
    preview();
    control(u8"状态").setText(rt::gbk(u8"已排版当前章节：Ctrl+Z 撤销，排版前的内容也在“章节历史”里"));
}

void LayoutDialog::startRun(ChapterSpan span) {
    // The chapter on screen goes in first: the run reads every other chapter from the store.
    host_.saveNow();
    run_ = {};
    run_.running = true;
    run_.first = run_.next = span.first;
    run_.last = span.last;
    run_.names = itemTexts(writing_.control(u8"目录框"));
    setRunning(true);
    // A 1 ms timer makes slices follow each other as fast as timer messages arrive, while each
    // slice yields after kSliceBudget so typing and painting go on.
    control(u8"时钟_分段").setTimerPeriod(1);
}

void LayoutDialog::setRunning(bool running) {
    control(u8"应用").setText(rt::gbk(running ? u8"取消" : u8"应用"));
    control(u8"进度").setVisible(running);
    control(u8"进度").setPosition(0);
    // The rules and the range are frozen during a run so every chapter of it gets the same
    // settings. 应用 stays enabled because it is now the 取消 button.
    for (auto name : {u8"分组框_缩进", u8"分组框_空行", u8"分组框_标点", u8"分组框_引号", u8"分组框_范围"}) control(name).setEnabled(!running);
}

void LayoutDialog::runSlice() {
    if (!run_.running) return;
    // The writing window is gone: the run ends with an empty note, and the summary shows what was
    // done.
    if (!writing_.alive()) return endRun({});
    auto& list = writing_.control(u8"目录框");
    auto& store = app_.store();
    const auto until = std::chrono::steady_clock::now() + kSliceBudget;
    // True while the cursor already sits on run_.next's record after skipToNextLive, which saves a
    // seek. It is reset after the shown chapter because seekLiveRecordOrEnd moved the cursor.
    bool positioned = false;
    while (run_.running && run_.next <= run_.last) {
        // A chapter added, deleted or moved meanwhile would put the rest off their records.
        if (list.itemCount() != static_cast<int>(run_.names.size()) ||
            list.itemText(run_.next) != run_.names[static_cast<std::size_t>(run_.next)]) {
            run_.stop = rt::gbk(u8"章节列表变动了，排版停在第 ") + number(run_.next + 1) + rt::gbk(u8" 章前。");
            break;
        }
        if (run_.next == host_.shownPlace()) {
            // The chapter on screen goes through the editor: the author's undo and the history see it.
            const int shown = host_.shownPlace();
            // The writing window works with the cursor on the chapter it shows, so the cursor is
            // moved back there from wherever the run left it before the editor's text is replaced.
            if (!core::seekLiveRecordOrEnd(store, shown + 1, app_.ui())) return endRun({});
            const std::string before = host_.editorText();
            const std::string after = stored(core::layoutText(rt::storedToUtf16(before), settings_.layout));
            if (after != before) {
                if (!host_.replaceShownText(after, core::VersionReason::BeforeBulk)) {
                    run_.stop = rt::gbk(u8"当前章节未能排版，已停止。");
                    break;
                }
                ++run_.changed;
            } else {
                ++run_.unchanged;
            }
            positioned = false;
        } else {
            // Store records are 1-based, so item 4 is record 5 among the live ones.
            if (!positioned && !core::SeekLiveRecord(store, run_.next + 1)) {
                run_.stop = rt::gbk(u8"章节数据库里找不到第 ") + number(run_.next + 1) + rt::gbk(u8" 章，已停止。");
                break;
            }
            // A false return means run_.stop already says why, and the loop stops before this
            // chapter counts as done.
            if (!layOutStored(run_.next)) break;
            skipToNextLive(store);
            positioned = true;
        }
        ++run_.next;
        // The budget is checked only after a chapter, so a slice always finishes at least one
        // chapter even if that chapter alone takes longer than 25 ms.
        if (std::chrono::steady_clock::now() >= until) break;
    }
    // The writing window keeps the store's cursor on the chapter it shows.
    const int shown = host_.shownPlace();
    // The store's cursor is restored on every exit from the loop, including stops and the final
    // slice.
    if (shown >= 0 && !core::seekLiveRecordOrEnd(store, shown + 1, app_.ui())) return;
    if (!run_.stop.empty() || run_.next > run_.last) return endRun(run_.stop);
    const int total = run_.last - run_.first + 1;
    // Progress in percent of the span. With first 0, last 9 and next 4, it shows 4 * 100 / 10 =
    // 40.
    control(u8"进度").setPosition((run_.next - run_.first) * 100 / std::max(total, 1));
    control(u8"状态").setText(rt::gbk(u8"正在排版：第 ") + number(run_.next + 1) + rt::gbk(u8" 章，共 ") + number(run_.last + 1) +
                            rt::gbk(u8" 章……"));
}

// One chapter not on screen, under the store's cursor: its text as it was goes into the history, then
// the new text into its record. A chapter whose bytes are no text is left as it is and named.
bool LayoutDialog::layOutStored(int item) {
    auto& store = app_.store();
    // Reads the record under the cursor, so the caller must have positioned it on item's record.
    const std::string name = store.ReadField(core::nameFieldName());
    const std::string before = store.ReadField(core::contentFieldName());
    const std::u16string text = rt::storedToUtf16(before);
    // Bytes that do not come back the same after conversion to UTF-16 and back are not text, and
    // writing laid-out text would lose them. The chapter is named in skipped, and the run
    // continues.
    if (store.lastReadDamaged() || stored(text) != before) {
        run_.skipped.push_back(name);
        return true;
    }
    // Saved as the writing window saves: the store keeps no blanks before a chapter's first line.
    const std::string after = rt::trimLeadingSpaces(stored(core::layoutText(text, settings_.layout)));
    if (after == before) {
        ++run_.unchanged;
        return true;
    }
    // The old text goes into the history before the record is touched. If the history cannot be
    // written, the chapter is left alone, so whatever is changed can always be recovered.
    const auto taken = app_.history().takeVersion(static_cast<std::size_t>(item), name, before,
                                                  static_cast<std::uint32_t>(core::countCharacters(before)),
                                                  core::VersionReason::BeforeBulk, nowSeconds());
    if (taken == core::HistoryStore::Taken::Failed) {
        run_.stop = rt::gbk(u8"“章节历史.dat”写不进去，为了能恢复排版前的内容，排版停在第 ") + number(item + 1) + rt::gbk(u8" 章前。");
        return false;
    }
    // If the record write fails, the chapter keeps its old text and the run stops there with
    // run_.stop set.
    if (!store.ModifyCurrent({{core::contentFieldName(), after}})) {
        run_.stop = rt::gbk(u8"第 ") + number(item + 1) + rt::gbk(u8" 章未能写入章节数据库（磁盘满了或文件被占用？），排版已停止，这一章没有改动。");
        return false;
    }
    ++run_.changed;
    return true;
}

void LayoutDialog::endRun(std::string note) {
    control(u8"时钟_分段").setTimerPeriod(0);
    // Computed before running is cleared. It is true only when the span was finished without a
    // note; a cancel or stop passes a note, or the loop ended early, and the summary then names
    // the first chapter not done.
    const bool whole = run_.running && run_.next > run_.last && note.empty();
    run_.running = false;
    // The store is flushed even when the dialog is closing, so finished chapters reach the disk.
    app_.flushStore();
    // A dialog that is going away has no controls to report to.
    if (!alive() || destroyPending()) return;
    setRunning(false);
    std::string said = whole ? rt::gbk(u8"排版完成：") : note + rt::gbk(u8"已做完的：");
    said += rt::gbk(u8"改动 ") + number(run_.changed) + rt::gbk(u8" 章，") + number(run_.unchanged) + rt::gbk(u8" 章不需要改动");
    if (!run_.skipped.empty()) {
        said += rt::gbk(u8"；") + number(static_cast<long long>(run_.skipped.size())) + rt::gbk(u8" 章无法读成文字，没有动：") +
                run_.skipped.front();
    }
    if (!whole) said += rt::gbk(u8"；第 ") + number(run_.next + 1) + rt::gbk(u8" 章起没有动");
    control(u8"状态").setText(said + rt::gbk(u8"。"));
    preview();
    // preview() overwrites 状态 with its own message, so the run's summary is written again after
    // it.
    control(u8"状态").setText(said + rt::gbk(u8"。"));
}

// ---- 发布检查 ----

CheckWindow::CheckWindow(PublishHost& host, Context& app, core::PublishSettings& settings, std::function<void()> saveSettings,
                         PublishFiles files, std::function<bool(const std::filesystem::path&)> openForEditing)
    : rt::Window(forms::k发布检查), host_(host), writing_(host.window()), app_(app), settings_(settings),
      saveSettings_(std::move(saveSettings)), files_(std::move(files)), openForEditing_(std::move(openForEditing)) {
    onCreated([this] { created(); });
    onDestroying([this] { destroying(); });
    on(u8"检查", rt::Event::Clicked, [this] {
        // 检查 doubles as 取消; finish(true) keeps the hits found so far and marks the checked span as
        // cut short.
        if (run_.running) return finish(true);
        start();
    });
    on(u8"时钟_分段", rt::Event::Tick, [this] { slice(); });
    // Fired kPauseMs after editorChanged set it, to check the shown chapter again.
    on(u8"时钟_停顿", rt::Event::Tick, [this] { recheckShown(); });
    on(u8"起始章", rt::Event::Changed, [this] {
        if (!showing_) control(u8"范围_章节").setChecked(true);
    });
    on(u8"结束章", rt::Event::Changed, [this] {
        if (!showing_) control(u8"范围_章节").setChecked(true);
    });
    on(u8"段落上限", rt::Event::Changed, [this] {
        const int n = readNumber(control(u8"段落上限").text());
        // Unreadable or negative input and the current value are ignored. 0 is accepted and, per
        // CheckRules, turns the long-paragraph check off from the next check on.
        if (n < 0 || static_cast<std::size_t>(n) == settings_.check.longParagraph) return;
        settings_.check.longParagraph = static_cast<std::size_t>(n);
        if (saveSettings_) saveSettings_();
    });
    on(u8"敏感词表", rt::Event::Clicked, [this] { editList(files_.sensitive, &core::newSensitiveListFile); });
    on(u8"错别字表", rt::Event::Clicked, [this] { editList(files_.typos, &core::newTypoListFile); });
    on(u8"结果列表", rt::Event::DoubleClicked, [this] { openResult(); });
    on(u8"打开", rt::Event::Clicked, [this] { openResult(); });
    // On the key's release, as in 全书查找: at its press the editor would take the Enter too.
    onKey(u8"结果列表", rt::Event::KeyUp, [this](rt::KeyInfo k) {
        // Only a plain Enter opens a row; Enter with modifiers is left to other handlers.
        if (k.key == VK_RETURN && k.modifiers == 0) openResult();
    });
    on(u8"关闭", rt::Event::Clicked, [this] { requestDestroy(); });
}

void CheckWindow::created() {
    placeBeside(*this, writing_);
    showing_ = true;
    fillSpan(*this, host_.shownPlace(), writing_.control(u8"目录框").itemCount());
    control(u8"段落上限").setText(number(static_cast<long long>(settings_.check.longParagraph)));
    showing_ = false;
}

void CheckWindow::destroying() {
    control(u8"时钟_分段").setTimerPeriod(0);
    control(u8"时钟_停顿").setTimerPeriod(0);
    if (GetActiveWindow() == hwnd()) returnToEditor(writing_);
}

void CheckWindow::checkSpan(ChapterSpan span) {
    const int count = writing_.control(u8"目录框").itemCount();
    showing_ = true;
    // A one-chapter book is never marked 全书: with chapter 0 shown it becomes 本章, and otherwise
    // 范围_章节 1 to 1.
    if (span.first == 0 && span.last == count - 1 && count > 1) {
        control(u8"范围_全书").setChecked(true);
    } else if (span.first == span.last && span.first == host_.shownPlace()) {
        control(u8"范围_本章").setChecked(true);
    } else {
        control(u8"起始章").setText(number(span.first + 1));
        control(u8"结束章").setText(number(span.last + 1));
        control(u8"范围_章节").setChecked(true);
    }
    showing_ = false;
    // start reads the span back from these controls through chosenSpan, so setting the radio
    // buttons is how the span is passed on.
    start();
}

// The lists are read at every check, so what the author added in Notepad a moment ago counts.
bool CheckWindow::loadLists() {
    listNote_.clear();
    // The matcher is rebuilt from the files at every check, and the note about reading them is
    // later appended to the status by showRows.
    matcher_ = core::WordMatcher(readWordLists(files_, &listNote_));
    return true;
}

void CheckWindow::start() {
    // A pending recheck of the shown chapter is dropped because the full check covers it.
    control(u8"时钟_停顿").setTimerPeriod(0);
    auto& list = writing_.control(u8"目录框");
    std::string why;
    const auto span = chosenSpan(*this, host_.shownPlace(), list.itemCount(), why);
    if (!span) {
        control(u8"状态").setText(why);
        return;
    }
    (void)loadLists();
    // The store is read for every chapter but the one on screen: that one goes in first.
    host_.saveNow();
    run_ = {};
    run_.running = true;
    run_.first = run_.next = span->first;
    run_.last = span->last;
    run_.names = itemTexts(list);
    hits_.clear();
    cancelled_ = false;
    control(u8"检查").setText(rt::gbk(u8"取消"));
    control(u8"进度").setPosition(0);
    // The bar is shown only for a span of more than one chapter.
    control(u8"进度").setVisible(span->last > span->first);
    control(u8"状态").setText(rt::gbk(u8"正在检查……"));
    // The first slice runs at once, so a single chapter is usually checked without waiting for the
    // timer; the timer starts only if chapters are left.
    slice();
    if (run_.running) control(u8"时钟_分段").setTimerPeriod(1);
}

void CheckWindow::slice() {
    if (!run_.running) return;
    if (!writing_.alive()) return finish(true);
    auto& list = writing_.control(u8"目录框");
    // Only the item count is compared here. Changed names are caught when a row is opened, and
    // restarting makes start read the span again from the controls.
    if (list.itemCount() != static_cast<int>(run_.names.size())) return start();  // the book changed: again
    auto& store = app_.store();
    const int shown = host_.shownPlace();
    const auto until = std::chrono::steady_clock::now() + kSliceBudget;
    bool positioned = false, ended = false;
    while (run_.next <= run_.last) {
        std::u16string text;
        // The chapter on screen is read from the editor, not the store, so unsaved typing is
        // checked.
        if (run_.next == shown) {
            text = rt::storedToUtf16(host_.editorText());
            positioned = false;
        } else {
            if (!positioned && !core::SeekLiveRecord(store, run_.next + 1)) {
                ended = true;  // fewer records than items: nothing more to read
                break;
            }
            text = rt::storedToUtf16(store.ReadField(core::contentFieldName()));
            skipToNextLive(store);
            positioned = true;
        }
        // Chapters without hits get no entry, since note adds one only when there are hits, so
        // hits_.size() is the number of chapters with hits.
        hits_.erase(run_.next);
        note(run_.next, text);
        ++run_.next;
        if (std::chrono::steady_clock::now() >= until) break;
    }
    if (shown >= 0 && !core::seekLiveRecordOrEnd(store, shown + 1, app_.ui())) return;
    // Running out of records ends the check as finished, not cancelled.
    if (ended || run_.next > run_.last) return finish(false);
    const int total = run_.last - run_.first + 1;
    control(u8"进度").setPosition((run_.next - run_.first) * 100 / std::max(total, 1));
}

void CheckWindow::finish(bool cancelled) {
    control(u8"时钟_分段").setTimerPeriod(0);
    if (!run_.running) return;
    run_.running = false;
    cancelled_ = cancelled;
    // A cancelled check covers only the chapters done. With first 2 and next 5 it covers {2, 4},
    // three chapters, and a cancel before any chapter gives a span of zero.
    checked_ = {run_.first, cancelled ? run_.next - 1 : run_.last};
    // The name snapshot moves into names_. It labels the rows, and openResult compares against the
    // live list to notice changes.
    names_ = std::move(run_.names);
    if (!alive() || destroyPending()) return;
    control(u8"检查").setText(rt::gbk(u8"检查"));
    control(u8"进度").setVisible(false);
    showRows();
    auto& results = control(u8"结果列表");
    // After a check the first row is selected, ready for Enter or the arrow keys.
    if (!rows_.empty()) results.setPosition(0);
}

// A chapter's hits with their rows, worked out while its text is at hand.
void CheckWindow::note(int chapter, std::u16string_view text) {
    // The row text is built here because shownLine needs the chapter's text, which is not kept
    // after this call.
    const auto hits = core::checkChapter(text, matcher_, settings_.check);
    if (hits.empty()) return;
    auto& found = hits_[chapter];
    for (const auto& hit : hits) {
        // Kind and shown line are separated by a tab, and a typo row also gives the right word
        // after it.
        std::string row = stored(core::kindText(hit)) + "\t" + stored(core::shownLine(text, hit));
        if (!hit.suggestion.empty()) row += rt::gbk(u8"（应为“") + stored(hit.suggestion) + rt::gbk(u8"”）");
        found.push_back({hit, std::move(row)});
    }
}

// Every hit of the chapters checked, a row each, in book order; the status says what was and was not found.
void CheckWindow::showRows() {
    // The selected row is kept across a rebuild, such as after recheckShown, and clamped to the
    // new number of rows.
    const int keep = control(u8"结果列表").position();
    rows_.clear();
    std::vector<std::string> texts;
    std::size_t total = 0;
    for (const auto& [chapter, found] : hits_) {
        total += found.size();
        // A chapter outside the snapshot gets an empty name. Rows display it as （未命名） but keep the
        // empty name for openResult's comparison.
        const std::string name = static_cast<std::size_t>(chapter) < names_.size() ? names_[static_cast<std::size_t>(chapter)] : "";
        const std::string shownName = name.empty() ? rt::gbk(u8"（未命名）") : name;
        for (const auto& f : found) {
            // This leaves only the inner loop, so total still counts every hit while rows stop at
            // kMaxRows.
            if (rows_.size() >= kMaxRows) break;
            texts.push_back(shownName + "\t" + f.row);
            rows_.push_back({chapter, name, f.hit});
        }
    }
    auto& results = control(u8"结果列表");
    results.setItems(texts);
    if (keep >= 0 && !texts.empty()) results.setPosition(std::min(keep, static_cast<int>(texts.size()) - 1));

    const int checkedCount = checked_.last - checked_.first + 1;
    std::string status;
    if (cancelled_) status = rt::gbk(u8"已取消，只查了 ") + number(checkedCount) + rt::gbk(u8" 章。");
    if (total == 0) {
        status += checkedCount == 1 ? rt::gbk(u8"这一章没有查到问题。") : number(checkedCount) + rt::gbk(u8" 章都没有查到问题。");
    } else {
        status += rt::gbk(u8"共 ") + number(static_cast<long long>(total)) + rt::gbk(u8" 处待检查，在 ") +
                  number(static_cast<long long>(hits_.size())) + rt::gbk(u8" 章中");
        // Chapters checked without any hit. With 10 checked and 3 in hits_, 7 are reported as
        // having no problems.
        const long long clean = checkedCount - static_cast<long long>(hits_.size());
        if (clean > 0) status += rt::gbk(u8"；其余 ") + number(clean) + rt::gbk(u8" 章没有查到问题");
        if (rows_.size() >= kMaxRows) status += rt::gbk(u8"；只列出前 ") + number(static_cast<long long>(kMaxRows)) + rt::gbk(u8" 处");
        status += rt::gbk(u8"。双击或按 Enter 打开。");
    }
    // The note from reading the lists follows every status, including after each recheck of the
    // shown chapter.
    control(u8"状态").setText(status + listNote_);
}

void CheckWindow::editorChanged() {
    const int shown = host_.shownPlace();
    // Only the chapter on screen inside the last checked span has rows that can go stale. No
    // recheck is scheduled during a run, whose slices read the editor anyway.
    if (run_.running || shown < checked_.first || shown > checked_.last) return;
    control(u8"时钟_停顿").setTimerPeriod(kPauseMs);
}

// The chapter on screen alone checked again: its rows follow the typing, the rest of the book stays as found.
void CheckWindow::recheckShown() {
    const int shown = host_.shownPlace();
    if (run_.running || shown < checked_.first || shown > checked_.last) return;
    // Only this chapter's entry is replaced; the rest of hits_ stays from the last check.
    hits_.erase(shown);
    note(shown, rt::storedToUtf16(host_.editorText()));
    // The name is refreshed from the list so rows follow a renamed chapter.
    if (static_cast<std::size_t>(shown) < names_.size()) names_[static_cast<std::size_t>(shown)] = writing_.control(u8"目录框").itemText(shown);
    showRows();
}

void CheckWindow::openResult() {
    const int row = control(u8"结果列表").position();
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || !writing_.alive()) return;
    const Row r = rows_[static_cast<std::size_t>(row)];
    auto& list = writing_.control(u8"目录框");
    // The row's chapter was removed or renamed, so the check runs again rather than opening
    // another chapter.
    if (r.chapter >= list.itemCount() || list.itemText(r.chapter) != r.name) {
        control(u8"状态").setText(rt::gbk(u8"章节已经变动，正在重新检查……"));
        start();
        return;
    }
    // As a click on the item: the chapter on screen is saved, then the one chosen is loaded.
    if (list.position() != r.chapter) {
        list.setPosition(r.chapter);
        // The list's selection-change notification is sent to the writing window as a click would
        // send it, so its own saving of the current chapter and loading of the chosen one run.
        SendMessageW(writing_.hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list.hwnd()), LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list.hwnd()));
    }
    // Loading a chapter can close either window.
    if (!writing_.alive() || !alive()) return;
    // The chapter may have changed since: the same hit nearest its old place, else it was mended.
    const auto now = core::checkChapter(rt::storedToUtf16(host_.editorText()), matcher_, settings_.check);
    const core::CheckHit* best = nullptr;
    for (const auto& h : now) {
        if (h.kind != r.hit.kind || h.word != r.hit.word) continue;
        // The difference is taken the right way round because at is unsigned. With the old hit at
        // 120 and hits now at 100 and 130, the distances are 20 and 10, so 130 is chosen.
        const auto distance = [&](const core::CheckHit& x) { return x.at > r.hit.at ? x.at - r.hit.at : r.hit.at - x.at; };
        if (!best || distance(h) < distance(*best)) best = &h;
    }
    auto& editor = writing_.control(u8"内容");
    editor.focus();
    if (!best) {
        // Mended since: the caret where it was, nothing selected to be typed over.
        const auto at = static_cast<WPARAM>(std::min<std::size_t>(r.hit.at, rt::toWide(host_.editorText()).size()));
        SendMessageW(editor.hwnd(), EM_SETSEL, at, static_cast<LPARAM>(at));
        SendMessageW(editor.hwnd(), EM_SCROLLCARET, 0, 0);
        control(u8"状态").setText(rt::gbk(u8"这一处已经改掉了。"));
        return;
    }
    // CheckHit positions are UTF-16 units, the units the editor's selection uses, so they go in
    // unchanged.
    SendMessageW(editor.hwnd(), EM_SETSEL, best->at, best->at + best->length);
    SendMessageW(editor.hwnd(), EM_SCROLLCARET, 0, 0);
}

// A list the author owns: made with its explanation the first time, then opened in Notepad.
void CheckWindow::editList(const std::filesystem::path& file, std::string (*newFile)()) {
    std::error_code ec;
    // The file is made only when missing, so the author's own list is never overwritten by the
    // explanation.
    if (!std::filesystem::exists(file, ec)) {
        const bool made = (std::filesystem::is_directory(file.parent_path(), ec) || rt::createFolder(file.parent_path())) &&
                          rt::writeFileReplacing(file, newFile());
        if (!made) {
            (void)app_.ui().messageBox(rt::gbk(u8"无法建立词表文件：\r\n") + rt::fromWide(file.wstring()) +
                                           rt::gbk(u8"\r\n\r\n请检查“小说数据”文件夹是否可以写入。"),
                                       rt::gbk(u8"发布检查"), rt::kMbOkExclamation);
            return;
        }
    }
    // With no opener given, or when it fails, the author is told where the file lies so it can be
    // edited by hand.
    if (!openForEditing_ || !openForEditing_(file)) {
        (void)app_.ui().messageBox(rt::gbk(u8"无法打开记事本。词表文件在：\r\n") + rt::fromWide(file.wstring()),
                                   rt::gbk(u8"发布检查"), rt::kMbOkExclamation);
        return;
    }
    control(u8"状态").setText(rt::gbk(u8"在记事本里改好、保存后，点“检查”就用上新的词表。"));
}

// ---- The writing window's side ----

PublishTools::PublishTools(PublishHost& host, Context& app)
    : host_(host), writing_(host.window()), app_(app),
      files_{app.path("\\发布设置.ini"), app.path("\\小说数据\\敏感词.txt"), app.path("\\小说数据\\错别字.txt")} {
    // With no file, or an unreadable one, settings_ keeps PublishSettings' defaults.
    if (auto bytes = rt::readFileChecked(files_.settings)) settings_ = core::publishSettingsFromIni(*bytes);
    openForEditing = [](const std::filesystem::path& file) {
        const std::wstring args = L"\"" + file.wstring() + L"\"";
        // ShellExecuteW reports success with a value greater than 32; lower values are error
        // codes.
        return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", L"notepad.exe", args.c_str(), nullptr, SW_SHOWNORMAL)) > 32;
    };
    writing_.onShortcut([this](rt::KeyInfo k) { return shortcut(k); });
    writing_.on(u8"一键排版", rt::Event::Clicked, [this] { openLayout(); });
    writing_.on(u8"发布检查", rt::Event::Clicked, [this] { openCheck(); });
}

PublishTools::~PublishTools() = default;

bool PublishTools::shortcut(rt::KeyInfo k) {
    if (k.key == 'L' && k.modifiers == 3) openLayout();
    else if (k.key == VK_F7 && k.modifiers == 0) openCheck();
    else return false;
    return true;
}

void PublishTools::saveSettings() {
    // Not kept is no loss of text: the rules work for this session, and the author hears of it once.
    if (rt::writeFileReplacing(files_.settings, core::publishSettingsIni(settings_)) || settingsFailureShown_) return;
    settingsFailureShown_ = true;
    (void)app_.ui().messageBox(rt::gbk(u8"无法保存排版和检查的设置：\r\n") + rt::fromWide(files_.settings.wstring()) +
                                   rt::gbk(u8"\r\n\r\n这次的设置照样使用，下次启动时会回到原来的设置。"),
                               rt::gbk(u8"警告"), rt::kMbOkExclamation);
}

void PublishTools::openLayout() {
    // A dialog already open and not closing is brought forward instead of opening a second one.
    if (auto* open = layoutDialog(); open && !open->destroyPending()) {
        open->bringToFront();
        return;
    }
    // A dialog being destroyed is kept in retiredLayout_ instead of freed here; this assignment
    // frees only the one retired before it.
    retiredLayout_ = std::move(layout_);
    layout_ = std::make_unique<LayoutDialog>(host_, app_, settings_, [this] { saveSettings(); });
    layout_->onShortcut([this](rt::KeyInfo k) { return shortcut(k); });
    layout_->create(writing_.hwnd());
}

void PublishTools::openCheck(std::optional<ChapterSpan> span) {
    CheckWindow* open = checkWindow();
    if (!open || open->destroyPending()) {
        retiredCheck_ = std::move(check_);
        check_ = std::make_unique<CheckWindow>(host_, app_, settings_, [this] { saveSettings(); }, files_,
                                               [this](const std::filesystem::path& f) { return openForEditing && openForEditing(f); });
        check_->onShortcut([this](rt::KeyInfo k) {
            // F7 in the window checks again, as the button does.
            if (k.key != VK_F7 || k.modifiers != 0) return false;
            // F7 is consumed even during a run, when it does nothing, so the editor does not act
            // on it.
            if (auto* w = checkWindow(); w && !w->running()) w->checkAgain();
            return true;
        });
        check_->create(writing_.hwnd());
        open = check_.get();
        // Where Enter opens a row and the arrows go through them; shown now, the window can take it.
        if (open->alive()) open->control(u8"结果列表").focus();
    } else {
        open->bringToFront();
    }
    if (!open->alive()) return;
    const int shown = host_.shownPlace();
    // Without a span, the chapter on screen is checked. The check starts at once, whether the
    // window was just made or already open.
    open->checkSpan(span ? *span : ChapterSpan{shown, shown});
}

void PublishTools::editorChanged() {
    if (auto* w = checkWindow()) w->editorChanged();
}

std::function<std::size_t(std::string_view)> PublishTools::hitCounter() {
    // The lists are read at the first chapter counted, not as the export dialog opens.
    struct Counter {
        PublishFiles files;
        core::CheckRules rules;
        std::optional<core::WordMatcher> matcher;
    };
    // Copies of the file paths and rules as they are now. They sit in a shared_ptr so that copies
    // of the returned function share one matcher.
    auto counter = std::make_shared<Counter>(Counter{files_, settings_.check, std::nullopt});
    return [counter](std::string_view text) {
        // The lists are read on the first call and reused for every later chapter counted by this
        // function.
        if (!counter->matcher) counter->matcher.emplace(readWordLists(counter->files, nullptr));
        // Returns only the number of hits in the chapter; the hits themselves are discarded.
        return core::checkChapter(rt::storedToUtf16(text), *counter->matcher, counter->rules).size();
    };
}

}  // namespace app
