#!/usr/bin/env bash
# Runs the demo host program on a fresh embedded tdslite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
"$root/tools/build.sh"
build=${KIVO_BUILD:-$root/build}
exec "$root/tools/with-session" -- "$root/tools/with-tdslite" -- "$build/bin/kivohost" "$root/examples/demo.lua" "$@"
