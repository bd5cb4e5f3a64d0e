#!/usr/bin/env bash
# The rounds of run.sh, under with-tdslite: makes the tables that are
# missing, runs every case's sides in an order that turns each round, and
# hands the result lines to table.lua. Arguments: kivohost options.
set -euo pipefail
kivohost=("$KIVO_BUILD/bin/kivohost" --ui headless "$@")
plain=$KIVO_BUILD/bin/bench_plain_fetch
results=$(mktemp "${TMPDIR:-/tmp}/kivo-bench-results.XXXXXX")
trap 'rm -f "$results"' EXIT
perl_peer=no
perl -MDBD::Sybase -e 1 2>/dev/null && perl_peer=yes

wants() { [[ " $BENCH_ONLY " == *" $1 "* ]]; }

# A table per row count, made once per data folder.
table_for() {
  local name=bench_rows_$1
  if [ ! -e "$BENCH_DATA/.made_$name" ]; then
    "${kivohost[@]}" "$BENCH_HERE/make_table.lua" "$1" "$name" >&2
    touch "$BENCH_DATA/.made_$name"
  fi
  echo "$name"
}

# Cases: "path|size|side=command;side=command;..." (the first side is the
# base the others are compared with).
cases=()
for size in $BENCH_SIZES; do
  for command in 62 90; do
    wants "arrays$command" || continue
    t=$(table_for "$size")
    c="command $command, five arrays|$size|plain=$plain arrays $t;plug-in=${kivohost[*]} $BENCH_HERE/select_into_arrays.lua $t $command"
    [ "$perl_peer" = yes ] && [ "$command" = 62 ] && c="$c;perl=perl $BENCH_HERE/perl_fetch.pl $t"
    cases+=("$c")
  done
done
if wants rows; then
  for size in $BENCH_ROW_SIZES; do
    t=$(table_for "$size")
    cases+=("row at a time (10, then 9)|$size|plain=$plain rows $t;plug-in=${kivohost[*]} $BENCH_HERE/row_at_a_time.lua $t")
  done
fi
if wants link; then
  for size in $BENCH_LINK_SIZES; do
    t=$(table_for "$size")
    cases+=("link fetch-all (73) into records|$size|plain=$plain records $t;plug-in=${kivohost[*]} $BENCH_HERE/link_fetch_all.lua $t;plain into SQLite=$plain stored $t")
  done
fi
if wants trips; then
  cases+=("one-row round trips|$BENCH_TRIPS|plain=$plain trips $BENCH_TRIPS;trace closed=${kivohost[*]} $BENCH_HERE/round_trips.lua $BENCH_TRIPS closed;trace open=${kivohost[*]} $BENCH_HERE/round_trips.lua $BENCH_TRIPS open")
fi

for round in $(seq "$BENCH_ROUNDS"); do
  for c in "${cases[@]}"; do
    IFS='|' read -r path size sides <<<"$c"
    IFS=';' read -r -a list <<<"$sides"
    n=${#list[@]}
    for ((i = 0; i < n; i++)); do
      side=${list[$(( (i + round - 1) % n ))]}
      name=${side%%=*}
      command=${side#*=}
      line=$($command | grep '^result ') || { echo "bench: $name failed: $command" >&2; exit 1; }
      echo "$path|$size|$name|$round|$line" | tee -a "$results" >&2
    done
  done
done
lua5.4 "$BENCH_HERE/table.lua" "$results"
