#!/usr/bin/env bash
# Reloading a long song list in the real Penloom.exe under Wine.
#   music.reload_10k_ms   clicking 读取列表 (ReloadSongList) with 10,000 songs in 歌曲目录.gq until the
#                         page is painted again; median of the runs (target: under 50)
# Summary lines go to $PENLOOM_BENCH_SUMMARY when set.
#   PENLOOM_WIN_BUILD  the Windows build folder (default build/win; see lib.sh)
set -uo pipefail
bench=music
runs=7
source "$(dirname "$0")/lib.sh"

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
median=$(printf '%s\n' "${times[@]}" | median)
echo "music.reload_10k_ms $median" | tee -a "$summary"
