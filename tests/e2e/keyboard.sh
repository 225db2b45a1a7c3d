#!/usr/bin/env bash
# An author's whole session with the keyboard only, at 96 and 144 dpi: real keys through XTEST, sent
# where the keyboard focus is, as a person types them. 开始码字 reached with Tab and pressed with Enter,
# a chapter named and written (a Tab in its text), the editor left with Ctrl+Tab, 新章 pressed with
# Space, the writing window closed with its 关闭 button and Enter, the pages switched with Ctrl+Tab and
# Ctrl+Shift+Tab (on the way the history manager opened with Enter and closed with Esc), the program
# closed with Alt+F4; every message box answered with Enter. Then the chapter is read back from the store.
set -uo pipefail
exe=$1
driver=$2
store_dump=$3
source "$(dirname "$0")/lib.sh"
source "$root/scripts/display.sh"
start_display

work=$(mktemp -d /tmp/penloom-keyboard-XXXXXX)
source "$root/tests/e2e/keys.sh"
main=软件主界面 writing=码字窗口
# Control ids of 码字窗口, in the order of its definition from 1000.
name=1001 new_chapter=1002 delete=1003 list=1004 editor=1007

chapter_name='第一章 雾起江城'
# A Tab between the sentences: the editor keeps it as a character.
chapter_text=$'江城的雾来得早。\t沈砚舟立在船头，听见对岸有人吹笛。'

# keys_to TITLE PATTERN: the program gives the keyboard focus to its control PATTERN of TITLE, and keys go
# there. Now and then Wine activates a window without moving the X focus to it (seen for the message box
# after Alt+F4, most often when the mouse had clicked just before); a window manager would move it, so it is
# moved here, and said.
keys_to() {
  x_focus_moved=
  until_ok 10 focus_on "$1" "$2" || return 1
  until_ok 2 x_focus_on "$1" && return 0
  echo "note: Wine activated $1 and left the X focus on $(xdotool getwindowfocus getwindowname); moved to $1"
  x_focus_moved=yes
  xdotool windowfocus --sync "$(x_window "$1")"
  until_ok 5 x_focus_on "$1"
}
# answer_box WHAT: the message box 信息： comes up confirming the backup, takes the keys, and Enter answers it.
answer_box() {
  check "$1: 信息： confirms the backup" until_ok 20 drive contains '信息：' 小说文件备份成功 || return 1
  check "$1: its 确定 has the keyboard focus" keys_to '信息：' '* Button 确定' || return 1
  xdotool key Return
  if ! drive gone '信息：' 5000 && [ -n "$x_focus_moved" ]; then
    # A key that came right after the X focus was moved by hand can miss; the box is still there to take another.
    echo "note: Enter pressed again after the X focus was moved"
    xdotool key Return
  fi
  check "$1: Enter answers it" drive gone '信息：' 20000
}

page_is() { [ "$(drive page $main | tr -d '\r')" = "$1" ]; }

# history_manager: on the music page, 历史记录管理器 pressed with Enter and the window it opens closed with Esc.
history_manager() {
  check "Tab reaches 历史记录管理器" tab_to $main '* Button 历史记录管理器' 12 || return 1
  local button
  button=$(control_id $main)
  xdotool key Return
  check "Enter opens 历史管理 with the focus in its box" keys_to 历史管理 '* Edit*' || return 1
  xdotool key Escape
  check "Esc closes it" drive gone 历史管理 10000 || return 1
  check "the focus is back on 历史记录管理器" keys_to $main "$button *"
}

# journey: one session in the Penloom.exe running from $dir; it stops at the first step that leaves the
# keys going somewhere else than the next steps need.
journey() {
  # ---- The start page: Tab to 开始码字, Enter ----
  check "the main window takes the keys ($dpi dpi)" until_ok 10 x_focus_on $main || return 1
  check "Tab reaches 开始码字 ($dpi dpi)" tab_to $main '* PenloomPicture 开始码字' 12 || return 1
  local start
  start=$(control_id $main)
  snap $main "keyboard-focus-button-${dpi}dpi"
  xdotool key shift+Tab
  check "Shift+Tab leaves 开始码字" until_ok 5 focus_left $main "$start"
  xdotool key Tab
  check "Tab comes back to it" until_ok 5 focus_on $main '* PenloomPicture 开始码字' || return 1
  xdotool key Return
  check "Enter on 开始码字 opens the writing window ($dpi dpi)" drive wait $writing 20000 || return 1
  check "the writing window opens with the focus in 名称" keys_to $writing "$name *" || return 1

  # ---- A chapter named and written ----
  check "the chapter's name typed" type_in $writing $name "$chapter_name" || return 1
  check "Tab reaches the editor" tab_to $writing "$editor *" 6 || return 1
  check "down the chapter column first ($path)" test "$path" = "$name $new_chapter $delete $list $editor"
  check "the chapter's text typed, its Tab a character in the editor" type_in $writing $editor "$chapter_text" || return 1
  drive savetext $writing $editor "$work/typed-$dpi"
  check "the editor holds the text with its tab" cmp -s "$work/typed-$dpi" "$work/text"
  xdotool key ctrl+Tab
  check "Ctrl+Tab leaves the editor" until_ok 5 focus_left $writing $editor || return 1
  drive savetext $writing $editor "$work/left-$dpi"
  check "and types nothing into it" cmp -s "$work/left-$dpi" "$work/text"

  # ---- On to 新章 past the colour pickers ----
  local background closer
  background=$(drive id $writing after:背景颜色： | tr -d '\r')
  check "Tab reaches the picker 背景颜色" tab_to $writing "$background PenloomColourPicker*" 6 &&
    snap $writing "keyboard-focus-colour-${dpi}dpi"
  check "Tab reaches 新章" tab_to $writing '* Button 新章' 10 || return 1
  xdotool key space
  check "Space on 新章 makes a new chapter" \
    until_ok 10 eval '[ "$(drive items $writing $list | tr -d "\r")" = "$(printf "%s\n> " "$chapter_name")" ]'

  # ---- The writing window closed with its own button ----
  check "新章 leaves the focus in 名称 for the new chapter's name" until_ok 5 focus_on $writing "$name Edit " || return 1
  closer=$(drive id $writing showing:关闭 | tr -d '\r')
  check "Shift+Tab goes from 名称 back round to the window's 关闭" \
    tab_to $writing "$closer PenloomPicture 关闭" 1 shift+Tab || return 1
  xdotool key Return
  answer_box "关闭 pressed with Enter ($dpi dpi)" || return 1
  check "the writing window is closed" drive gone $writing 20000 || return 1

  # ---- The pages, switched from the keyboard ----
  if ! check "the main window takes the keys again after the writing window" keys_to $main '[0-9]*'; then
    # Its 码字 button clicked, as the author would have to, to check the rest (a click on the drag band
    # would start a move that swallows the keys).
    xdotool mousemove --window "$(x_window $main)" $((103 * dpi / 96)) $((53 * dpi / 96)) click 1
    until_ok 10 x_focus_on $main || return 1
  fi
  check "the start page is shown" page_is 0
  local page
  for page in 1 2 3 4; do
    xdotool key ctrl+Tab
    check "Ctrl+Tab shows page $page" until_ok 5 page_is $page || return 1
    if [ "$page" = 2 ]; then history_manager || return 1; fi
  done
  for page in 3 2 1 0; do
    xdotool key ctrl+shift+Tab
    check "Ctrl+Shift+Tab shows page $page" until_ok 5 page_is $page || return 1
  done

  # ---- Alt+F4 ----
  check "the main window has the X focus for Alt+F4" until_ok 10 x_focus_on $main || return 1
  xdotool key alt+F4
  answer_box "Alt+F4 on the main window ($dpi dpi)" || return 1
  check "Penloom ends ($dpi dpi)" until_ok 30 ended "$run" || return 1
  wait "$run"
  check "Penloom ends with 0 ($dpi dpi)" test $? -eq 0
}

gbk "$chapter_name" >"$work/name"
gbk "$chapter_text" >"$work/text"

for dpi in 96 144; do
  export PENLOOM_DPI=$dpi
  dir=$(make_program_folder "$exe")
  log=$work/penloom-$dpi.log
  "$root/scripts/wine-run" "$dir/Penloom.exe" >"$log" 2>&1 &
  run=$!
  main_window_appears "($dpi dpi)" "$dir" "$run" "$log" || continue
  if ! journey; then
    give_up "keyboard-stuck-${dpi}dpi" "$dir" "$run" "$log"
    continue
  fi

  # ---- The chapter, read back ----
  dump=$("$root/scripts/wine-run" "$store_dump" "$dir/小说数据/data.edb" "$work/store-$dpi")
  check "the store opens and is sound ($dpi dpi)" test $? -eq 0
  check "it holds the chapter and the new one" test "$(echo "$dump" | tr -d '\r' | tr '\n' ' ')" = '1 live 2 live '
  check "record 1: the chapter's name as typed" cmp -s "$work/store-$dpi/1.name" "$work/name"
  check "record 1: its text as typed, tab and all" cmp -s "$work/store-$dpi/1.text" "$work/text"
  check "the chapter's file holds the text" cmp -s "$dir/小说文件/$chapter_name.txt" "$work/text"
  [ "$failures" -eq 0 ] && rm -rf "$dir"
done

stop_display
[ "$failures" -eq 0 ] && rm -rf "$work"
echo "$failures failed"
[ "$failures" -eq 0 ]
