#!/usr/bin/env bash
# expect_status.sh STATUS STDERR-PATTERN -- COMMAND...: runs COMMAND and
# fails unless it exits with STATUS and its stderr matches the extended
# regular expression (an empty pattern matches anything).
set -u
expected=$1 pattern=$2
shift 3
stderr_file=$(mktemp)
trap 'rm -f "$stderr_file"' EXIT
"$@" 2>"$stderr_file"
status=$?
if [ "$status" -ne "$expected" ]; then
  echo "expected exit status $expected, got $status; stderr:" >&2
  cat "$stderr_file" >&2
  exit 1
fi
if [ -n "$pattern" ] && ! grep -Eq -- "$pattern" "$stderr_file"; then
  echo "stderr does not match /$pattern/:" >&2
  cat "$stderr_file" >&2
  exit 1
fi
exit 0
