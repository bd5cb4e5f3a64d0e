#!/usr/bin/env bash
# Runs the demo host program on a fresh embedded tdslite: headless without a
# display, in real windows with one.
#   tools/demo.sh [--screens DIR] [kivohost script arguments...]
# --screens DIR: under a virtual display, saves a PNG of every dialog and
# window (examples/screens.lua) to DIR instead of running the demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
screens=
if [ "${1:-}" = "--screens" ]; then
  [ -n "${2:-}" ] || { echo "usage: tools/demo.sh --screens DIR" >&2; exit 2; }
  mkdir -p "$2"
  screens=$(cd "$2" && pwd)
  shift 2
fi
"$root/tools/setup.sh"
"$root/tools/build.sh"
build=${KIVO_BUILD:-$root/build}
export KIVO_BUILD=$build
prefs=$(mktemp -d "${TMPDIR:-/tmp}/kivo-demo-prefs.XXXXXX")
trap 'rm -rf "$prefs"' EXIT
if [ -n "$screens" ]; then
  # A virtual display of its own, even when one is set.
  env -u DISPLAY "$root/tools/with-session" -- "$root/tools/with-tdslite" -- \
    "$build/bin/kivohost" --ui window --prefs "$prefs" "$root/examples/screens.lua" "$screens"
  exit
fi
if [ -n "${DISPLAY:-}" ]; then ui=window; else ui=headless; fi
"$root/tools/with-session" -- "$root/tools/with-tdslite" -- \
  "$build/bin/kivohost" --ui "$ui" --prefs "$prefs" "$root/examples/demo.lua" "$@"
