#!/usr/bin/env bash
# The music page of the real Penloom.exe, driven from outside: a song opened through the system's open
# dialog plays to its end and the list moves on through the songs after it, then stops; the history
# manager shows the file. Screenshots at 96 and 144 dpi.
set -uo pipefail
exe=$1
driver=$2
song=$3
source "$(dirname "$0")/lib.sh"
source "$root/scripts/display.sh"
start_display

# Control ids of 软件主界面: 1000 plus the place in its definition.
id_of() {
  python3 - "$root/app/forms/forms.cpp" "$1" <<'PY'
import re, sys
s = open(sys.argv[1], encoding='utf-8').read()
start = s.index('const ControlDef kMainControls[] = {')
names = re.findall(r'\.name = u8"([^"]+)"', s[start:s.index('};', start)])
print(1000 + names.index(sys.argv[2]))
PY
}
list=$(id_of 列表框1) caption=$(id_of 音乐目录)
win_path() { printf 'Z:%s' "${1//\//\\}"; }
# The list keeps no texts of its own: its selection and count are read, and what an item holds is the
# caption a pick of it shows.
selection_is() { [ "$(drive selection 软件主界面 "$list" | tr -d '\r')" = "$1" ]; }
shows() { caption_is "$2" && selection_is "$1"; }
caption_is() { [ "$(drive gettext 软件主界面 "$caption" | tr -d '\r')" = "$1" ]; }

for dpi in 96 144; do
  export PENLOOM_DPI=$dpi
  dir=$(make_program_folder "$exe")
  mkdir "$dir/歌"
  # Six-second songs: each state of the list lasts long enough to be seen from outside on a loaded
  # machine, where one look (a driver process under Wine) can take a second or more.
  for n in a b x; do cp "${song%/*}/long.mp3" "$dir/歌/$n.mp3"; done
  a=$(win_path "$dir/歌/a.mp3") b=$(win_path "$dir/歌/b.mp3") x=$(win_path "$dir/歌/x.mp3")
  # Opened before: b, then a; the list shows a above b.
  printf '%s\r\n%s\r\n' "$b" "$a" | iconv -f UTF-8 -t GBK >"$dir/歌曲目录.gq"
  "$root/scripts/wine-run" "$dir/Penloom.exe" >"$dir/penloom.log" 2>&1 &
  wine_run=$!
  main_window_appears "($dpi dpi)" "$dir" "$wine_run" "$dir/penloom.log" || continue
  drive click '软件主界面' 音乐
  check "the list holds the file's two songs, none selected" until_ok 10 selection_is '-1 of 2'
  drive select 软件主界面 "$list" 0
  check "the top item is the song opened last" until_ok 5 caption_is "$a"
  drive select 软件主界面 "$list" 1
  check "below it the one before" until_ok 5 caption_is "$b"
  drive click '软件主界面' 音乐
  check "音乐 reloads the list: nothing selected" until_ok 5 selection_is '-1 of 2'

  # 打开: the system's open dialog, a path typed into its name box, then its own 打开 button.
  drive click '软件主界面' 打开 &
  clicker=$!
  check "the open dialog appears ($dpi dpi)" drive wait 打开 20000
  drive settext 打开 1148 "$x"
  drive clickin 打开 1
  wait "$clicker"
  check "the opened song is named" caption_is "$x"
  check "and added at the bottom, the selection left alone" selection_is '-1 of 3'
  sleep 0.3
  shot 软件主界面 "music-page-playing-${dpi}dpi"
  # x ends and the top song plays, then each one below it, then the list ends.
  check "x's end plays the top song" until_ok 20 shows '0 of 3' "$a"
  check "a's end plays the next" until_ok 20 shows '1 of 3' "$b"
  check "b's end plays the last" until_ok 20 shows '2 of 3' "$x"
  check "after the last song nothing is selected and no song named" until_ok 20 shows '-1 of 3' ''
  check "the file gained the opened song" test "$(iconv -f GBK -t UTF-8 "$dir/歌曲目录.gq" | tr -d '\r' | tail -1)" = "$x"

  drive click '软件主界面' 历史记录管理器 &
  clicker=$!
  check "the history manager opens ($dpi dpi)" drive wait 历史管理 20000
  check "it shows the file in file order" drive contains 历史管理 "$b"
  snap_ok=$(sleep 0.3; shot 历史管理 "music-history-${dpi}dpi")
  echo "$snap_ok"
  cp "$dir/歌曲目录.gq" "$dir/before.gq"
  drive close 历史管理
  wait "$clicker"
  check "closed unchanged, the file keeps its bytes" cmp -s "$dir/歌曲目录.gq" "$dir/before.gq"

  # Closed while a six-second song plays: the program still ends at once, with 0.
  cp "${song%/*}/long.mp3" "$dir/歌/long.mp3"
  long=$(win_path "$dir/歌/long.mp3")
  printf '%s\r\n' "$long" | iconv -f UTF-8 -t GBK >>"$dir/歌曲目录.gq"
  drive click '软件主界面' 音乐
  drive select 软件主界面 "$list" 0
  check "the long song is on top" until_ok 5 caption_is "$long"
  drive enter 软件主界面 "$list"
  sleep 1
  closing=$SECONDS
  close_main_window "$wine_run" "$dpi dpi"
  check "closed while playing, it ended within 10 s" test $((SECONDS - closing)) -le 10
  [ "$failures" -eq 0 ] && rm -rf "$dir"
done

stop_display
echo "$failures failed"
[ "$failures" -eq 0 ]
