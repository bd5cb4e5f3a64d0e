#!/usr/bin/env bash
# run_first_program.sh GUIDE WITH_TDSLITE KIVOHOST
# Runs the guide's first program (the Lua block under "## A first program")
# as a reader would copy it, against a fresh tdslite.
set -uo pipefail
guide=$1 with_tdslite=$2 kivohost=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/guide.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
awk '/^## A first program/ {section = 1; next}
     section && /^```lua/ {inside = 1; next}
     inside && /^```/ {exit}
     inside {print}' "$guide" > "$scratch/first.lua"
[ -s "$scratch/first.lua" ] || { echo "no Lua block under '## A first program' in $guide" >&2; exit 1; }
"$with_tdslite" -- "$kivohost" --ui headless "$scratch/first.lua"
