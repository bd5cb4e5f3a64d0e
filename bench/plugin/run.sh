#!/usr/bin/env bash
# run.sh [ROWS] [kivohost options...]
# Builds bench_rows (ROWS rows, default 1,000,000) on a fresh tdslite, then
# on that same server runs command 62 into five host arrays (kivohost) and
# the plain FreeTDS program, and prints both times, peak memories and ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KIVO_BUILD:-$root/build}
rows=${1:-1000000}
shift || true
data=$(mktemp -d "${TMPDIR:-/tmp}/kivo-bench.XXXXXX")
trap 'rm -rf "$data"' EXIT
export KIVO_BUILD=$build
"$root/tools/with-tdslite" --data "$data" -- bash -c '
  set -euo pipefail
  here=$1; build=$2; rows=$3; shift 3
  "$build/bin/kivohost" --ui headless "$@" "$here/make_table.lua" "$rows"
  plugin=$("$build/bin/kivohost" --ui headless "$@" "$here/select_into_arrays.lua")
  plain=$("$build/bin/bench_plain_fetch")
  echo "$plugin"
  echo "$plain"
  read -r _ _ _ _ pt _ _ pm _ <<< "$plugin"
  read -r _ _ _ _ qt _ _ qm _ <<< "$plain"
  awk -v pt="$pt" -v qt="$qt" -v pm="${pm%,}" -v qm="${qm%,}" \
    "BEGIN { printf \"time ratio (plug-in / plain): %.3f\npeak memory ratio: %.3f\n\", pt / qt, pm / qm }"
' bash "$root/bench/plugin" "$build" "$rows" "$@"
