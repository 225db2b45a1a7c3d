# Sourced by the e2e journeys: a fresh program folder laid out as the installer lays it out,
# the driver, and screenshots of real windows on the X display.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
shots=$root/build/screenshots
mkdir -p "$shots"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); return 1; }
check() { local what=$1; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }
# until_ok SECONDS COMMAND...: runs the command until it succeeds, for at most that long. Only the last
# try's complaints are shown: a window that never came would otherwise be reported once per try.
until_ok() {
  local deadline=$((SECONDS + $1)) said status=0
  shift
  said=$(mktemp)
  until "$@" 2>"$said"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      status=1
      break
    fi
    sleep 0.1
  done
  cat "$said" >&2
  rm -f "$said"
  return $status
}

# make_program_folder EXE -> prints the folder
make_program_folder() {
  local dir
  dir=$(mktemp -d /tmp/penloom-e2e-XXXXXX)
  mkdir "$dir/小说数据"
  cp "$1" "$dir/Penloom.exe"
  cp "$root/installer/payload/DATA.EDB" "$root/installer/payload/DATA.edt" "$dir/小说数据/"
  cp "$root/installer/payload/index.htm" "$root/installer/payload/Inkhall.url" "$dir/"
  echo "$dir"
}

drive() { "$root/scripts/wine-run" "$driver" "$@"; }
# A text as the program stores it (the journeys' texts are all within GBK).
gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }

# penloom_pid FOLDER -> the unix process that is FOLDER/Penloom.exe (not the wine-run or timeout around it)
penloom_pid() {
  local p
  for p in $(pgrep -f -- "$1/Penloom.exe"); do
    [ "$(tr '\0' '\n' <"/proc/$p/cmdline" 2>/dev/null | head -1)" = "$1/Penloom.exe" ] && echo "$p"
  done
}

# x_window TITLE -> X id of the mapped top-level window with that title
x_window() {
  LC_ALL=zh_CN.UTF-8 xwininfo -root -children 2>/dev/null | grep -F "\"$1\"" | awk '{print $1}' | head -1
}

# shot TITLE NAME: saves the window as build/screenshots/NAME.png
shot() {
  local id
  id=$(x_window "$1")
  if [ -z "$id" ]; then fail "no X window titled $1 for screenshot $2"; return 1; fi
  import -window "$id" "$shots/$2.png" 2>/dev/null && echo "screenshot: $shots/$2.png"
}

# snap TITLE NAME: a screenshot a moment after a change, which is painted with nothing to wait on from outside.
snap() { sleep 0.5; shot "$1" "$2"; }

# close_writing_window WHAT: 关闭 on 码字窗口, the backup confirmed, the window gone.
close_writing_window() {
  local clicker
  drive click 码字窗口 关闭 &
  clicker=$!
  check "关闭 confirms the backup${1:+ ($1)}" drive wait '信息：' 20000 || return 1
  drive click '信息：' 确定
  wait "$clicker"
  check "the writing window is closed${1:+ ($1)}" drive gone 码字窗口 20000
}

# close_main_window PID WHAT: closes 软件主界面, answers the backup confirmation, and checks that the
# program started as PID ends with 0.
close_main_window() {
  drive close '软件主界面'
  check "backup confirmed on close" drive wait '信息：' 20000
  drive click '信息：' 确定
  wait "$1"
  check "program ends with 0 ($2)" test $? -eq 0
}

# end_penloom FOLDER RUN: ends the Penloom.exe started from FOLDER and waits for the wine-run RUN around it
# (empty: none to wait for); a run that has no Penloom.exe yet (Wine still starting) has its processes ended.
end_penloom() {
  local p below
  for p in $(penloom_pid "$1"); do kill -9 "$p" 2>/dev/null; done
  [ -z "$2" ] && return 0
  if ! until_ok 10 ended "$2"; then
    below=$(descendants "$2")
    for p in $below; do kill "$p" 2>/dev/null; done
    until_ok 10 ended "$2" || for p in "$2" $below; do kill -9 "$p" 2>/dev/null; done
  fi
  wait "$2"
}
ended() { ! kill -0 "$1" 2>/dev/null; }
descendants() { local c; for c in $(pgrep -P "$1"); do echo "$c"; descendants "$c"; done; }

# screen_report NAME: what is on the screen, for a journey that cannot go on: the named X windows, the
# desktop's windows as Wine sees them, and a screenshot of the whole screen as build/screenshots/NAME.png.
screen_report() {
  local id
  echo "--- X windows with a name:"
  for id in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x[0-9a-f]+ "/ {print $1}'); do
    LC_ALL=zh_CN.UTF-8 xwininfo -id "$id" 2>/dev/null |
      awk -v id="$id" '/^xwininfo/ {sub(/.*id: 0x[0-9a-f]+ /, ""); name = $0} /Map State/ {state = $3}
                       /Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} /Width/ {w = $2} /Height/ {h = $2}
                       END {printf "  %s %s %dx%d+%d+%d %s\n", id, state, w, h, x, y, name}'
  done
  echo "--- the desktop's windows (shown or with a title):"
  PENLOOM_TIMEOUT=20 drive windows 2>&1 | sed 's/^/  /'
  import -window root "$shots/$1.png" 2>/dev/null && echo "screenshot: $shots/$1.png"
}

# give_up NAME FOLDER RUN LOG: for a journey that cannot go on with the Penloom.exe started from FOLDER by
# the wine-run RUN (its output into LOG): what is on the screen (screenshot NAME), which processes the start
# left, then that Penloom ended and the last lines of the run's output.
give_up() {
  local name=$1 dir=$2 run=$3 log=$4
  screen_report "$name"
  echo "--- processes of the start:"
  echo "  Penloom.exe: $(penloom_pid "$dir" | tr '\n' ' ')"
  [ -n "$run" ] && ps -o pid=,etime=,args= -p "$(descendants "$run" | paste -sd,)" 2>/dev/null | sed 's/^/  /'
  end_penloom "$dir" "$run"
  echo "--- the last lines of the run's output ($log):"
  if [ ! -s "$log" ]; then echo "  (nothing)"
  # Wine's own words come in the prefix's code page.
  elif iconv -f UTF-8 -t UTF-8 "$log" >/dev/null 2>&1; then tail -n 20 "$log" | sed 's/^/  /'
  else tail -n 20 "$log" | iconv -f GBK -t UTF-8 -c | sed 's/^/  /'
  fi
}

# main_window_appears WHAT FOLDER RUN LOG: the check that the main window of the Penloom.exe started from
# FOLDER by the wine-run RUN (its output into LOG) comes up within 30 s. When it does not, or the run ends
# first, it gives up on that Penloom (see give_up) and returns 1: every later step of the round would only
# wait its whole time for a window that is not there.
main_window_appears() {
  local what="main window appears${1:+ $1}" dir=$2 run=$3 log=$4 deadline=
  while :; do
    if PENLOOM_TIMEOUT=20 drive wait 软件主界面 2000; then
      echo "ok: $what"
      return 0
    fi
    # Counted from the first answer: a new Wine prefix is set up first, with the driver waiting for it.
    [ -z "$deadline" ] && deadline=$((SECONDS + 28))
    if [ -n "$run" ] && ended "$run"; then
      fail "$what: the run ended first"
      break
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      fail "$what: none within 30 s"
      break
    fi
  done
  local round
  round=$(printf '%s' "$1" | tr -c 'A-Za-z0-9' '-' | tr -s '-' | sed 's/^-//; s/-$//')
  give_up "stuck-$(basename "$0" .sh)${round:+-$round}" "$dir" "$run" "$log"
  return 1
}
