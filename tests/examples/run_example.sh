#!/usr/bin/env bash
# run_example.sh EXPECTED -- COMMAND...
# Runs COMMAND (an example under with-tdslite) in a scratch folder and fails
# unless it exits 0 and its standard output equals the file EXPECTED, or,
# when EXPECTED is "grep:PATTERN[|PATTERN...]", contains a line matching
# every extended regular expression given.
set -uo pipefail
expected=$1
shift 2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/example.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && "$@") > "$scratch/stdout" 2> "$scratch/stderr"
status=$?
if [ "$status" -ne 0 ]; then
  echo "the example exited with status $status" >&2
  cat "$scratch/stdout" "$scratch/stderr" >&2
  exit 1
fi
if [[ "$expected" == grep:* ]]; then
  IFS='|' read -r -a patterns <<< "${expected#grep:}"
  for pattern in "${patterns[@]}"; do
    if ! grep -Eq -- "$pattern" "$scratch/stdout"; then
      echo "no line of the output matches /$pattern/:" >&2
      cat "$scratch/stdout" >&2
      exit 1
    fi
  done
  exit 0
fi
if ! diff -u "$expected" "$scratch/stdout"; then
  echo "the output differs from $expected (above: - expected, + actual)" >&2
  exit 1
fi
