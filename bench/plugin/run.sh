#!/usr/bin/env bash
# run.sh [--rounds N] [--sizes "ROWS..."] [--link-sizes "ROWS..."]
#        [--row-sizes "ROWS..."] [--trips N] [--only "PATH..."] [--data DIR]
#        [-- kivohost options...]
# Measures every data path of the plug-in against its plain FreeTDS peer
# (bench_plain_fetch) on one tdslite, in rounds that alternate which program
# goes first, and prints one table: the client's CPU time of the measured
# part (getrusage, user + system), wall time and peak size of each side
# (medians), and the median and spread of the per-round ratios.
# Paths: arrays62 and arrays90 (--sizes, default 100k 1M 3M rows), rows
# (command 10 then command 9, --row-sizes, default 1M), link (command 73 into
# host records, --link-sizes, default 100k 1M; a second plain peer also saves
# the rows as SQLite records) and trips (--trips one-row batches, default
# 10,000, with the debug window closed and open). The Perl DBD::Sybase peer
# joins command 62 when Perl has DBD::Sybase (Debian libdbd-sybase-perl).
# --data DIR keeps the benchmark tables between runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${KIVO_BUILD:-$root/build}
rounds=3
sizes="100000 1000000 3000000"
link_sizes="100000 1000000"
row_sizes="1000000"
trips=10000
only="arrays62 arrays90 rows link trips"
data=""
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --link-sizes) link_sizes=$2; shift 2 ;;
    --row-sizes) row_sizes=$2; shift 2 ;;
    --trips) trips=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "$data" ]; then
  data=$(mktemp -d "${TMPDIR:-/tmp}/kivo-bench.XXXXXX")
  trap 'rm -rf "$data"' EXIT
fi
mkdir -p "$data"
export KIVO_BUILD=$build BENCH_HERE=$here BENCH_DATA=$data BENCH_ROUNDS=$rounds BENCH_SIZES=$sizes \
  BENCH_LINK_SIZES=$link_sizes BENCH_ROW_SIZES=$row_sizes BENCH_TRIPS=$trips BENCH_ONLY=$only
"$root/tools/with-tdslite" --data "$data" -- bash "$here/rounds.sh" "$@"
