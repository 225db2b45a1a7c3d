#!/usr/bin/env bash
# Time to show a long chapter in the real Penloom.exe under Wine: 60,000 Chinese characters in one
# paragraph (no line break), against one setting of the same text into a bare edit control.
#   writing.load_60k_ms        from selecting the chapter in 目录框 (another, empty chapter shown) until the
#                              editor holds the whole text with nothing left to paint; median of the runs
#   writing.open_60k_ms        from clicking 开始码字 until the writing window shows the same chapter, its
#                              first, the same way; median of the runs
#   writing.bare_edit_60k_ms   one WM_SETTEXT of the text into a fresh edit control of the editor's class,
#                              style, size and font, painted, in the same Wine session; median of the runs
#   writing.load_60k_vs_edit   load / bare edit (target: at most 1.3)
#   writing.open_60k_vs_edit   open / bare edit
# Wine's edit control wraps the whole paragraph at every setting of the text and every change of its
# width: that cost is the bare edit's figure; anything above it is ours.
# Summary lines go to $PENLOOM_BENCH_SUMMARY when set.
#   PENLOOM_WIN_BUILD  the Windows build folder (default build/win; see lib.sh)
set -uo pipefail
bench=load
runs=5 open_runs=3
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d /tmp/penloom-bench-XXXXXX)

# Control ids of 码字窗口, in the order of its definition from 1000.
name=1001 list=1004 editor=1007 count=1010
length=60000

# 2,000 times 30 characters, without a line break.
phrase='夜色如墨城南的老槐树下只剩一盏昏黄的灯林晚把稿纸压在砚台下听'
for _ in $(seq 2000); do printf '%s' "$phrase"; done >"$work/chapter.txt"
chapter_win="Z:${work//\//\\}\\chapter.txt"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3g\n", a / b}'; }
counted() { [ "$(drive gettext 码字窗口 $count | tr -d '\r')" = "$1" ]; }

dir=$(make_program_folder "$exe")
"$root/scripts/wine-run" "$dir/Penloom.exe" </dev/null >/dev/null 2>&1 &
run_pid=$!
drive wait 软件主界面 60000 >/dev/null || { echo "load: main window did not appear" >&2; exit 1; }
pen_pid=$(penloom_pid "$dir" | head -1)
drive click 软件主界面 开始码字
drive wait 码字窗口 20000 >/dev/null || { echo "load: writing window did not appear" >&2; exit 1; }

# The long chapter is the first; 新章 keeps it in the store and shows a second, empty one.
drive settext 码字窗口 $name 长章
drive settextfile 码字窗口 $editor "$chapter_win" || { echo "load: chapter not set" >&2; exit 1; }
counted $length || { echo "load: the window does not count $length characters" >&2; exit 1; }
drive click 码字窗口 新章
[ "$(drive items 码字窗口 $list | wc -l)" = 2 ] || { echo "load: no second chapter" >&2; exit 1; }

: >"$work/load"
for _ in $(seq $runs); do
  drive loadtime 码字窗口 $list 1 $editor 0 >/dev/null || exit 1
  sleep 0.5
  drive loadtime 码字窗口 $list 0 $editor $length | tr -d '\r' >>"$work/load" || exit 1
  counted $length || { echo "load: the loaded chapter does not count $length characters" >&2; exit 1; }
  sleep 0.5
done
echo "load (ms): $(tr '\n' ' ' <"$work/load")"

# Opening the window shows its first chapter, the long one.
: >"$work/open"
for _ in $(seq $open_runs); do
  # The close waits for its backup confirmation, so it runs beside the answer.
  drive click 码字窗口 关闭 &
  drive wait '信息：' 20000 >/dev/null && drive click '信息：' 确定
  wait $!
  drive gone 码字窗口 20000 || { echo "load: writing window did not close" >&2; exit 1; }
  sleep 0.5
  drive opentime 软件主界面 开始码字 码字窗口 $editor $length | tr -d '\r' >>"$work/open" || exit 1
  counted $length || { echo "load: the opened chapter does not count $length characters" >&2; exit 1; }
  sleep 0.5
done
echo "open (ms): $(tr '\n' ' ' <"$work/open")"

# 宋体 at 12 points is the editor's design font.
drive bareedit 码字窗口 $editor "$chapter_win" 宋体 12 $runs | tr -d '\r' >"$work/bare" || exit 1
echo "bare edit (ms): $(tr '\n' ' ' <"$work/bare")"

load=$(median <"$work/load") open=$(median <"$work/open") bare=$(median <"$work/bare")
{
  echo "writing.load_60k_ms $load"
  echo "writing.open_60k_ms $open"
  echo "writing.bare_edit_60k_ms $bare"
  echo "writing.load_60k_vs_edit $(ratio "$load" "$bare")"
  echo "writing.open_60k_vs_edit $(ratio "$open" "$bare")"
} | tee -a "$summary"
