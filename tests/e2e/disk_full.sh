#!/usr/bin/env bash
# The disk fills while the author writes: the program folder lies on a small file system of its own,
# which another program fills while a chapter is open. The author is told that the chapter could not be
# written, once and not at every save; the text stays on screen; once there is room the next save
# stores it without a word, and the store read back holds it. Skipped with a message where this machine
# cannot mount a file system.
set -uo pipefail
exe=$1
driver=$2
store_dump=$3
source "$(dirname "$0")/lib.sh"
source "$root/scripts/display.sh"

# Control ids of 码字窗口, in the order of its definition from 1000.
editor=1007
store_told=未能写入章节数据库

work=$(mktemp -d /tmp/penloom-full-XXXXXX)
disk=$work/disk
mkdir "$disk"
# Room for the program and its first files, little more.
size_mb=$(( $(stat -c %s "$exe") / 1048576 + 4 ))
if ! mount -t tmpfs -o "size=${size_mb}m" penloom-full "$disk" 2>/dev/null; then
  echo "skipped: a filling disk (this machine cannot mount a file system)"
  exit 0
fi
wine_run=
cleanup() {
  [ -n "$wine_run" ] && { end_penloom "$dir" "$wine_run"; }
  mountpoint -q "$disk" && umount "$disk"
  mountpoint -q "$disk" || rm -rf "$work"
  stop_display
}
trap cleanup EXIT
start_display

dir=$disk/Penloom
mkdir -p "$dir/小说数据"
cp "$exe" "$dir/Penloom.exe"
cp "$root/installer/payload/DATA.EDB" "$root/installer/payload/DATA.edt" "$dir/小说数据/"
cp "$root/installer/payload/index.htm" "$root/installer/payload/Inkhall.url" "$dir/"

"$root/scripts/wine-run" "$dir/Penloom.exe" >"$work/penloom.log" 2>&1 &
wine_run=$!
main_window_appears "" "$dir" "$wine_run" "$work/penloom.log" || { echo "$failures failed"; exit 1; }
check "开始码字 clicked" until_ok 20 drive click '软件主界面' 开始码字
check "writing window opens" drive wait '码字窗口' 20000
drive settext 码字窗口 $editor '开头一句。'
check "the first words reach the auto-save file" \
  until_ok 10 cmp -s "$dir/自动保存/自动保存文件【勿删】.txt" <(printf '%s' '开头一句。' | iconv -f UTF-8 -t GBK)

# Another program takes every byte left.
dd if=/dev/zero of="$disk/filler" bs=1M status=none 2>/dev/null
dd if=/dev/zero of="$disk/filler-small" bs=4k status=none 2>/dev/null
echo "disk full: $(df -k --output=avail "$disk" | tail -1) KB left"

# A long chapter the store needs new room for.
for i in $(seq 1 400); do printf '第%d段，江城的雾一直没有散。\n' "$i"; done >"$work/long.txt"
drive settextfile 码字窗口 $editor "$work/long.txt"
drive savetext 码字窗口 $editor "$work/shown"

# Two kinds of warning may come up (the auto-save file cannot be written either); the one about the
# store must be among them. Others are answered as they come.
store_box_seen=
answer_warnings() {
  local deadline=$((SECONDS + $1))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if drive wait 警告 500 2>/dev/null; then
      if drive contains 警告 "$store_told"; then
        if [ -z "$store_box_seen" ]; then sleep 0.5; shot 警告 disk-full-store-told; fi
        store_box_seen=$((${store_box_seen:-0} + 1))
      fi
      drive click 警告 确定
      sleep 0.3
    fi
  done
}
answer_warnings 8
check "the author is told the chapter could not be written" test -n "$store_box_seen"
check "told once, not at every save" test "${store_box_seen:-0}" -eq 1
drive savetext 码字窗口 $editor "$work/still-shown"
check "the text stays on screen" cmp -s "$work/still-shown" "$work/shown"

# Room again: the next save stores it without a word.
rm -f "$disk/filler" "$disk/filler-small"
store_box_seen=
answer_warnings 3
check "no warning once there is room" test -z "$store_box_seen"

drive click 码字窗口 关闭 &
clicker=$!
check "码字关闭 confirms the backup" drive wait '信息：' 20000
drive click '信息：' 确定
wait "$clicker"
check "writing window closed" drive gone 码字窗口 10000
close_main_window "$wine_run" "disk full"
wine_run=
"$root/scripts/wine-run" "$store_dump" "$dir/小说数据/data.edb" "$work/store" >/dev/null
check "the store opens sound" test $? -eq 0
check "the store holds the chapter written while the disk was full" cmp -s "$work/store/1.text" "$work/shown"

echo "$failures failed"
[ "$failures" -eq 0 ]
