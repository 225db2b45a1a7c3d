#!/usr/bin/env bash
# A book brought in from outside, at 96 and 144 dpi: three TXT files (GBK from an old tool, UTF-8 from a
# platform's backup, UTF-16 with its mark as Notepad saves "Unicode") opened with a real Ctrl+I and the
# system's open dialog, each appended after the last chapter; the count rule switched to 仅汉字 from the
# list's menu with real keys and the book's total checked against the files; a few lines typed and the
# writing calendar opened; every chapter then read back from the store and compared with what the file
# said, byte for byte. Then Penloom killed at moments during the import of a long book: each time the
# store holds the book as it was or with every chapter of the file.
set -uo pipefail
exe=$1
driver=$2
store_dump=$3
source "$(dirname "$0")/lib.sh"
source "$root/scripts/display.sh"
start_display

work=$(mktemp -d /tmp/penloom-import-XXXXXX)
source "$root/tests/e2e/keys.sh"
main=软件主界面 writing=码字窗口 import=导入TXT rules=字数规则 calendar=写作日历
list=1004 editor=1007

# The three books, and what each chapter must be in the store (name and text, as the store keeps them).
python3 - "$work" <<'EOF'
import os, sys
work = sys.argv[1]
books = {
    "gbk": ("gbk", "旧稿", ["雨夜", "旧城"], "", False),
    "utf8": ("utf-8", "备份", ["归人", "长街"], "😀", False),
    "utf16": ("utf-16", "记事本", ["远山", "灯火"], "𠀀", True),
}
n = 1  # the blank chapter of a new book gives way to the first book
han = 0  # Chinese characters of the chapters, as 仅汉字 counts them

def is_han(c):
    c = ord(c)
    return c == 0x3007 or 0x3400 <= c <= 0x4DBF or 0x4E00 <= c <= 0x9FFF or 0xF900 <= c <= 0xFAFF or 0x20000 <= c <= 0x3FFFF
for tag, (encoding, source, titles, extra, _) in books.items():
    chapters = [("前言", f"雨夜行（{source}）\r\n作者：某人")]
    text = f"雨夜行（{source}）\n作者：某人\n\n"
    for i, title in enumerate(titles):
        name = f"第{'一二'[i]}章 {title}"
        body = [f"{title}的第一段。{extra}", f"　　{title}的第二段，“引号”与……省略号。"]
        text += f"{name}\n\n　　" + "\n\n".join(body) + "\n\n"
        chapters.append((name, "\r\n\r\n".join(body)))
    data = text.replace("\n", "\r\n").encode(encoding)  # utf-16: Python writes the BOM, little-endian here
    open(os.path.join(work, f"book-{tag}.txt"), "wb").write(data)
    for name, body in chapters:
        han += sum(map(is_han, body))
        open(os.path.join(work, f"expect-{n}.name"), "wb").write(name.encode("gb18030"))
        open(os.path.join(work, f"expect-{n}.text"), "wb").write(body.encode("gb18030"))
        n += 1
open(os.path.join(work, "han-total"), "w").write(str(han))
# The journey types a line at the end of the chapter on screen then: the last book's 前言, record 7.
open(os.path.join(work, "expect-7.text"), "ab").write("又写了几句。".encode("gb18030"))
# The long book of the kills: 2,000 chapters of about 1,500 characters, GBK.
han = "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过天去能对小多然于心学"
out = ["长篇\r\n"]
for c in range(1, 2001):
    out.append(f"第{c}章 长夜\r\n")
    for p in range(15):
        out.append("　　" + "".join(han[(c * 7 + p * 13 + k) % len(han)] for k in range(100)) + "。\r\n")
open(os.path.join(work, "long.txt"), "wb").write("".join(out).encode("gbk"))
EOF

winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }

# import_file FILE WHAT [SHOT]: Ctrl+I, the file chosen in the open dialog by typing its path, the chapters
# found, 导入. Leaves the click's process in $clicker when the import is left running (no wait).
import_file() {
  local file=$1 what=$2 shot=${3:-}
  check "the writing window takes the real keys ($what)" keys_go_to $writing || return 1
  xdotool key ctrl+i
  check "Ctrl+I opens 导入TXT ($what)" drive wait $import 20000 || return 1
  drive click $import '选择文件…' &
  local chooser=$!
  check "选择文件 opens the open dialog ($what)" drive wait 打开 20000 || return 1
  check "the open dialog takes the real keys ($what)" keys_go_to 打开 || return 1
  xdotool type -- "$(winpath "$file")"
  xdotool key Return
  wait "$chooser"
  check "the chapters are found ($what)" until_ok 30 drive contains $import '共 ' || return 1
  [ -n "$shot" ] && snap $import "$shot"
  return 0
}

book_is() {
  local dump=$1 first=$2 last=$3 k
  for k in $(seq "$first" "$last"); do
    cmp -s "$dump/$k.name" "$work/expect-$k.name" || { echo "record $k's name differs" >&2; return 1; }
    cmp -s "$dump/$k.text" "$work/expect-$k.text" || { echo "record $k's text differs" >&2; return 1; }
  done
}

journey() {
  local dpi=$1 at="$1 dpi" dir=$2 tag n
  check "开始码字 clicked ($at)" until_ok 20 drive click $main 开始码字
  check "the writing window opens ($at)" drive wait $writing 20000 || return 1
  for tag in gbk utf8 utf16; do
    import_file "$work/book-$tag.txt" "$tag, $at" "$([ $tag = gbk ] && echo "import-$dpi""dpi")" || return 1
    check "the file is read in its encoding ($tag, $at)" drive contains $import '作者：某人'
    drive click $import 导入
    check "导入 closes the dialog ($tag, $at)" drive gone $import 20000 || return 1
    [ $tag = gbk ] && check "the new book's blank chapter made way for it ($at)" test "$(drive items $writing $list | wc -l)" -eq 3
  done
  n=$(drive items $writing $list | wc -l)
  check "the list holds three books of three, the new book's blank chapter gone ($at)" test "$n" -eq 9
  check "the first chapter of the last book is on screen ($at)" until_ok 10 drive contains $writing '雨夜行（记事本）'
  snap $writing "import-writing-${dpi}dpi"

  # ---- 字数规则 from the list's menu, the book counted by it ----
  check "the column names the rule it counts by ($at)" drive contains $writing '字数规则：字符数（含标点）'
  check "字数规则… on the list's menu ($at)" list_menu $writing $list 0 15 || return 1
  check "it opens its dialog ($at)" drive wait $rules 20000 || return 1
  check "the rule dialog takes the real keys ($at)" keys_go_to $rules || return 1
  xdotool key Down Return
  check "Down and Enter choose 仅汉字 ($at)" drive gone $rules 10000 || return 1
  check "the column says so ($at)" until_ok 10 drive contains $writing '字数规则：仅汉字'
  check "the book's total is the Chinese characters of the three files ($at)" \
    until_ok 10 drive contains $writing "全书：$(cat "$work/han-total") 字/9 章"
  check "the rule is kept for the next start ($at)" grep -q 'countRule=chineseOnly' "$dir/统计设置.ini"

  # ---- A few lines written, the calendar ----
  check "a line typed ($at)" drive keys $writing $editor '又写了几句。'
  check "today's figure counts them by the rule ($at)" until_ok 10 drive contains $writing '今日字数：5'
  drive click $writing '日历…'
  check "日历… opens the calendar ($at)" drive wait $calendar 20000 || return 1
  check "it shows this year ($at)" until_ok 10 drive contains $calendar "$(date +%Y) 年"
  check "today is in it ($at)" until_ok 10 drive contains $calendar '新增 5 字'
  snap $calendar "import-calendar-${dpi}dpi"
  check "the calendar takes the real keys ($at)" keys_go_to $calendar || return 1
  xdotool key Escape
  check "Escape closes it ($at)" drive gone $calendar 10000 || return 1

  close_writing_window "$at" || return 1
  close_main_window "$run" "$at"
  local dump
  dump=$("$root/scripts/wine-run" "$store_dump" "$dir/小说数据/data.edb" "$work/store-$dpi")
  check "the store is sound ($at)" test $? -eq 0
  check "every chapter is what its file said, byte for byte ($at)" book_is "$work/store-$dpi" 1 9
  # One a name: the three 前言 share theirs.
  check "the chapters' text files are written ($at)" test "$(ls "$dir/小说文件" | wc -l)" -ge 7
}

for dpi in 96 144; do
  export PENLOOM_DPI=$dpi
  dir=$(make_program_folder "$exe")
  log=$work/penloom-$dpi.log
  "$root/scripts/wine-run" "$dir/Penloom.exe" >"$log" 2>&1 &
  run=$!
  main_window_appears "($dpi dpi)" "$dir" "$run" "$log" || continue
  if ! journey $dpi "$dir"; then
    give_up "import-stuck-${dpi}dpi" "$dir" "$run" "$log"
    continue
  fi
  [ "$failures" -eq 0 ] && rm -rf "$dir"
done

# ---- Killed while the long book goes in ----
export PENLOOM_DPI=96
for delay in 0.2 0.35 0.5 0.8 1.5; do
  at="kill after ${delay} s"
  dir=$(make_program_folder "$exe")
  log=$work/penloom-kill.log
  "$root/scripts/wine-run" "$dir/Penloom.exe" >"$log" 2>&1 &
  run=$!
  main_window_appears "($at)" "$dir" "$run" "$log" || continue
  check "开始码字 clicked ($at)" until_ok 20 drive click $main 开始码字
  check "the writing window opens ($at)" drive wait $writing 20000 || { give_up "import-kill-stuck" "$dir" "$run" "$log"; continue; }
  if ! import_file "$work/long.txt" "$at"; then
    give_up "import-kill-stuck" "$dir" "$run" "$log"
    continue
  fi
  check "the long book is cut into its chapters ($at)" drive contains $import '共 2001 章'
  drive click $import 导入 >/dev/null 2>&1 &
  sleep "$delay"
  end_penloom "$dir" "$run"
  dump=$("$root/scripts/wine-run" "$store_dump" "$dir/小说数据/data.edb" "$work/kill")
  check "the store is sound after the kill ($at)" test $? -eq 0
  records=$(printf '%s\n' "$dump" | grep -c ' live')
  echo "records after the kill: $records ($at)"
  # 2,001 chapters: the blank one made way; 2,002: the kill came between the import and that.
  check "the book as it was or with every chapter ($at)" test "$records" -eq 1 -o "$records" -eq 2001 -o "$records" -eq 2002
  if [ "$records" -gt 1 ]; then
    last=$(printf '%s\n' "$dump" | awk '/ live/ {n = $1} END {print n}')
    check "the last chapter whole ($at)" cmp -s "$work/kill/$last.name" <(iconv -f UTF-8 -t GBK <<<'第2000章 长夜' | head -c -1)
  fi
  rm -rf "$work/kill"
  [ "$failures" -eq 0 ] && rm -rf "$dir"
done

stop_display
[ "$failures" -eq 0 ] && rm -rf "$work"
echo "$failures failed"
[ "$failures" -eq 0 ]
