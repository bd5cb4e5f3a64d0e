# Shared by the terminal tests: a scratch folder removed at exit, a tdslite
# of the test's own (so a test may stop it), and checks that print what was
# seen when they fail. Sourced, not run.
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kivo-terminal.XXXXXX")
server_pid=""
failures=0
cleanup() {
  if [ -n "$server_pid" ]; then kill -TERM "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# start_server BIN_DIR: a fresh tdslite on a free loopback port; sets
# server_pid, server_port, server_password.
start_server() {
  server_password=secret-$$
  printf '%s\n' "$server_password" > "$scratch/password"
  "$1/tdslite" --data "$scratch/data" --port 0 --password-file "$scratch/password" > "$scratch/server.out" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 200); do
    server_port=$(sed -n 's/^listening on 127.0.0.1://p' "$scratch/server.out")
    [ -n "$server_port" ] && return 0
    sleep 0.05
  done
  echo "tdslite did not start:"; cat "$scratch/server.out"; exit 1
}

stop_server() {
  kill -TERM "$server_pid"
  wait "$server_pid" 2>/dev/null
  server_pid=""
}

# expect NAME STATUS STDOUT-REGEX STDERR-REGEX -- COMMAND...: runs COMMAND
# and records a failure unless its status and both outputs match (an empty
# regex matches anything; "!" before a regex means it must not match).
expect() {
  local name=$1 status=$2 out=$3 err=$4
  shift 5
  "$@" > "$scratch/out" 2> "$scratch/err" < /dev/null
  local got=$?
  local ok=1
  [ "$got" -eq "$status" ] || ok=0
  matches "$out" "$scratch/out" || ok=0
  matches "$err" "$scratch/err" || ok=0
  if [ $ok -eq 0 ]; then
    failures=$((failures + 1))
    echo "FAIL $name: status $got (wanted $status)"
    echo "--- stdout (wanted /$out/):"; cat "$scratch/out"
    echo "--- stderr (wanted /$err/):"; cat "$scratch/err"
  else
    echo "ok $name"
  fi
}

matches() {
  local pattern=$1 file=$2
  [ -z "$pattern" ] && return 0
  if [ "${pattern:0:1}" = "!" ]; then
    ! grep -Eq -- "${pattern:1}" "$file"
  else
    grep -Eq -- "$pattern" "$file"
  fi
}

finish() {
  if [ "$failures" -ne 0 ]; then echo "$failures case(s) failed"; exit 1; fi
  echo "all cases passed"
}
