#!/usr/bin/env bash
# instructions.sh PATH [SMALL LARGE] : the client's instructions per row (or
# per trip) on one data path, counted by valgrind's callgrind from a small and
# a large run (their difference over the difference of rows, so start-up and
# the one-off work drop out). Unlike CPU time on a shared machine the count
# is the same from run to run, so it shows what a change saves.
# PATH: arrays62, arrays90, rows, link, trips, trips-open (the plug-in side,
# as bench/plugin/run.sh runs it) or plain-arrays, plain-rows, plain-records,
# plain-stored, plain-trips (the plain FreeTDS peer). Runs under its own
# tdslite (tools/with-tdslite) unless KIVO_SERVER is set; BENCH_DATA keeps
# the tables between runs. Needs valgrind. Callgrind's files are kept in
# ${TMPDIR:-/tmp}/instructions-PATH-ROWS.out for callgrind_annotate.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${KIVO_BUILD:-$root/build}
path=${1:?usage: instructions.sh PATH [SMALL LARGE]}
if [ -z "${KIVO_SERVER:-}" ]; then
  data=${BENCH_DATA:-}
  [ -n "$data" ] || data=$(mktemp -d "${TMPDIR:-/tmp}/kivo-instructions.XXXXXX")
  status=0
  BENCH_DATA=$data KIVO_BUILD=$build "$root/tools/with-tdslite" --data "$data" -- "$0" "$@" || status=$?
  [ -n "${BENCH_DATA:-}" ] || rm -rf "$data"
  exit $status
fi
case "$path" in
  trips|trips-open|plain-trips) small=${2:-1000}; large=${3:-3000} ;;
  arrays62|arrays90) small=${2:-20000}; large=${3:-60000} ;;
  *) small=${2:-2000}; large=${3:-6000} ;;
esac
kivohost=("$build/bin/kivohost" --ui headless)
out=${TMPDIR:-/tmp}/instructions-$path

# make_table ROWS: the benchmark table of that many rows, made once.
make_table() { "${kivohost[@]}" "$here/make_table.lua" "$1" "bench_rows_$1" >/dev/null 2>&1 || true; }

# count ROWS: the program's instructions for one run of ROWS.
count() {
  local n=$1 command
  case "$path" in
    arrays62|arrays90) make_table "$n"; command=("${kivohost[@]}" "$here/select_into_arrays.lua" "bench_rows_$n" "${path#arrays}") ;;
    rows) make_table "$n"; command=("${kivohost[@]}" "$here/row_at_a_time.lua" "bench_rows_$n") ;;
    link) make_table "$n"; command=("${kivohost[@]}" "$here/link_fetch_all.lua" "bench_rows_$n") ;;
    trips) command=("${kivohost[@]}" "$here/round_trips.lua" "$n" closed) ;;
    trips-open) command=("${kivohost[@]}" "$here/round_trips.lua" "$n" open) ;;
    plain-trips) command=("$build/bin/bench_plain_fetch" trips "$n") ;;
    plain-arrays|plain-rows|plain-records|plain-stored)
      make_table "$n"; command=("$build/bin/bench_plain_fetch" "${path#plain-}" "bench_rows_$n") ;;
    *) echo "instructions.sh: unknown path $path" >&2; exit 2 ;;
  esac
  valgrind --tool=callgrind --callgrind-out-file="$out-$n.out" "${command[@]}" >/dev/null 2>"$out-$n.err" ||
    { cat "$out-$n.err" >&2; exit 1; }
  grep -m1 -E '^(summary|totals):' "$out-$n.out" | awk '{print $2}'
}

a=$(count "$small")
b=$(count "$large")
unit=row; case "$path" in *trips*) unit=trip ;; esac
echo "$path: $(( (b - a) / (large - small) )) client instructions per $unit"
