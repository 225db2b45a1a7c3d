#!/usr/bin/env bash
# A book written, reordered and searched from outside, at 96 dpi: three chapters written in the writing
# window, moved with real Alt+Up / Alt+Down and with 上移章节 / 下移章节 from the chapter list's right-click
# menu (a real right click, the item chosen with the arrow keys), the new order checked in the list; the
# whole book searched with a real Ctrl+Shift+F and the word typed with real keys, the results checked row by
# row and one opened with Enter; everything closed with the backups answered, then the order read back from
# the store.
set -uo pipefail
exe=$1
driver=$2
store_dump=$3
source "$(dirname "$0")/lib.sh"
source "$root/scripts/display.sh"
start_display

work=$(mktemp -d /tmp/penloom-book-XXXXXX)
source "$root/tests/e2e/keys.sh"
main=软件主界面 writing=码字窗口 finder=全书查找
# Control ids in the order of each window's definition from 1000.
name=1001 list=1004 editor=1007
find_box=1001 results=1004
export PENLOOM_DPI=96

# What the author types ("\n" is the Enter key, which leaves an empty line and indents the next paragraph).
# 桂花 is in the first chapter once and in the third on two lines, never in the second.
ch1_name='第一章 雾锁江城'
ch1_keys='    江城的雾来得早，桂花香从巷口飘来。\n沈砚舟立在船头，听见对岸有人吹笛。'
ch2_name='第二章 故人来信'
ch2_keys='    信封上的字迹很熟，是师兄写的。\n落款是“砚”。'
ch3_name='第三章 长夜'
ch3_keys='    桂花落了一地，夜深了。\n他推开窗，桂花的影子还在墙上。'
word=桂花
for ch in 1 2 3; do
  n=ch${ch}_name k=ch${ch}_keys
  gbk "${!n}" >"$work/ch$ch.name"
  keys=${!k}
  # The store keeps a chapter's text without its leading spaces.
  gbk "${keys//\\n/$'\r\n\r\n    '}" | tail -c +5 >"$work/ch$ch.stored"
done

# The export: each chapter its name on a line, a blank line, its text ended by a line end; a blank line
# between chapters; CR LF throughout; chapters in list order (2, 3, 1 after the moves).
for ch in 2 3 1; do
  n=ch${ch}_name k=ch${ch}_keys
  keys=${!k}
  [ "$ch" = 2 ] || printf '\r\n'
  printf '%s\r\n\r\n%s\r\n' "${!n}" "${keys//\\n/$'\r\n\r\n    '}" | sed '3s/^    //'
done >"$work/expected-utf8"
iconv -f UTF-8 -t GBK "$work/expected-utf8" >"$work/expected-GBK"
iconv -f UTF-8 -t GB18030 "$work/expected-utf8" >"$work/expected-GB18030"
{ printf '\xef\xbb\xbf'; cat "$work/expected-utf8"; } >"$work/expected-UTF-8"

items_are() { [ "$(drive items $writing $list | tr -d '\r')" = "$1" ]; }
# list A B C SELECTED: the list's expected lines, item SELECTED (0-based) marked as selected.
listed() {
  local i=0 out= sel=${!#}
  for item in "${@:1:$#-1}"; do
    [ "$i" -eq "$sel" ] && out+="> "
    out+="$item"$'\n'
    i=$((i + 1))
  done
  printf '%s' "${out%$'\n'}"
}

journey() {
  check "开始码字 clicked" until_ok 20 drive click $main 开始码字
  check "the writing window opens" drive wait $writing 20000 || return 1
  check "the shipped store shows one blank chapter" until_ok 10 items_are '> ' || return 1

  # ---- Three chapters ----
  for ch in 1 2 3; do
    n=ch${ch}_name k=ch${ch}_keys
    drive keys $writing $name "${!n}"
    check "chapter $ch typed" drive keys $writing $editor "${!k}"
    [ "$ch" -lt 3 ] && drive click $writing 新章
  done
  check "the list names the three chapters in the order written, the last selected" \
    until_ok 10 items_are "$(listed "$ch1_name" "$ch2_name" "$ch3_name" 2)" || return 1

  # ---- Moved with Alt+Up / Alt+Down ----
  check "the writing window takes the real keys" keys_go_to $writing || return 1
  xdotool key alt+Up
  check "Alt+Up moves chapter 3 above chapter 2 and keeps it selected" \
    until_ok 10 items_are "$(listed "$ch1_name" "$ch3_name" "$ch2_name" 1)"
  check "the moved chapter stays on screen" shows $writing $name "$ch3_name"
  drive select $writing $list 0
  check "chapter 1 shown" until_ok 10 shows $writing $name "$ch1_name"
  check "the writing window still takes the real keys" keys_go_to $writing || return 1
  xdotool key alt+Down
  check "Alt+Down moves chapter 1 below chapter 3" \
    until_ok 10 items_are "$(listed "$ch3_name" "$ch1_name" "$ch2_name" 1)"
  xdotool key alt+Down
  check "Alt+Down again moves it to the end" \
    until_ok 10 items_are "$(listed "$ch3_name" "$ch2_name" "$ch1_name" 2)"
  xdotool key alt+Down
  sleep 0.5
  check "the last chapter does not go further down" items_are "$(listed "$ch3_name" "$ch2_name" "$ch1_name" 2)"

  # ---- Moved from the list's right-click menu: 上移章节 is its fourth item, 下移章节 its fifth ----
  drive select $writing $list 1
  check "chapter 2 shown" until_ok 10 shows $writing $name "$ch2_name"
  check "上移章节 picked from the right-click menu on chapter 2" list_menu $writing $list 1 4
  check "上移章节 moves chapter 2 to the top" \
    until_ok 10 items_are "$(listed "$ch2_name" "$ch3_name" "$ch1_name" 0)"
  drive select $writing $list 0
  check "下移章节 picked from the right-click menu on chapter 2" list_menu $writing $list 0 5
  check "下移章节 moves it back below chapter 3" \
    until_ok 10 items_are "$(listed "$ch3_name" "$ch2_name" "$ch1_name" 1)"
  check "上移章节 picked again" list_menu $writing $list 1 4
  check "the order is 2, 3, 1" until_ok 10 items_are "$(listed "$ch2_name" "$ch3_name" "$ch1_name" 0)"
  check "chapter 2 is on screen with its own text" shows $writing $name "$ch2_name"
  drive savetext $writing $editor "$work/shown2"
  check "the editor holds chapter 2's text" cmp -s "$work/shown2" "$work/ch2.stored"
  snap $writing book-writing-reordered

  # ---- The whole book searched ----
  check "the writing window takes the real keys for the search" keys_go_to $writing || return 1
  xdotool key ctrl+shift+f
  check "Ctrl+Shift+F opens $finder" drive wait $finder 20000 || return 1
  check "the focus is in its search box" until_ok 10 focus_on $finder "$find_box *" || return 1
  check "$finder takes the real keys" keys_go_to $finder || return 1
  check "$word typed into the search box" type_in $finder $find_box "$word" || return 1
  check "the results tell two chapters and three matches" until_ok 20 drive contains $finder '2 章中共 3 处'
  local rows
  rows=$(printf '> %s\n%s\n%s' \
    "$ch3_name（2 处）：桂花落了一地，夜深了。" \
    "$ch3_name（2 处）：他推开窗，桂花的影子还在墙上。" \
    "$ch1_name（1 处）：江城的雾来得早，桂花香从巷口飘来。")
  check "the results list each matching line in the book's new order" \
    until_ok 10 eval '[ "$(drive items $finder $results | tr -d "\r")" = "$rows" ]'
  snap $finder book-find-results
  check "Tab reaches the results" tab_to $finder "$results *" 4 || return 1
  xdotool key Down Down Return
  check "Enter on the last result opens chapter 1, the last in the list" \
    until_ok 10 items_are "$(listed "$ch2_name" "$ch3_name" "$ch1_name" 2)"
  check "chapter 1 on screen" until_ok 10 shows $writing $name "$ch1_name"
  drive close $finder
  check "$finder closes" drive gone $finder 10000

  # ---- The book exported in each encoding ----
  local encoding file
  for encoding in GBK GB18030 UTF-8; do
    file=$dir/小说大纲/book-$encoding.txt
    check "the writing window takes the real keys for the export" keys_go_to $writing || return 1
    xdotool key ctrl+e
    check "Ctrl+E opens 导出全书 ($encoding)" drive wait 导出全书 20000 || return 1
    case $encoding in
      GBK) drive click 导出全书 GBK ;;
      GB18030) drive click 导出全书 GB18030 ;;
      UTF-8) drive click 导出全书 'UTF-8（带 BOM）' ;;
    esac
    export_book "$file" "$encoding" || return 1
    check "the $encoding export holds the chapters in list order, byte for byte" cmp "$file" "$work/expected-$encoding"
  done

  # ---- Closed with the backups answered ----
  close_writing_window || return 1
  close_main_window "$run" "96 dpi"
}

dir=$(make_program_folder "$exe")
log=$work/penloom.log
"$root/scripts/wine-run" "$dir/Penloom.exe" >"$log" 2>&1 &
run=$!
if main_window_appears "" "$dir" "$run" "$log"; then
  if ! journey; then
    give_up "book-stuck" "$dir" "$run" "$log"
  else
    # ---- The order, read back ----
    dump=$("$root/scripts/wine-run" "$store_dump" "$dir/小说数据/data.edb" "$work/store")
    check "the store opens and is sound" test $? -eq 0
    check "it holds three live chapters" test "$(echo "$dump" | tr -d '\r' | tr '\n' ' ')" = '1 live 2 live 3 live '
    rec=1
    for ch in 2 3 1; do
      check "record $rec: chapter $ch's name" cmp -s "$work/store/$rec.name" "$work/ch$ch.name"
      check "record $rec: chapter $ch's text" cmp -s "$work/store/$rec.text" "$work/ch$ch.stored"
      rec=$((rec + 1))
    done
  fi
fi

stop_display
[ "$failures" -eq 0 ] && rm -rf "$dir" "$work"
echo "$failures failed"
[ "$failures" -eq 0 ]
