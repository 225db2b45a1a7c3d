#!/usr/bin/env bash
# The 章节历史 window under Wine, measured in-process by bench/win/bench_history_open.cpp:
#   history.open_500_ms   from the key until the window lists a chapter's 500 versions and shows the
#                         newest compared with the editor's text, painted; median of 7 (target: under 200)
# Summary lines go to $PENLOOM_BENCH_SUMMARY when set.
#   PENLOOM_WIN_BUILD  the Windows build folder (default build/win)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=${PENLOOM_WIN_BUILD:-$root/build/win}/bench/win/bench_history_open.exe
summary=${PENLOOM_BENCH_SUMMARY:-/dev/null}
[ -f "$exe" ] || { echo "history_open: $exe is missing; build the win preset first" >&2; exit 1; }
source "$root/scripts/display.sh"
trap stop_display EXIT
start_display || exit 1
out=$("$root/scripts/wine-run" "$exe" </dev/null | tr -d '\r') || { echo "history_open: the benchmark failed" >&2; exit 1; }
echo "$out" | grep -v '^history\.'
echo "$out" | grep '^history\.open_500_ms ' | tee -a "$summary"
