# Sourced by the benchmarks that run the real Penloom.exe under Wine, after `bench` names the script:
# the Windows build's program and the journeys' driver, a virtual display, and at the end whatever a run
# left (a program still running, its folder, a work folder) removed.
#   PENLOOM_WIN_BUILD  the Windows build folder (default build/win)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
win=${PENLOOM_WIN_BUILD:-$root/build/win}
exe=$win/app/Penloom.exe
driver=$win/tests/e2e/e2e_driver.exe
summary=${PENLOOM_BENCH_SUMMARY:-/dev/null}
for f in "$exe" "$driver"; do
  [ -f "$f" ] || { echo "$bench: $f is missing; build the win preset first" >&2; exit 1; }
done

source "$root/tests/e2e/lib.sh"
source "$root/scripts/display.sh"

work= dir= run_pid= pen_pid= watch_pid=
cleanup() {
  [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null
  [ -n "$pen_pid" ] && kill "$pen_pid" 2>/dev/null
  if [ -n "$run_pid" ]; then
    [ -n "$pen_pid" ] || kill "$run_pid" 2>/dev/null
    wait "$run_pid" 2>/dev/null
  fi
  stop_display
  rm -rf ${work:+"$work"} ${dir:+"$dir"}
}
trap cleanup EXIT
start_display || exit 1

# median: the middle of the numbers on standard input (the mean of the two middle ones for an even count).
median() { sort -n | awk '{v[NR] = $1} END {if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
