# Real keys for the journeys: XTEST key presses sent where the X focus is, as a person types them, and
# what the program says of its keyboard focus. Sourced after lib.sh, with $work set.
keys_state=$work/keymap
trap 'python3 "$root/tests/e2e/keymap.py" restore "$keys_state"' EXIT

# focus TITLE: "<id> <class> <text>" of the control of TITLE that has the keyboard focus, "none" if none.
focus() { drive focus "$1" | tr -d '\r'; }
# focus_on TITLE PATTERN: the focus is on a control of TITLE that PATTERN (a shell pattern) matches.
focus_on() { [[ "$(focus "$1")" == $2 ]]; }
# The X server sends keys to the window with its input focus; Wine gives that to the window it activates.
x_focus_on() { local id; id=$(x_window "$1"); [ -n "$id" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$((id))" ]; }
# keys_go_to TITLE: real keys go to TITLE. Wine now and then activates a window without moving the X focus
# to it, which a window manager would do; then it is moved here, and said.
keys_go_to() {
  until_ok 5 x_focus_on "$1" && return 0
  echo "note: the X focus moved to $1 by hand"
  xdotool windowfocus --sync "$(x_window "$1")"
  until_ok 5 x_focus_on "$1"
}
control_id() { focus "$1" | cut -d' ' -f1; }
focus_left() { [ "$(control_id "$1")" != "$2" ]; }

# tab_to TITLE PATTERN MOST [KEY]: Tab (or KEY) pressed until the focus is on PATTERN, at most MOST times;
# each press must move the focus. The ids passed through, the one reached last, are left in $path.
tab_to() {
  local title=$1 want=$2 left=$3 key=${4:-Tab} at
  at=$(control_id "$title")
  path=$at
  until focus_on "$title" "$want"; do
    [ "$left" -gt 0 ] || return 1
    xdotool key "$key"
    until_ok 5 focus_left "$title" "$at" || return 1
    at=$(control_id "$title")
    path+=" $at"
    left=$((left - 1))
  done
}

# type_in TITLE ID TEXT: TEXT typed with real keys into control ID of TITLE, which has the focus, a piece
# at a time (see keymap.py); each piece must have arrived whole before the keys change their meaning.
shows() { [ "$(drive gettext "$1" "$2" | tr -d '\r')" = "$3" ]; }
type_in() {
  local title=$1 id=$2 shown piece
  shown=$(drive gettext "$title" "$id" | tr -d '\r')
  while IFS= read -r -d '' piece; do
    python3 "$root/tests/e2e/keymap.py" map "$keys_state" "$piece" || return 1
    xdotool type -- "$piece"
    shown+=$piece
    until_ok 10 shows "$title" "$id" "$shown" || return 1
  done < <(python3 "$root/tests/e2e/keymap.py" pieces "$3")
  python3 "$root/tests/e2e/keymap.py" restore "$keys_state"
}

# A popup menu is a top-level window of the system's menu class while it is shown.
menu_shown() { drive windows | tr -d '\r' | grep -q '^visible [0-9]* #32768'; }
# list_menu TITLE LIST ITEM DOWNS: item ITEM of list LIST in TITLE right-clicked for its menu, then Down
# pressed DOWNS times and Enter, as a user picks a menu item from the keyboard.
list_menu() {
  local x y w h
  read -r x y w h <<<"$(drive itemrect "$1" "$2" "$3" | tr -d '\r')"
  [ -n "$h" ] || return 1
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
  until_ok 10 menu_shown || return 1
  xdotool key --delay 80 $(printf 'Down %.0s' $(seq "$4")) Return
  until_ok 10 eval '! menu_shown'
}

# export_book FILE WHAT: 导出全书 (open, its choices made) exports into FILE (in 小说大纲) through the save
# dialog answered with real keys, and the box saying where it went is answered; WHAT names the checks.
export_book() {
  local file=$1 what=$2 clicker
  drive click 导出全书 导出 &
  clicker=$!
  check "导出 asks where ($what)" drive wait 另存为 20000 || return 1
  # The proposed name comes selected in the name box: typed over, and Enter saves into 小说大纲.
  check "the save dialog takes the real keys ($what)" keys_go_to 另存为 || return 1
  xdotool type -- "$(basename "$file")"
  xdotool key Return
  check "the file is written ($what)" until_ok 20 test -s "$file" || return 1
  check "a box tells where the file went ($what)" until_ok 20 drive contains '信息：' 已导出到 || return 1
  check "the box takes the real keys ($what)" keys_go_to '信息：' || return 1
  xdotool key Return
  check "the box is answered and 导出全书 closes ($what)" drive gone 导出全书 20000 || return 1
  wait "$clicker"
}
