#!/usr/bin/env bash
# Time to open the writing window on a book of many chapters in the real Penloom.exe under Wine.
#   writing.open_5000_ms   from clicking 开始码字 until the writing window lists 5,000 chapters and shows
#                          the first, painted; median of the runs (target: under 1,000)
# The names come from a main file laid out here the way the installed one is; the first chapter's text
# is typed in through the window once, so opening also reads a value.
# Summary lines go to $PENLOOM_BENCH_SUMMARY when set.
#   PENLOOM_WIN_BUILD  the Windows build folder (default build/win; see lib.sh)
set -uo pipefail
bench=open_many
runs=5 chapters=5000
source "$(dirname "$0")/lib.sh"

# Control ids of 码字窗口, in the order of its definition from 1000.
editor=1007 list=1004 count=1010

dir=$(make_program_folder "$exe")
# The installed header and field table, then one 520-byte record per chapter: header word, no text yet,
# the name in GBK.
python3 - "$dir/小说数据/DATA.EDB" "$chapters" <<'PY'
import struct, sys
path, n = sys.argv[1], int(sys.argv[2])
head = bytearray(open(path, 'rb').read()[:260])
struct.pack_into('<I', head, 16, n)
with open(path, 'wb') as f:
    f.write(head)
    for i in range(1, n + 1):
        name = ('第%d章 夜色如墨' % i).encode('gbk')
        f.write(struct.pack('<II', 0, 0) + name + b'\0' * (512 - len(name)))
PY

"$root/scripts/wine-run" "$dir/Penloom.exe" </dev/null >/dev/null 2>&1 &
run_pid=$!
drive wait 软件主界面 60000 >/dev/null || { echo "open_many: main window did not appear" >&2; exit 1; }
pen_pid=$(penloom_pid "$dir" | head -1)

close_writing() {
  # The close waits for its backup confirmation, so it runs beside the answer.
  drive click 码字窗口 关闭 &
  drive wait '信息：' 20000 >/dev/null && drive click '信息：' 确定
  wait $!
  drive gone 码字窗口 20000 || { echo "open_many: writing window did not close" >&2; exit 1; }
}

drive click 软件主界面 开始码字
drive wait 码字窗口 20000 >/dev/null || { echo "open_many: writing window did not appear" >&2; exit 1; }
text=城南的老槐树下只剩一盏昏黄的灯
drive settext 码字窗口 $editor "$text"
length=${#text}
[ "$(drive gettext 码字窗口 $count | tr -d '\r')" = "$length" ] || { echo "open_many: text not counted" >&2; exit 1; }
close_writing || exit 1

: >"$dir/open"
for _ in $(seq $runs); do
  sleep 0.5
  drive opentime 软件主界面 开始码字 码字窗口 $editor "$length" | tr -d '\r' >>"$dir/open" || exit 1
  listed=$(drive items 码字窗口 $list | wc -l)
  [ "$listed" = "$chapters" ] || { echo "open_many: $listed chapters listed, not $chapters" >&2; exit 1; }
  close_writing || exit 1
done
echo "open (ms): $(tr '\n' ' ' <"$dir/open")"
echo "writing.open_5000_ms $(median <"$dir/open")" | tee -a "$summary"
