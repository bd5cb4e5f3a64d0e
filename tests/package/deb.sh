#!/usr/bin/env bash
# The Debian package: built with cpack, installed with dpkg into a scratch
# root (dpkg --root), and run from there: the programs, the man pages, the
# bash completion, an example against the installed tdslite, the contract
# header through pkg-config; lintian reports no error.
# deb.sh BUILD_DIR EXPECTED_EXAMPLE_OUTPUT
set -u
build=$1 expected=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kivo-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
check() {  # check NAME COMMAND...: the command must succeed
  local name=$1; shift
  if "$@" > "$scratch/out" 2>&1; then echo "ok $name"; else
    failures=$((failures + 1)); echo "FAIL $name:"; cat "$scratch/out"; fi
}

(cd "$build" && cpack -G DEB -B "$scratch/pkg" > "$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/pkg/kivopack_*.deb)
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# Unpacked and registered; the maintainer scripts (an ldconfig call) are left
# out, as they would run inside the scratch root, which has no system.
check dpkg_installs dpkg --root="$root" --force-depends --force-not-root --log=/dev/null --unpack "$deb"
check dpkg_lists_the_files sh -c "dpkg --root='$root' -L kivopack | grep -qx /usr/bin/kivohost"

# Its dependencies are Debian packages.
check depends_on_debian_packages sh -c "dpkg-deb -f '$deb' Depends | grep -q 'libsybdb5' && dpkg-deb -f '$deb' Depends | grep -q 'liblua5.4-0'"
dependencies=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//;s/[( ].*//' | grep -v '^$')
check every_dependency_is_a_debian_package apt-cache show $dependencies

usr=$root/usr
check kivohost_runs sh -c "'$usr/bin/kivohost' --version | grep -q '^kivohost '"
check tdslite_runs sh -c "'$usr/bin/tdslite' --version | grep -q '^tdslite '"
check with_tdslite_help sh -c "'$usr/bin/with-tdslite' --help | grep -q KIVO_SERVER"
check kivohost_runs_a_chunk sh -c "'$usr/bin/kivohost' --ui headless --prefs '$scratch/prefs' -e 'print(kivo.commands()[1].name)' | grep -q SybSetErrorMethod"
for page in kivohost tdslite with-tdslite; do
  check "man_page_$page" sh -c "zcat '$usr/share/man/man1/$page.1.gz' | grep -q '^\.SH DESCRIPTION\|^\.SH OPTIONS\|^\.SH SYNOPSIS'"
  check "completion_$page" bash -c "source /usr/share/bash-completion/bash_completion 2>/dev/null; source '$usr/share/bash-completion/completions/$page' && complete -p $page"
done
check man_page_has_help_text sh -c "zcat '$usr/share/man/man1/kivohost.1.gz' | grep -q 'quiet'"

# An example, with the installed with-tdslite starting the installed tdslite.
check example_runs sh -c "cd '$scratch' && env -u KIVO_BUILD '$usr/bin/with-tdslite' -- '$usr/bin/kivohost' --ui headless --prefs '$scratch/prefs' \
  '$usr/share/kivopack/examples/query_paging.lua' > '$scratch/example.out' 2>&1 && diff -u '$expected' '$scratch/example.out'"
check sql_runs sh -c "env -u KIVO_BUILD '$usr/bin/with-tdslite' -- sh -c '\"$usr/bin/kivohost\" --ui headless --prefs \"$scratch/prefs\" --sql \"select name from sysdatabases where name = \\\"master\\\"\" -S TDSLITE' | grep -q '^ master'"

# A host compiles against the contract header found through pkg-config.
printf '#include <kivo/HostAbi.h>\nint main() { return kivo::abi::Get16(reinterpret_cast<const std::uint8_t*>("\\1\\0")) == 1 ? 0 : 1; }\n' > "$scratch/host.cpp"
check pkg_config_header sh -c "c++ -std=c++20 \$(PKG_CONFIG_PATH='$usr/share/pkgconfig' pkg-config --define-prefix --cflags kivopack) '$scratch/host.cpp' -o '$scratch/host' && '$scratch/host'"
check pkg_config_plugindir sh -c "test -f \$(PKG_CONFIG_PATH='$usr/share/pkgconfig' pkg-config --define-prefix --variable=plugindir kivopack)/libkivopack.so"

# lintian: no error.
if command -v lintian > /dev/null; then
  lintian --tag-display-limit 0 "$deb" > "$scratch/lintian.out" 2>&1
  if grep -q '^E:' "$scratch/lintian.out"; then
    failures=$((failures + 1)); echo "FAIL lintian reports errors:"; grep '^E:' "$scratch/lintian.out"
  else
    echo "ok lintian_no_error ($(grep -c '^W:' "$scratch/lintian.out") warnings)"
  fi
else
  failures=$((failures + 1)); echo "FAIL lintian is not installed (tools/setup.sh installs it)"
fi
if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all cases passed"
