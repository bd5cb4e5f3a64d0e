#!/usr/bin/env bash
# install_and_run.sh BUILD EXPECTED
# Installs BUILD into a scratch prefix, checks the layout, moves the tree
# elsewhere (it must not depend on where it was installed) and runs an
# installed example against tdslite with the installed programs only.
set -uo pipefail
build=$1 expected=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/first" > "$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
mv "$scratch/first" "$scratch/moved"
prefix=$scratch/moved

for file in bin/kivohost bin/tdslite bin/with-tdslite \
            lib/kivopack/libkivopack.so lib/kivopack/libkivodblib.so lib/kivopack/libkivotoolbox.so \
            share/kivopack/kivohost.rsrc share/kivopack/sql/create_procedures.sql \
            share/kivopack/examples/demo.lua share/kivopack/examples/query_paging.lua \
            share/doc/kivopack/README.md share/doc/kivopack/docs/commands.md share/doc/kivopack/docs/kivohost.md \
            share/doc/kivopack/examples/demo.lua; do
  [ -e "$prefix/$file" ] || fail "missing after install: $file"
done
# Every relative link of the installed guides leads to an installed file.
for guide in "$prefix"/share/doc/kivopack/README.md "$prefix"/share/doc/kivopack/docs/*.md; do
  for target in $(grep -oE '\]\([^):#]+[)#]' "$guide" | sed -E 's/^\]\(//; s/[)#]$//'); do
    [ -e "$(dirname "$guide")/$target" ] || fail "${guide#$prefix/}: link to $target leads nowhere"
  done
done
for program in bin/kivohost lib/kivopack/libkivopack.so lib/kivopack/libkivodblib.so; do
  if readelf -d "$prefix/$program" | grep -E "R(UN)?PATH" | grep -qF "$build"; then
    fail "$program still looks for libraries in the build tree: $(readelf -d "$prefix/$program" | grep PATH)"
  fi
done

mkdir "$scratch/work"
cd "$scratch/work" || exit 1
env -u KIVO_BUILD -u SYBASE -u FREETDSCONF PATH="$prefix/bin:/usr/bin:/bin" \
  with-tdslite -- kivohost --ui headless "$prefix/share/kivopack/examples/query_paging.lua" > out.txt 2> err.txt
status=$?
[ "$status" -eq 0 ] || { cat out.txt err.txt >&2; fail "the installed example exited with status $status"; }
diff -u "$expected" out.txt || fail "the installed example's output differs from $expected"
