#!/usr/bin/env bash
# The real Penloom.exe in a fresh program folder, at 96 and 144 dpi: 帮助 opens page 4, the update page
# shows the offline page (this machine has no network), the checksums are those md5sum, sha1sum and
# zlib give for the same files, and every page of 说明夹 is photographed.
set -uo pipefail
exe=$1
driver=$2
source "$(dirname "$0")/lib.sh"
source "$root/scripts/display.sh"
start_display

# has_sums FILE SUMS_TEXT: the text names MD5, SHA1 and CRC32 of the file as other programs compute them.
has_sums() {
  local md5 sha1 crc
  md5=$(md5sum "$1" | cut -d' ' -f1 | tr a-f A-F)
  sha1=$(sha1sum "$1" | cut -d' ' -f1 | tr a-f A-F)
  crc=$(python3 -c 'import sys, zlib; print("%08X" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$1")
  grep -q "$md5" "$2" && grep -q "$sha1" "$2" && grep -q "CRC32：$crc" "$2" && grep -q "大小：$(stat -c %s "$1") 字节" "$2"
}

for dpi in 96 144; do
  export PENLOOM_DPI=$dpi
  dir=$(make_program_folder "$exe")
  "$root/scripts/wine-run" "$dir/Penloom.exe" >"$dir.log" 2>&1 &
  pid=$!
  main_window_appears "($dpi dpi)" "$dir" "$pid" "$dir.log" || continue
  sleep 1

  drive click '软件主界面' 帮助
  check "帮助 shows page 4" test "$(drive page '软件主界面' | tr -d '\r')" = 4
  offline="Z:${dir//\//\\}\\index.htm"
  check "the update page goes to the offline page ($dpi dpi)" until_ok 10 drive has '软件主界面' "$offline"
  check "the offline page is shown, with its title" drive has '软件主界面' '无标题文档'

  sums=$(mktemp)
  check "the program's checksums are its file's" until_ok 30 eval \
    'drive textunder 软件主界面 "本机的 Penloom 主程序" "$sums" && has_sums "$dir/Penloom.exe" "$sums"'
  check "the offline page's checksums are its file's" until_ok 10 eval \
    'drive textunder 软件主界面 "本机安装的数据文件" "$sums" && has_sums "$dir/index.htm" "$sums" && has_sums "$dir/Inkhall.url" "$sums"'
  rm -f "$sums"

  page=0
  for name in notes help history update about; do
    check "说明夹 shows page $page" drive tab '软件主界面' $page
    sleep 0.5
    shot '软件主界面' "help-$page-$name-${dpi}dpi"
    page=$((page + 1))
  done

  close_main_window "$pid" "$dpi dpi"
  rm -rf "$dir" "$dir.log"
done

stop_display
echo "$failures failed"
[ "$failures" -eq 0 ]
