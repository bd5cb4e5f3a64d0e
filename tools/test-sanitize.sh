#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (cmake -DKIVO_SANITIZE=ON) into build-sanitize/ (or $KIVO_BUILD) and runs
# every test there, tdslite included. A sanitizer report fails its test:
# no recovery, and a leak found at a process's exit is an error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
export KIVO_BUILD=${KIVO_BUILD:-$root/build-sanitize}
cmake -S "$root" -B "$KIVO_BUILD" -DCMAKE_BUILD_TYPE=${KIVO_BUILD_TYPE:-RelWithDebInfo} -DKIVO_SANITIZE=ON >/dev/null
cmake --build "$KIVO_BUILD" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/lsan-suppressions.txt:print_suppressions=0}
export KIVO_SERVER_CHECKED=1
exec "$root/tools/with-session" -- ctest --test-dir "$KIVO_BUILD" --output-on-failure -j2 --timeout 1200 "$@"
