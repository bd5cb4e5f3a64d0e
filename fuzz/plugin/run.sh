#!/bin/sh
# Builds the chunked-document fuzz target with clang++ in its own build folder
# and runs it for N executions (default 1000000) over a copy of the committed
# corpus. Usage: fuzz/plugin/run.sh [N] [build folder]
set -eu
runs=${1:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=${2:-${TMPDIR:-/tmp}/kivo-fuzz-plugin}

cmake -S "$source_dir" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DKIVO_PARTS="toolbox;plugin" >"$build.cmake.log" 2>&1 || { cat "$build.cmake.log"; exit 1; }
cmake --build "$build" -j2 --target link_document_fuzz

# New inputs go to the working copy; the committed corpus is only read.
mkdir -p "$build/corpus"
cp "$here"/corpus/* "$build/corpus/" 2>/dev/null || true
"$build/bin/link_document_fuzz" -runs="$runs" -max_len=4096 -dict="$here/link_document.dict" -print_final_stats=1 "$build/corpus" "$here/corpus"
