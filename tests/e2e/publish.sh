#!/usr/bin/env bash
# Ready to post, from outside, at 96 and 144 dpi: a chapter typed as an input method left in English mode
# types it (half-width marks, straight quotes, dots), laid out with a real Ctrl+Shift+L, checked with a real
# F7 against the author's own word list, the hit opened with a real Enter and deleted with a real Delete,
# the check following the fix, then the book exported with the dialog saying nothing is left to check.
set -uo pipefail
exe=$1
driver=$2
source "$(dirname "$0")/lib.sh"
source "$root/scripts/display.sh"
start_display

work=$(mktemp -d /tmp/penloom-publish-XXXXXX)
source "$root/tests/e2e/keys.sh"
main=软件主界面 writing=码字窗口 layout=一键排版 check=发布检查
name=1001 list=1004 editor=1007
results=1017

ch_name='第一章 雨夜'
# Enter in the editor leaves a blank line and indents the next paragraph.
ch_keys='    他说,"你好..."\n屋里一股血腥气,她笑了.'
laid_out=$'    他说，“你好……”\r\n\r\n    屋里一股血腥气，她笑了。'
fixed=$'    他说，“你好……”\r\n\r\n    屋里一股气，她笑了。'
# The export: the name, a blank line, the text as the store keeps it (no blanks before its first line).
gbk "$ch_name"$'\r\n\r\n'"${fixed#    }"$'\r\n' >"$work/expected"

editor_is() {
  drive savetext $writing $editor "$work/editor"
  local got
  got=$(iconv -f GBK -t UTF-8 "$work/editor")
  [ "$got" = "$1" ] || { printf 'the editor holds:\n%s\n' "$got" | cat -A >&2; return 1; }
}

results_hold() { drive items $check $results | grep -q "$1"; }

journey() {
  local dpi=$1 at="$1 dpi" dir=$2 file
  check "开始码字 clicked ($at)" until_ok 20 drive click $main 开始码字
  check "the writing window opens ($at)" drive wait $writing 20000 || return 1
  drive keys $writing $name "$ch_name"
  check "the chapter typed ($at)" drive keys $writing $editor "$ch_keys"
  check "the editor holds it as typed ($at)" until_ok 10 editor_is $'    他说,"你好..."\r\n\r\n    屋里一股血腥气,她笑了.'

  # ---- 一键排版 ----
  check "the writing window takes the real keys ($at)" keys_go_to $writing || return 1
  xdotool key ctrl+shift+l
  check "Ctrl+Shift+L opens 一键排版 ($at)" drive wait $layout 20000 || return 1
  check "the preview says what would change ($at)" until_ok 10 drive contains $layout '当前章节将改动'
  check "the editor is untouched by the preview ($at)" editor_is $'    他说,"你好..."\r\n\r\n    屋里一股血腥气,她笑了.'
  snap $layout "publish-layout-${dpi}dpi"
  drive click $layout 应用
  check "应用 lays the chapter out ($at)" until_ok 10 editor_is "$laid_out"
  check "the dialog says how to take it back ($at)" until_ok 10 drive contains $layout 'Ctrl+Z'
  check "一键排版 takes the real keys ($at)" keys_go_to $layout || return 1
  xdotool key Escape
  check "Escape closes 一键排版 ($at)" drive gone $layout 10000 || return 1

  # ---- 发布检查 ----
  check "the writing window takes the real keys again ($at)" keys_go_to $writing || return 1
  xdotool key F7
  check "F7 opens 发布检查 ($at)" drive wait $check 20000 || return 1
  check "the list's word is found in the chapter ($at)" until_ok 10 results_hold '【血腥】'
  snap $check "publish-check-${dpi}dpi"
  check "发布检查 takes the real keys ($at)" keys_go_to $check || return 1
  drive select $check $results 0
  check "the focus is in the results ($at)" until_ok 5 focus_on $check "$results*"
  xdotool key Return
  check "Enter puts the writing window in front ($at)" until_ok 10 keys_go_to $writing || return 1
  xdotool key Delete
  check "Delete takes the selected hit out ($at)" until_ok 10 editor_is "$fixed"
  check "the check follows the fix ($at)" until_ok 10 drive contains $check '这一章没有查到问题。'
  drive click $check 关闭
  check "发布检查 closes ($at)" drive gone $check 10000

  # ---- Exported, the dialog saying there is nothing left to check ----
  check "the writing window takes the real keys for the export ($at)" keys_go_to $writing || return 1
  xdotool key ctrl+e
  check "Ctrl+E opens 导出全书 ($at)" drive wait 导出全书 20000 || return 1
  check "it says nothing is left to check ($at)" until_ok 10 drive contains 导出全书 '发布检查：没有查到问题'
  file=$dir/小说大纲/book.txt
  export_book "$file" "$at" || return 1
  check "the export holds the chapter laid out and fixed, byte for byte ($at)" cmp "$file" "$work/expected"

  close_writing_window "$at" || return 1
  close_main_window "$run" "$at"
}

for dpi in 96 144; do
  export PENLOOM_DPI=$dpi
  dir=$(make_program_folder "$exe")
  # The author's own list, in GBK as Notepad of a Chinese Windows saves it.
  gbk $'# 平台会拦的词\r\n血腥\r\n' >"$dir/小说数据/敏感词.txt"
  log=$work/penloom-$dpi.log
  "$root/scripts/wine-run" "$dir/Penloom.exe" >"$log" 2>&1 &
  run=$!
  main_window_appears "($dpi dpi)" "$dir" "$run" "$log" || continue
  if ! journey $dpi "$dir"; then
    give_up "publish-stuck-${dpi}dpi" "$dir" "$run" "$log"
    continue
  fi
  [ "$failures" -eq 0 ] && rm -rf "$dir"
done

stop_display
[ "$failures" -eq 0 ] && rm -rf "$work"
echo "$failures failed"
[ "$failures" -eq 0 ]
