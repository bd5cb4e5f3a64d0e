#!/usr/bin/env bash
# Installs what is missing, builds, starts what the tests need (an X server,
# a D-Bus session with an unlocked keyring) and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
"$root/tools/build.sh"
build=${KIVO_BUILD:-$root/build}
exec "$root/tools/with-session" -- ctest --test-dir "$build" --output-on-failure -j2 --timeout 600 "$@"
