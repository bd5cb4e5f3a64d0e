#!/usr/bin/env bash
# run.sh [ROWS] [ROUNDS] [kivohost options...]
# Builds bench_rows (ROWS rows, default 1,000,000) on a fresh tdslite, then on
# that same server runs, ROUNDS times (default 3) in turn, command 62 into
# five host arrays (kivohost) and the plain FreeTDS program. Prints every
# round, then the best time and the peak memory of each side and their ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KIVO_BUILD:-$root/build}
rows=${1:-1000000}
rounds=${2:-3}
shift $(( $# > 2 ? 2 : $# ))
data=$(mktemp -d "${TMPDIR:-/tmp}/kivo-bench.XXXXXX")
trap 'rm -rf "$data"' EXIT
export KIVO_BUILD=$build
"$root/tools/with-tdslite" --data "$data" -- bash -c '
  set -euo pipefail
  here=$1; build=$2; rows=$3; rounds=$4; shift 4
  "$build/bin/kivohost" --ui headless "$@" "$here/make_table.lua" "$rows"
  for _ in $(seq "$rounds"); do
    "$build/bin/kivohost" --ui headless "$@" "$here/select_into_arrays.lua"
    "$build/bin/bench_plain_fetch"
  done | tee /dev/stderr | awk "
    { sub(/,/, \"\", \$8); t = \$5 + 0; m = \$8 + 0 }
    /^plugin:/ { if (!pt || t < pt) pt = t; if (m > pm) pm = m }
    /^plain:/  { if (!qt || t < qt) qt = t; if (m > qm) qm = m }
    END {
      printf \"best plug-in %.3f s, best plain %.3f s, time ratio (plug-in / plain) %.3f\n\", pt, qt, pt / qt
      printf \"peak plug-in %d kB, peak plain %d kB, memory ratio %.3f\n\", pm, qm, pm / qm
    }"
' bash "$root/bench/plugin" "$build" "$rows" "$rounds" "$@"
