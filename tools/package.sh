#!/usr/bin/env bash
# Builds the Debian package: installs what the build needs (setup.sh),
# builds into build/ (or $KIVO_BUILD) and runs cpack there; prints the path
# of the .deb. tests/package/deb.sh installs and checks it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD:-$root/build}
bash "$root/tools/setup.sh"
KIVO_BUILD=$build bash "$root/tools/build.sh"
(cd "$build" && cpack -G DEB > cpack.log) || { cat "$build/cpack.log" >&2; exit 1; }
ls "$build"/kivopack_*.deb
