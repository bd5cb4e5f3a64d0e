#!/usr/bin/env bash
# check_reference.sh GENERATOR RESOURCE_FILE REFERENCE
# Fails, showing the difference, when REFERENCE is not what GENERATOR writes.
set -uo pipefail
generator=$1 resources=$2 reference=$3
fresh=$(mktemp "${TMPDIR:-/tmp}/commands.XXXXXX.md")
trap 'rm -f "$fresh"' EXIT
"$generator" "$resources" "$fresh" || { echo "the generator failed" >&2; exit 1; }
if ! diff -u "$reference" "$fresh"; then
  echo >&2
  echo "$reference is stale: the command table or the message texts changed." >&2
  echo "Refresh it with:  cmake --build build --target commands_md" >&2
  exit 1
fi
