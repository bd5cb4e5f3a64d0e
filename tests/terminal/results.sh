#!/usr/bin/env bash
# Results on the terminal and the ways of running code, against the server
# with-tdslite started: --sql with -S/-U and DSQUERY, host.print_results,
# -e, "-" (a script on standard input), the script's folder on package.path,
# the trace file (--trace and KIVO_TRACE) and host.on_progress.
# Run as: with-tdslite -- results.sh BIN_DIR
. "$(dirname "$0")/_lib.sh"
bin=$(cd "$1" && pwd)
k=("$bin/kivohost" --ui headless --prefs "$scratch/prefs")
connect="conn = SybOpen(SybLogin(os.getenv('KIVO_USER'), os.getenv('KIVO_PASSWORD'), os.getenv('KIVO_SERVER')))"
setup="$connect SybCmd(conn, \"create table planets (name varchar(10), moons int) insert planets values ('Mercury', 0) insert planets values ('Mars', 2) insert planets values ('Jupiter', 95)\") SybSqlExec(conn) while SybResults(conn) == 1 do end"
table=$'^ name    \\| moons\n---------\\+-------\n Mercury \\| 0\n Mars    \\| 2\n Jupiter \\| 95\n\\(3 rows affected\\)'

# The aligned table: compared as a whole.
check_table() {
  local name=$1; shift
  local got
  got=$("$@" 2>"$scratch/err")
  if [[ "$got" =~ $table ]]; then echo "ok $name"; else
    failures=$((failures + 1)); echo "FAIL $name: got"; echo "$got"; cat "$scratch/err"; fi
}
check_table print_results "${k[@]}" -e "$setup" -e "SybCmd(conn, 'select name, moons from planets') SybSqlExec(conn) host.print_results(conn)"
check_table sql_with_S_U "${k[@]}" --sql "select name, moons from planets" -S "$KIVO_SERVER" -U "$KIVO_USER"
check_table sql_with_dsquery env DSQUERY="$KIVO_SERVER" "${k[@]}" --sql "select name, moons from planets"
expect sql_counts_changes 0 "^\(1 row affected\)$" "" -- "${k[@]}" --sql "update planets set moons = 1 where name = 'Mars'" -S "$KIVO_SERVER"
expect sql_bad_batch_fails 1 "" "Msg [0-9]+.*no_such_table" -- "${k[@]}" --sql "select * from no_such_table" -S "$KIVO_SERVER"
expect sql_wrong_password 1 "" "batch was not run on $KIVO_SERVER" -- "${k[@]}" --sql "select 1" -S "$KIVO_SERVER" -P wrong

# -e chunks run in order before the script; "-" reads the script from standard input.
expect chunks_in_order 0 "^ab$" "" -- "${k[@]}" -e "io.write('a')" -e "print('b')"
printf 'print("from stdin " .. arg[1])\n' > "$scratch/stdin.lua"
expect script_from_stdin 0 "^from stdin x$" "" -- bash -c '"$@" < "'"$scratch"'/stdin.lua"' sh "${k[@]}" - x

# require finds a module beside the script, whatever the working folder.
mkdir -p "$scratch/app" "$scratch/elsewhere"
printf 'return { greeting = "hello from the module" }\n' > "$scratch/app/helper.lua"
printf 'print(require("helper").greeting)\n' > "$scratch/app/main.lua"
expect require_beside_script 0 "^hello from the module$" "" -- bash -c 'cd "'"$scratch"'/elsewhere" && "$@"' sh "${k[@]}" "$scratch/app/main.lua"

# The trace file holds the lines the debug window shows for the same commands.
cat > "$scratch/trace.lua" <<LUA
local trace_file = ...
$connect
local function work()
  SybCmd(conn, "select name from planets where moons > 1")
  SybSqlExec(conn)
  while SybResults(conn) == 1 do while SybNextRow(conn) == -1 do end end
end
work()
local f = assert(io.open(trace_file, "rb"))
local from_file = f:read("a")
f:close()
assert(from_file:find("SybSqlExec", 1, true), "the trace file names the commands: " .. from_file)
SybOpenDebugWindow()
local before = #host.trace()
work()
local shown = host.trace():sub(before + 1)
local f2 = assert(io.open(trace_file, "rb"))
local all = f2:read("a")
f2:close()
-- What the window showed for the second run is what the file received for it.
assert(all:sub(#from_file + 1):find(shown, 1, true), "the file's lines differ from the window's:\n" .. shown .. "\n---\n" .. all:sub(#from_file + 1))
assert(from_file:sub(-#shown) == shown, "the first run's lines differ from the second's:\n" .. from_file .. "\n---\n" .. shown)
print("trace ok")
LUA
expect trace_option 0 "^trace ok$" "" -- "${k[@]}" --trace "$scratch/t1.log" "$scratch/trace.lua" "$scratch/t1.log"
expect trace_variable 0 "^trace ok$" "" -- env KIVO_TRACE="$scratch/t2.log" "${k[@]}" "$scratch/trace.lua" "$scratch/t2.log"

# host.on_progress hears every row of a transfer, with the command's name;
# stderr (no terminal) gets no progress line.
progress="$connect host.array('Names', 'string', 11) local calls, last, name = 0
host.on_progress = function(rows, command) calls = calls + 1 last = rows name = command end
SybSelectIntoArrays(conn, 'select name from planets', 'Names')
print(calls, last, name)"
expect on_progress 0 "^3	3	SybSelectIntoArrays$" "!." -- "${k[@]}" -e "$progress"
finish
