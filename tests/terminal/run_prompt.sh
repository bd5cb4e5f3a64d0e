#!/usr/bin/env bash
# The prompt as a person uses it, typed through tmux: an expression prints
# its value, a statement left open continues on the next line, the Up key
# brings back the last line (history), a Lua error is reported and the
# prompt goes on, Ctrl-D ends kivohost with status 0 and the history is
# saved. run_prompt.sh BIN_DIR
. "$(dirname "$0")/_lib.sh"
bin=$(cd "$1" && pwd)
export KIVO_HISTORY=$scratch/history
session=kivo-prompt-$$
tmux -L "$session" -f /dev/null new-session -d -s "$session" -x 100 -y 30 \
  "env KIVO_HISTORY=$KIVO_HISTORY $bin/kivohost --ui headless --prefs $scratch/prefs; echo \"exit status \$?\"; sleep 30"
trap 'tmux -L "$session" kill-server 2>/dev/null; cleanup' EXIT

screen() { tmux -L "$session" capture-pane -p -t "$session"; }
# waits until the screen shows `pattern` (up to 20 s); fails the case otherwise
see() {
  for _ in $(seq 1 200); do
    screen | grep -Eq -- "$1" && { echo "ok $2"; return 0; }
    sleep 0.1
  done
  failures=$((failures + 1)); echo "FAIL $2: the screen does not show /$1/:"; screen
}
type_line() { tmux -L "$session" send-keys -t "$session" -l "$1"; tmux -L "$session" send-keys -t "$session" Enter; }

see "^kivo>" prompt_shown
type_line "x = 6 * 7"
type_line "x"
see "^42$" expression_printed
type_line "for i = 1, 2 do"
see "^   >>" continuation_prompt
type_line "print('row ' .. i) end"
see "^row 2$" continued_statement_ran
type_line "error('on purpose')"
see "on purpose" error_reported
type_line "n = (n or 0) + 1; return n * 100"
see "^100$" statement_with_results
tmux -L "$session" send-keys -t "$session" Up Enter
see "^200$" history_recalls
type_line "host.kind('OK')"
see "^9$" host_library_there
tmux -L "$session" send-keys -t "$session" C-d
see "^exit status 0$" ctrl_d_ends
grep -q "x = 6 \* 7" "$KIVO_HISTORY" && echo "ok history_saved" || { failures=$((failures + 1)); echo "FAIL history_saved"; }
finish
