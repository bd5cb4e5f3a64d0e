#!/usr/bin/env bash
# person.sh KIVOHOST WORK SHOTS SCENARIO...
# A person at the desktop: each scenario runs kivohost --ui window with its
# script (SCENARIO.lua beside this file) and acts on its windows from outside
# the program, as a person would (xdotool keys and clicks, the window
# manager's close button through wmctrl), then checks what the person sees
# (window places, titles and classes with xprop, the files written).
# KIVO_WRAP (e.g. valgrind) runs before kivohost. Needs a window manager
# (window_manager.sh) and a display (tools/with-session).
set -euo pipefail
kivohost=$1 work=$2 shots=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
read -r -a wrap <<<"${KIVO_WRAP:-}"
# Waits by the clock: 0.2 s a try; a wrapped (valgrind) program starts far slower.
tries=600
[ -n "${KIVO_WRAP:-}" ] && tries=2400
host_pid=

fail() { echo "person.sh: $*" >&2; [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null; exit 1; }

# Starts the scenario's script in the background, in its own empty folder.
start() {
  local name=$1
  dir="$work/$name"
  rm -rf "$dir"
  mkdir -p "$dir/prefs"
  (cd "$dir" && exec "${wrap[@]}" "$kivohost" --ui window --prefs "$dir/prefs" "$here/$name.lua" "$dir" >"$dir/out.txt" 2>&1) &
  host_pid=$!
}

# Waits for the program to end and for its script's "NAME: ok".
finish() {
  local name=$1 status=0
  wait "$host_pid" || status=$?
  host_pid=
  if [ "$status" -ne 0 ] || ! grep -q "^$name: ok" "$dir/out.txt"; then
    cat "$dir/out.txt" >&2
    fail "$name: the script did not pass (status $status)"
  fi
}

# Waits (by the clock, generously: a loaded machine) for a file the script leaves.
await_file() {
  local path=$1
  for _ in $(seq "$tries"); do [ -e "$path" ] && return 0; sleep 0.2; done
  cat "$dir/out.txt" >&2
  fail "no $(basename "$path") from the script"
}

# The id of the shown window titled exactly $1.
await_window() {
  local title=$1 id
  for _ in $(seq "$tries"); do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  cat "$dir/out.txt" >&2
  fail "no window titled '$title'"
}

# Waits until the window $1 is gone.
await_gone() {
  for _ in $(seq 300); do xdotool getwindowname "$1" >/dev/null 2>&1 || return 0; sleep 0.2; done
  fail "the window '$2' stayed open"
}

# Gives the window the keyboard (the window manager activates it).
activate() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"
  sleep 0.3
}

# The window's frame-less top left on the screen: "X Y".
place() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

check_class() {
  xprop -id "$1" WM_CLASS | grep -q '"kivohost"' || fail "$2: the window class is $(xprop -id "$1" WM_CLASS), not the program's name"
}

# The dialog is one: the window manager offers no minimize or maximize.
check_dialog_type() {
  xprop -id "$1" _NET_WM_WINDOW_TYPE | grep -q "_NET_WM_WINDOW_TYPE_DIALOG" ||
    fail "$2: not marked as a dialog ($(xprop -id "$1" _NET_WM_WINDOW_TYPE))"
}

# The window is centred across the screen (1280 wide) within a few pixels.
check_centred() {
  local x y w h
  read -r x y w h <<<"$(place "$1")"
  local middle=$((x + w / 2))
  [ "$middle" -ge 630 ] && [ "$middle" -le 650 ] || fail "$2 is not centred: at $x $y, $w by $h"
}

scenario_save_log() {
  start save_log
  local id x y w h
  id=$(await_window "Save the trace log as:")
  read -r x y w h <<<"$(place "$id")"
  [ "$x" -ge 50 ] && [ "$x" -le 60 ] && [ "$y" -ge 50 ] && [ "$y" -le 80 ] || fail "the log's save dialog is at $x $y, not 50 50"
  check_class "$id" "the save dialog"
  activate "$id"
  xdotool type --delay 150 "typed.txt"
  sleep 0.5
  import -window "$id" "$shots/person_save_dialog_typed.png"
  xdotool key Return
  finish save_log
  [ -s "$dir/typed.txt" ] || fail "no typed.txt where the person asked"
  local others
  others=$(cd "$dir" && ls -A | grep -v -x -e prefs -e out.txt -e typed.txt || true)
  [ -z "$others" ] || fail "files written where the person did not ask: $others"
}

scenario_titles() {
  start titles
  await_file "$dir/window-open"
  local id
  id=$(await_window "DB-Library Trace")
  xprop -spy -id "$id" WM_NAME _NET_WM_NAME >"$dir/title-writes.txt" 2>/dev/null &
  local spy=$!
  sleep 1
  touch "$dir/watching"
  await_file "$dir/burst-done"
  sleep 2
  kill "$spy"
  wait "$spy" 2>/dev/null || true
  import -window "$id" "$shots/person_after_burst.png"
  touch "$dir/counted"
  finish titles
  local differ
  differ=$(compare -metric AE "$shots/person_after_burst.png" "$dir/after-burst-redrawn.png" null: 2>&1 || true)
  [ "$differ" = "0" ] || fail "after the burst the screen showed other lines than the window holds ($differ pixels differ)"
  cp "$dir/after-burst-redrawn.png" "$shots/person_after_burst_redrawn.png"
  # xprop -spy prints the two names once when it starts, then a line per write.
  local writes
  writes=$(wc -l <"$dir/title-writes.txt")
  [ "$writes" -le 2 ] || fail "the unchanged title was written $((writes - 2)) times during the burst"
}

scenario_escape() {
  start escape
  local id
  await_file "$dir/about"
  id=$(await_window "About KivoPack")
  check_class "$id" "the about box"
  activate "$id"
  import -window "$id" "$shots/person_about_box.png"
  xdotool key Escape
  await_gone "$id" "about box"

  await_file "$dir/severity"
  id=$(await_window "Severity Threshold")
  check_dialog_type "$id" "the severity dialog"
  wmctrl -i -c "$id"
  await_gone "$id" "severity dialog"

  await_file "$dir/alert"
  id=$(await_window "kivohost")
  check_centred "$id" "the alert"
  check_class "$id" "the alert"
  import -window "$id" "$shots/person_alert.png"
  wmctrl -i -c "$id"
  await_gone "$id" "alert"
  finish escape
}

scenario_keys() {
  start keys
  local id
  await_file "$dir/copied"
  id=$(await_window "Log in to a server")
  local copied
  copied=$(xclip -o -selection clipboard | od -An -c | tr -s ' ')
  [ "$copied" = "$(printf 'one\ntwo' | od -An -c | tr -s ' ')" ] || fail "the desktop's clipboard holds $copied"
  printf 'alpha\nbeta' | xclip -i -selection clipboard
  activate "$id"
  xdotool key ctrl+v
  sleep 1
  xdotool key Escape
  await_gone "$id" "login dialog"

  await_file "$dir/typing"
  id=$(await_window "Log in to a server")
  activate "$id"
  sleep 0.5
  import -window "$id" "$shots/person_login_opened.png"
  xdotool type --delay 120 "$KIVO_USER"
  xdotool key Tab
  xdotool type --delay 120 "$KIVO_PASSWORD"
  xdotool key Tab
  sleep 0.3
  xdotool key space
  sleep 0.5
  import -window "$id" "$shots/person_login_typed.png"
  xdotool key Return
  finish keys
}

for scenario in "$@"; do
  "scenario_$scenario"
  echo "person.sh: $scenario ok"
done
echo "person: ok"
