/*
 * Lets the author pick a TXT book, read it once into bytes_, and see it decoded under the guessed
 * or chosen encoding and cut into chapters before they are handed to the host. load stores the
 * bytes and the encoding guess, then calls showPreview and split. split fills plan_ and chapters_
 * from the current encoding and rules and records the rules in splitBy_. startImport only proceeds
 * when those rules still match the ones shown. While showing_ is set, the dialog is setting its
 * own controls, and handlers that check it do nothing.
 */
#include "app/writing/import_window.hpp"

#include <algorithm>
#include <system_error>

#include "app/forms/forms.hpp"
#include "runtime/charsets.hpp"
#include "runtime/files.hpp"
#include "runtime/text.hpp"
#include "runtime/win/dialogs.hpp"

namespace app {

namespace {

// Pairs of shown name and pattern, parted by |, turned into GBK and then wide text for the
// open-file dialog.
constexpr std::u8string_view kTextFilter = u8"文本文件（*.txt）|*.txt|所有文件|*.*";
// Far past any book (a million characters is about 3 MB); a bigger file is no TXT novel.
constexpr std::uintmax_t kLargestFile = 512ull * 1024 * 1024;
// Characters named one by one before the import asks; the rest are counted.
constexpr std::size_t kNamedCharacters = 12;

std::string number(std::size_t n) { return rt::numberText(static_cast<long long>(n)); }
std::string stored(std::u16string_view text) { return rt::utf16ToStored(text); }

struct EncodingControl {
    core::TextEncoding encoding;
    std::u8string_view name;
};
// chosenEncoding walks this table and returns the first checked control, so the order also decides
// which encoding wins if several are checked.
constexpr EncodingControl kEncodings[] = {
    {core::TextEncoding::Gb18030, u8"编码_GBK"},
    {core::TextEncoding::Utf8, u8"编码_UTF8"},
    {core::TextEncoding::Utf16Le, u8"编码_UTF16LE"},
    {core::TextEncoding::Utf16Be, u8"编码_UTF16BE"},
};

// A wait cursor while a big book is read or cut; the dialog takes no input meanwhile anyway.
class WaitCursor {
public:
    // SetCursor returns the cursor it replaced, and the destructor puts that one back, so the wait
    // cursor lasts exactly as long as the enclosing scope.
    WaitCursor() : old_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(old_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR old_;
};

}  // namespace

ImportDialog::ImportDialog(ImportHost& host, Context& app) : rt::Window(forms::k导入TXT), host_(host), app_(app) {
    onCreated([this] { created(); });
    on(u8"选择文件", rt::Event::Clicked, [this] { chooseFile(); });
    for (const auto& e : kEncodings) on(e.name, rt::Event::Clicked, [this] { encodingChosen(); });
    on(u8"卷单独成章", rt::Event::Clicked, [this] {
        // A click caused by the dialog setting the checkbox itself would otherwise split a second
        // time.
        if (!showing_) split();
    });
    on(u8"重新识别", rt::Event::Clicked, [this] { split(); });
    on(u8"导入", rt::Event::Clicked, [this] { startImport(); });
    on(u8"取消", rt::Event::Clicked, [this] { requestDestroy(); });
}

void ImportDialog::created() {
    showing_ = true;
    for (const auto& e : kEncodings) control(e.name).setEnabled(false);
    control(u8"导入").setEnabled(false);
    control(u8"状态").setText(rt::gbk(u8"请选择要导入的 TXT 文件。导入的章节接在最后一章之后，原有章节不变。"));
    showing_ = false;
}

void ImportDialog::chooseFile() {
    const std::wstring chosen = rt::openFileDialog(hwnd(), rt::toWide(rt::gbk(kTextFilter)));
    // The dialog may have been destroyed while the modal file dialog was open, so it is checked
    // before loading.
    if (chosen.empty() || !alive()) return;
    (void)load(chosen);
}

bool ImportDialog::load(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // If the size cannot be read, ec is set and the check is skipped; readFileChecked then reports
    // the failure.
    if (!ec && size > kLargestFile) {
        (void)app_.ui().messageBox(rt::gbk(u8"这个文件超过 512 MB，不像是一本小说的 TXT，没有导入：\r\n") + rt::fromWide(file.wstring()),
                                   rt::gbk(u8"导入TXT"), rt::kMbOkExclamation);
        return false;
    }
    std::optional<std::string> bytes;
    {
        WaitCursor wait;
        bytes = rt::readFileChecked(file);
    }
    if (!bytes) {
        (void)app_.ui().messageBox(rt::gbk(u8"无法读取文件：\r\n") + rt::fromWide(file.wstring()) +
                                       rt::gbk(u8"\r\n\r\n请检查文件是否存在，或是否被其他程序占用。"),
                                   rt::gbk(u8"导入TXT"), rt::kMbOkExclamation);
        return false;
    }
    // The wait may have outlived the dialog; no member is touched in that case.
    if (!alive()) return false;
    file_ = file;
    bytes_ = std::move(*bytes);
    guess_ = core::detectEncoding(bytes_);
    showing_ = true;
    control(u8"文件路径").setText(rt::fromWide(file.wstring()));
    // An empty file has nothing to decode, so its encoding buttons stay disabled.
    for (const auto& e : kEncodings) control(e.name).setEnabled(!bytes_.empty());
    // Checked under showing_ so encodingChosen ignores the resulting clicks; the preview and split
    // follow once, explicitly.
    setEncoding(guess_.encoding);
    showing_ = false;
    showPreview();
    split();
    return true;
}

core::TextEncoding ImportDialog::chosenEncoding() {
    for (const auto& e : kEncodings)
        if (control(e.name).checked()) return e.encoding;
    // With no button checked (before any file is loaded) the guess stands in.
    return guess_.encoding;
}

void ImportDialog::setEncoding(core::TextEncoding encoding) {
    for (const auto& e : kEncodings) control(e.name).setChecked(e.encoding == encoding);
}

core::SplitRules ImportDialog::rulesShown() {
    return {control(u8"卷单独成章").checked(), rt::storedToUtf16(control(u8"规则").text())};
}

void ImportDialog::encodingChosen() {
    if (showing_ || bytes_.empty()) return;
    showPreview();
    split();
}

// A sure guess shows six lines in the chosen encoding. An unsure one shows three lines per
// candidate, with the chosen encoding placed first if it is not a candidate. For example,
// candidates {UTF-8, GB18030} with UTF-16 LE chosen give three blocks, UTF-16 LE first.
void ImportDialog::showPreview() {
    std::string note, lines;
    const core::TextEncoding chosen = chosenEncoding();
    if (bytes_.empty()) {
        note = rt::gbk(u8"文件是空的");
    } else if (guess_.sure) {
        note = guess_.bom ? rt::gbk(u8"文件标明了编码") : rt::gbk(u8"已自动识别");
        lines = stored(core::previewLines(bytes_, chosen, 6));
    } else {
        // Each likely reading side by side: the author sees which one reads as Chinese.
        note = rt::gbk(u8"无法确定，请对照下面的预览选择");
        std::vector<core::TextEncoding> shown = guess_.candidates;
        if (std::find(shown.begin(), shown.end(), chosen) == shown.end()) shown.insert(shown.begin(), chosen);
        for (const core::TextEncoding e : shown) {
            if (!lines.empty()) lines += "\r\n";
            lines += rt::gbk(u8"【按 ") + stored(core::encodingName(e)) + rt::gbk(e == chosen ? u8" 读出，已选】" : u8" 读出】");
            lines += "\r\n" + stored(core::previewLines(bytes_, e, 3));
        }
    }
    control(u8"编码说明").setText(note);
    control(u8"预览").setText(lines);
}

void ImportDialog::split() {
    if (file_.empty()) return;
    const core::SplitRules rules = rulesShown();
    {
        WaitCursor wait;
        // splitBy_ records the rules this list was made with, for startImport to compare against.
        plan_ = core::planImport(bytes_, chosenEncoding(), rules);
        chapters_ = core::storedChapters(plan_);
        splitBy_ = rules;
    }
    std::vector<std::string> rows;
    rows.reserve(chapters_.size());
    std::size_t total = 0;
    for (const auto& [name, text] : chapters_) {
        const std::size_t count = host_.countOf(text);
        total += count;
        rows.push_back(name + "\t" + number(count));
    }
    control(u8"章节预览").setItems(rows);
    std::string status;
    if (chapters_.empty()) {
        status = rt::gbk(u8"文件里没有文字，没有可导入的章节。");
    } else {
        // The new chapters follow the host's last chapter; zero means they start the book.
        const int after = host_.chapterCount();
        status = rt::gbk(u8"共 ") + number(chapters_.size()) + rt::gbk(u8" 章，") + number(total) + rt::gbk(u8" 字；") +
                 (after > 0 ? rt::gbk(u8"接在第 ") + number(static_cast<std::size_t>(after)) + rt::gbk(u8" 章之后。")
                            : rt::gbk(u8"成为书中的第 1 章起。"));
        // A single chapter carrying the preface name means no heading matched, so the author is
        // pointed to the rule box.
        if (chapters_.size() == 1 && plan_.chapters.front().name == core::kPrefaceName)
            status += rt::gbk(u8"没有找到章节标题，全文会成为一章；可以在上面填写自己的标题规则。");
        if (!plan_.unstorable.empty())
            status += rt::gbk(u8"有 ") + number(plan_.unstorable.size()) + rt::gbk(u8" 个字符无法原样保存，导入前会一一列出。");
    }
    control(u8"状态").setText(status);
    control(u8"导入").setEnabled(!chapters_.empty());
}

void ImportDialog::startImport() {
    if (chapters_.empty()) return;
    // Enter in the rule box comes here too: a rule typed since the list was made is applied first and shown.
    const core::SplitRules rules = rulesShown();
    // When the rules changed, the list is rebuilt and shown, and the import waits for a second
    // press.
    if (rules.pattern != splitBy_.pattern || rules.volumeAsChapter != splitBy_.volumeAsChapter) {
        split();
        if (!chapters_.empty())
            control(u8"状态").setText(control(u8"状态").text() + rt::gbk(u8"（已按新的规则重新识别，请看过再导入。）"));
        return;
    }
    if (!plan_.unstorable.empty()) {
        std::string list;
        // Only the first kNamedCharacters are named. With 15 found, 12 lines are listed and then
        // "另有 3 个". The chapter index is clamped so it never passes the last chapter.
        for (std::size_t i = 0; i < plan_.unstorable.size() && i < kNamedCharacters; ++i) {
            const core::Unstorable& u = plan_.unstorable[i];
            list += stored(core::characterCode(u.c)) + rt::gbk(u8"　“") + chapters_[std::min(u.chapter, chapters_.size() - 1)].first +
                    rt::gbk(u8"”　全文第 ") + number(u.line) + rt::gbk(u8" 行\r\n");
        }
        if (plan_.unstorable.size() > kNamedCharacters)
            list += rt::gbk(u8"……另有 ") + number(plan_.unstorable.size() - kNamedCharacters) + rt::gbk(u8" 个\r\n");
        const int answer = app_.ui().messageBox(
            rt::gbk(u8"文件中有 ") + number(plan_.unstorable.size()) +
                rt::gbk(u8" 个字符是残缺的字节或控制字符，章节中无法原样保存：\r\n\r\n") + list +
                rt::gbk(u8"\r\n选“是”照样导入：空字符和残缺的字符保存为“") + stored(u"\uFFFD") +
                rt::gbk(u8"”，其余照原样保存，可以用查找找到它们。\r\n选“否”不导入，书中什么也不变；也可以换一种编码再看。"),
            rt::gbk(u8"导入TXT"), rt::kMbYesNoExclamation);
        // "No", or a dialog that died while the box was open, leaves the book unchanged.
        if (answer != rt::kAnswerYes || !alive()) return;
    }
    // If the host refuses the chapters, the dialog stays open and imported_ stays false.
    if (!host_.appendImported(chapters_)) return;
    imported_ = true;
    if (alive()) requestDestroy();
}

}  // namespace app
