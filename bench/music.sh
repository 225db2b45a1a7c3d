#!/usr/bin/env bash
# Reloading a long song list in the real Penloom.exe under Wine.
#   music.reload_10k_ms   clicking 读取列表 (ReloadSongList) with 10,000 songs in 歌曲目录.gq until the
#                         page is painted again; median of the runs (target: under 50)
# Summary lines go to $PENLOOM_BENCH_SUMMARY when set.
#   PENLOOM_WIN_BUILD  the Windows build folder (default build/win)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win=${PENLOOM_WIN_BUILD:-$root/build/win}
exe=$win/app/Penloom.exe
driver=$win/tests/e2e/e2e_driver.exe
summary=${PENLOOM_BENCH_SUMMARY:-/dev/null}
runs=7
for f in "$exe" "$driver"; do
  [ -f "$f" ] || { echo "music: $f is missing; build the win preset first" >&2; exit 1; }
done

source "$root/tests/e2e/lib.sh"
source "$root/scripts/display.sh"
dir=
run_pid=
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
  stop_display
  rm -rf ${dir:+"$dir"}
}
trap cleanup EXIT
start_display || exit 1

dir=$(make_program_folder "$exe")
for i in $(seq 10000); do printf 'D:\\音乐\\连载背景音乐\\第%05d首 夜雨.mp3\r\n' "$i"; done | iconv -f UTF-8 -t GBK >"$dir/歌曲目录.gq"
"$root/scripts/wine-run" "$dir/Penloom.exe" </dev/null >/dev/null 2>&1 &
run_pid=$!
drive wait 软件主界面 60000 >/dev/null || { echo "music: main window did not appear" >&2; exit 1; }
drive click 软件主界面 音乐 >/dev/null 2>&1
times=()
for _ in $(seq $runs); do
  times+=("$(drive clicktime 软件主界面 读取列表 | tr -d '\r')")
  sleep 0.3
done
echo "reload (ms): ${times[*]}"
drive close 软件主界面
drive wait '信息：' 20000 >/dev/null && drive click '信息：' 确定
wait "$run_pid"
run_pid=
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
echo "music.reload_10k_ms $median" | tee -a "$summary"
