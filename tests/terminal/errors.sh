#!/usr/bin/env bash
# What a user sees on the terminal when something goes wrong: each alert and
# server error printed once on stderr with its number, level, text and the
# command that raised it; nothing with --quiet, while host.alerts() still
# lists them. errors.sh BIN_DIR
. "$(dirname "$0")/_lib.sh"
bin=$(cd "$1" && pwd)
start_server "$bin"
cat > "$scratch/freetds.conf" <<CONF
[global]
	tds version = 5.0
[UP]
	host = 127.0.0.1
	port = $server_port
[DOWN]
	host = 127.0.0.1
	port = 1
CONF
export FREETDSCONF=$scratch/freetds.conf SYBASE=$scratch
export HOME=$scratch
kivohost=("$bin/kivohost" --ui headless --prefs "$scratch/prefs")
login() { echo "login = SybLogin('sa', '$1', '$2') conn = SybOpen(login)"; }

# name | status | stdout | stderr | kivohost arguments
expect unknown_server 0 "" \
  "^kivohost: SybOpen: Msg 20012, Level [0-9]+ \([^)]*\): The server NOSUCH is not in the client configuration \(\\\$FREETDSCONF, ~/.freetds.conf, /etc/freetds/freetds.conf, \\\$SYBASE/interfaces\)" \
  -- "${kivohost[@]}" -e "$(login "$server_password" NOSUCH)"
expect server_not_running 0 "" \
  "SybOpen: Msg 20009, .*: Could not connect to the server DOWN at 127.0.0.1 port 1: it is not running" \
  -- "${kivohost[@]}" -e "$(login "$server_password" DOWN)"
expect wrong_password 0 "" "SybOpen: Msg [0-9]+, Level .*[Ll]ogin" \
  -- "${kivohost[@]}" -e "$(login wrong UP)"
expect server_error_names_command 0 "" "^kivohost: SybSqlExec: Msg [0-9]+, Level 1[0-9]: .*no_such_table" \
  -- "${kivohost[@]}" -e "$(login "$server_password" UP) SybCmd(conn, 'select * from no_such_table') SybSqlExec(conn)"
# Once each: one line for one alert.
expect printed_once 0 "" "" \
  -- bash -c '"$@" 2>&1 >/dev/null | grep -c "Msg 20012" | grep -qx 1' sh "${kivohost[@]}" -e "$(login "$server_password" NOSUCH)"
expect quiet_prints_nothing_but_alerts_are_kept 0 "^alerts 3$" "!." \
  -- "${kivohost[@]}" --quiet -e "$(login "$server_password" NOSUCH) print('alerts ' .. #host.alerts())"

# The server stops between two commands: the next command says the connection was lost.
cat > "$scratch/lost.lua" <<LUA
local login = SybLogin('sa', '$server_password', 'UP')
local conn = SybOpen(login)
assert(conn ~= 0, "no connection")
assert(SybCmd(conn, "select 1") == 1 and SybSqlExec(conn) == 1)
while SybResults(conn) == 1 do while SybNextRow(conn) == -1 do end end
os.execute("kill -TERM $server_pid; while kill -0 $server_pid 2>/dev/null; do sleep 0.05; done")
SybCmd(conn, "select 2")
print("exec " .. SybSqlExec(conn))
LUA
expect connection_lost 0 "^exec 0$" "SybSqlExec: Msg 20017, .*connection to the server was lost" \
  -- "${kivohost[@]}" "$scratch/lost.lua"
kill -0 "$server_pid" 2>/dev/null || server_pid=""  # stopped by the script; else cleanup stops it
finish
