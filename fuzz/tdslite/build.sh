#!/usr/bin/env bash
# Builds (and with "run [N]" runs) tdslite's protocol fuzzer with clang++,
# independent of the main build's compiler:
#   fuzz/tdslite/build.sh            -> $OUT/tdslite_protocol_fuzzer
#   fuzz/tdslite/build.sh run 1000000  -> also runs it for N executions
# OUT defaults to build/fuzz-tdslite. The seed corpus (a valid client
# session and pieces of it) is written by the fuzzer's -seed helper below.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${OUT:-$root/build/fuzz-tdslite}
mkdir -p "$out"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/tdslite/src" -I"$here" \
  "$here/protocol_fuzzer.cpp" "$here/ParserHarness.cpp" "$here/ProtocolSamples.cpp" \
  "$root"/tdslite/src/protocol/*.cpp -lpthread -o "$out/tdslite_protocol_fuzzer"
clang++ -std=c++20 -O1 -I"$root/tdslite/src" -I"$here" "$here/make_seeds.cpp" "$here/ProtocolSamples.cpp" \
  "$root"/tdslite/src/protocol/Packet.cpp -o "$out/make_seeds"
mkdir -p "$out/corpus"
"$out/make_seeds" "$out/corpus"
if [ "${1:-}" = "run" ]; then
  runs=${2:-1000000}
  "$out/tdslite_protocol_fuzzer" -runs="$runs" -max_len=4096 -timeout=10 -rss_limit_mb=2048 "$out/corpus"
fi
