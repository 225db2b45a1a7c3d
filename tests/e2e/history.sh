#!/usr/bin/env bash
# Chapter history from outside, at 96 and 144 dpi: three chapters written; the first changed, its history
# opened with a real Ctrl+Shift+H, the version compared and restored (the restore itself kept as a version);
# the second deleted and taken back from 最近删除 (picked from the chapter list's right-click menu), which puts
# it at the end of the book; a version named by hand with a real Ctrl+S; everything closed with the backups
# answered and the store read back. At 96 dpi Penloom is then started again on the same folder: the history
# written by the first run is read back and shown.
set -uo pipefail
exe=$1
driver=$2
store_dump=$3
source "$(dirname "$0")/lib.sh"
source "$root/scripts/display.sh"
start_display

work=$(mktemp -d /tmp/penloom-history-XXXXXX)
source "$root/tests/e2e/keys.sh"
main=软件主界面 writing=码字窗口 deleted=最近删除
name=1001 list=1004 editor=1007
label_box=1001
# 章节历史's version list, 最近删除's list.
versions=1005 gone_list=1003

ch1_name='第一章 雾锁江城'
ch1_keys='    江城的雾来得早，桂花香从巷口飘来。\n沈砚舟立在船头，听见对岸有人吹笛。'
ch2_name='第二章 故人来信'
ch2_keys='    信封上的字迹很熟，是师兄写的。\n落款是“砚”。'
ch3_name='第三章 长夜'
ch3_keys='    桂花落了一地，夜深了。'
added='他没有回头。'
for ch in 1 2 3; do
  n=ch${ch}_name k=ch${ch}_keys
  gbk "${!n}" >"$work/ch$ch.name"
  keys=${!k}
  # The store keeps a chapter's text without its leading spaces; the editor shows it so.
  gbk "${keys//\\n/$'\r\n\r\n    '}" | tail -c +5 >"$work/ch$ch.stored"
done

items_are() { [ "$(drive items "$1" "$2" | tr -d '\r')" = "$3" ]; }
# The list's rows without the selection mark.
rows_are() { [ "$(drive items "$1" "$2" | tr -d '\r' | sed 's/^> //')" = "$3" ]; }
# The columns of a tabbed list's rows (cut's field list), one row a line.
columns_are() {
  local got
  got=$(drive items "$1" "$2" | tr -d '\r' | sed 's/^> //' | cut -f"$3")
  [ "$got" = "$4" ] || { printf 'the rows are:\n%s\n' "$got" >&2; return 1; }
}
history_of() { printf '章节历史 - %s' "$1"; }

close_writing() {
  close_writing_window "$1"
}

journey() {
  local dpi=$1 at="$1 dpi" h1 h2
  h1=$(history_of "$ch1_name") h2=$(history_of "$ch2_name")
  check "开始码字 clicked ($at)" until_ok 20 drive click $main 开始码字
  check "the writing window opens ($at)" drive wait $writing 20000 || return 1

  for ch in 1 2 3; do
    n=ch${ch}_name k=ch${ch}_keys
    drive keys $writing $name "${!n}"
    check "chapter $ch typed ($at)" drive keys $writing $editor "${!k}"
    [ "$ch" -lt 3 ] && drive click $writing 新章
  done
  check "three chapters listed ($at)" \
    until_ok 10 rows_are $writing $list "$(printf '%s\n%s\n%s' "$ch1_name" "$ch2_name" "$ch3_name")" || return 1

  # ---- Chapter 1 changed, its history opened with the real keys ----
  drive select $writing $list 0
  check "chapter 1 shown ($at)" until_ok 10 shows $writing $name "$ch1_name" || return 1
  check "a sentence added to chapter 1 ($at)" drive keys $writing $editor "$added"
  check "the writing window takes the real keys ($at)" keys_go_to $writing || return 1
  xdotool key ctrl+shift+h
  check "Ctrl+Shift+H opens the chapter's history ($at)" drive wait "$h1" 20000 || return 1
  check "one version, taken when chapter 1 was left for 新章 ($at)" \
    until_ok 10 columns_are "$h1" $versions 2,3 '离开本章	' || return 1
  check "its 字数 is the chapter's as written ($at)" columns_are "$h1" $versions 4 34
  check "the comparison holds the added sentence ($at)" until_ok 10 drive contains "$h1" "$added"
  check "the status tells one insertion and nothing deleted ($at)" drive contains "$h1" '插入 1 处，删除 0 处'
  snap "$h1" "history-journey-compare-${dpi}dpi"
  # Typing goes on in the writing window; back in the history, the comparison is with the text as it is now.
  drive activate $writing
  check "more typed in the writing window ($at)" drive keys $writing $editor '风停了。'
  drive activate "$h1"
  check "coming back to the history compares with the new text ($at)" until_ok 10 drive contains "$h1" '风停了。'

  drive click "$h1" 恢复此版本
  drive savetext $writing $editor "$work/restored1"
  check "恢复此版本 puts the version's text back in the editor ($at)" until_ok 10 cmp -s "$work/restored1" "$work/ch1.stored"
  check "the text before the restore is kept as a version ($at)" \
    until_ok 10 columns_are "$h1" $versions 2 "$(printf '恢复之前\n离开本章')"
  check "the history window takes the real keys ($at)" keys_go_to "$h1" || return 1
  xdotool key Escape
  check "Escape closes the history ($at)" drive gone "$h1" 10000 || return 1

  # ---- Chapter 2 deleted, taken back from 最近删除 ----
  drive select $writing $list 1
  check "chapter 2 shown ($at)" until_ok 10 shows $writing $name "$ch2_name" || return 1
  drive click $writing 删除 &
  local clicker=$!
  check "delete asks ($at)" drive wait 警告 20000 || return 1
  drive click 警告 确定
  wait "$clicker"
  check "chapter 2 leaves the list ($at)" until_ok 10 rows_are $writing $list "$(printf '%s\n%s' "$ch1_name" "$ch3_name")"
  check "最近删除 picked from the right-click menu, its twelfth item ($at)" list_menu $writing $list 0 12
  check "最近删除 opens ($at)" drive wait $deleted 20000 || return 1
  check "it lists the deleted chapter with its 字数 ($at)" \
    until_ok 10 columns_are $deleted $gone_list 1,3 "$ch2_name	22"
  snap $deleted "history-journey-deleted-${dpi}dpi"
  drive click $deleted 恢复
  check "the chapter comes back at the end of the book ($at)" \
    until_ok 10 items_are $writing $list "$(printf '%s\n%s\n> %s' "$ch1_name" "$ch3_name" "$ch2_name")"
  check "最近删除 no longer lists it ($at)" until_ok 10 drive contains $deleted '最近 30 天没有删除过章节。'
  drive click $deleted 关闭
  check "最近删除 closes ($at)" drive gone $deleted 10000
  drive savetext $writing $editor "$work/restored2"
  check "the restored chapter is on screen with its text ($at)" cmp -s "$work/restored2" "$work/ch2.stored"

  # ---- A version named by hand ----
  check "the writing window takes the real keys for 保存版本 ($at)" keys_go_to $writing || return 1
  xdotool key ctrl+s
  check "Ctrl+S asks for the version's name ($at)" drive wait 保存版本 20000 || return 1
  check "保存版本 takes the real keys ($at)" keys_go_to 保存版本 || return 1
  check "the name typed ($at)" type_in 保存版本 $label_box '发布前 v1' || return 1
  xdotool key Return
  check "Enter saves the version and closes the box ($at)" drive gone 保存版本 10000 || return 1
  check "the writing window takes the real keys again ($at)" keys_go_to $writing || return 1
  xdotool key ctrl+shift+h
  check "the restored chapter's history opens ($at)" drive wait "$h2" 20000 || return 1
  check "it holds the named version over the deleted chapter's own ($at)" \
    until_ok 10 columns_are "$h2" $versions 2,3 "$(printf '手动保存\t发布前 v1\n删除之前\t\n离开本章\t')"
  snap "$h2" "history-journey-named-${dpi}dpi"
  drive click "$h2" 关闭
  check "the history closes ($at)" drive gone "$h2" 10000

  close_writing "$at" || return 1
  close_main_window "$run" "$at"
}

# The first run's history, read back by a second start on the same folder.
second_start() {
  local h1
  h1=$(history_of "$ch1_name")
  check "开始码字 clicked (second start)" until_ok 20 drive click $main 开始码字
  check "the writing window opens (second start)" drive wait $writing 20000 || return 1
  check "the book as the first run left it (second start)" \
    until_ok 10 rows_are $writing $list "$(printf '%s\n%s\n%s' "$ch1_name" "$ch3_name" "$ch2_name")" || return 1
  drive select $writing $list 0
  check "chapter 1 shown (second start)" until_ok 10 shows $writing $name "$ch1_name" || return 1
  check "the writing window takes the real keys (second start)" keys_go_to $writing || return 1
  xdotool key ctrl+shift+h
  check "Ctrl+Shift+H opens chapter 1's history (second start)" drive wait "$h1" 20000 || return 1
  check "the versions of the first run are there (second start)" \
    until_ok 10 columns_are "$h1" $versions 2 "$(printf '恢复之前\n离开本章')"
  drive click "$h1" 关闭
  check "the history closes (second start)" drive gone "$h1" 10000
  close_writing "second start" || return 1
  close_main_window "$run" "second start"
}

for dpi in 96 144; do
  export PENLOOM_DPI=$dpi
  dir=$(make_program_folder "$exe")
  log=$work/penloom-$dpi.log
  "$root/scripts/wine-run" "$dir/Penloom.exe" >"$log" 2>&1 &
  run=$!
  main_window_appears "($dpi dpi)" "$dir" "$run" "$log" || continue
  if ! journey $dpi; then
    give_up "history-stuck-${dpi}dpi" "$dir" "$run" "$log"
    continue
  fi
  check "the history file is beside the store ($dpi dpi)" test -s "$dir/小说数据/章节历史.dat"
  dump=$("$root/scripts/wine-run" "$store_dump" "$dir/小说数据/data.edb" "$work/store-$dpi")
  check "the store opens and is sound ($dpi dpi)" test $? -eq 0
  check "it holds three live chapters ($dpi dpi)" test "$(echo "$dump" | tr -d '\r' | tr '\n' ' ')" = '1 live 2 live 3 live '
  rec=1
  for ch in 1 3 2; do
    check "record $rec: chapter $ch's name ($dpi dpi)" cmp -s "$work/store-$dpi/$rec.name" "$work/ch$ch.name"
    check "record $rec: chapter $ch's text ($dpi dpi)" cmp -s "$work/store-$dpi/$rec.text" "$work/ch$ch.stored"
    rec=$((rec + 1))
  done
  if [ "$dpi" = 96 ]; then
    "$root/scripts/wine-run" "$dir/Penloom.exe" >"$log" 2>&1 &
    run=$!
    if main_window_appears "(second start)" "$dir" "$run" "$log"; then
      second_start || give_up "history-stuck-second-start" "$dir" "$run" "$log"
    fi
  fi
  [ "$failures" -eq 0 ] && rm -rf "$dir"
done

stop_display
[ "$failures" -eq 0 ] && rm -rf "$work"
echo "$failures failed"
[ "$failures" -eq 0 ]
