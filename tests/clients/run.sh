#!/usr/bin/env bash
# run.sh [jdbc|ctlib|odbc|dbd|dblib]...   (default: all five)
#
# Runs other code bases' client tests against tdslite, each test against a
# fresh server (tools/with-tdslite), and prints "PASS|FAIL suite/test" per
# test and a count per suite. On demand only (minutes): not part of ctest.
#   jdbc   our own JDBC program (tests/clients/jdbc) through jTDS
#          (Debian libjtds-java, default-jdk-headless)
#   ctlib  FreeTDS 1.3.17's Client-Library unit tests, linked to Debian libct4
#   odbc   FreeTDS 1.3.17's ODBC unit tests, on Debian tdsodbc and unixODBC
#   dbd    DBD::Sybase's t/*.t, on Debian libdbd-sybase-perl
#   dblib  FreeTDS 1.3.17's DB-Library unit tests, linked to Debian libsybdb5
# Third-party sources are fetched into a temporary folder (never into the
# project): FREETDS_SRC and DBD_SYBASE_SRC may name unpacked source trees
# instead (FREETDS_BUILD: a folder to configure FreeTDS in, kept). tdslite comes from $KIVO_BUILD/bin, else build/bin.
# KEEP=1 keeps the work folder (its path is printed).
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
export KIVO_BUILD=${KIVO_BUILD:-$root/build}
with_tdslite=$root/tools/with-tdslite
freetds_version=1.3.17
freetds_url=https://www.freetds.org/files/stable/freetds-$freetds_version.tar.gz
dbd_version=1.14
dbd_url=https://cpan.metacpan.org/authors/id/M/ME/MEWP/DBD-Sybase-$dbd_version.tar.gz

# The clients' Debian packages, installed when missing (they are not needed
# by the build or the suite, so tools/setup.sh leaves them out).
client_packages=(default-jdk-headless libjtds-java tdsodbc unixodbc unixodbc-dev libdbd-sybase-perl curl)
missing=()
for p in "${client_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" ||
    { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; } ||
    { echo "run.sh: cannot install ${missing[*]}" >&2; exit 2; }
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kivo-clients.XXXXXX")
if [ "${KEEP:-0}" = 1 ]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi

suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(jdbc ctlib odbc dbd dblib)

# Runs one test command against a fresh tdslite; prints PASS/FAIL and keeps
# its output in $work/logs/SUITE/NAME.log.
passed=0
failed=0
run_one() {
  local suite=$1 name=$2
  shift 2
  mkdir -p "$work/logs/$suite"
  if timeout 300 "$with_tdslite" -- "$@" > "$work/logs/$suite/$name.log" 2>&1; then
    echo "PASS $suite/$name"
    passed=$((passed + 1))
  else
    echo "FAIL $suite/$name (log: $work/logs/$suite/$name.log)"
    failed=$((failed + 1))
    [ "${VERBOSE:-0}" = 1 ] && tail -n 20 "$work/logs/$suite/$name.log"
  fi
}
report() {
  echo "== $1: $passed passed, $failed failed"
  passed=0
  failed=0
}

fetch() {  # fetch URL DEST-DIR: unpacks a release tarball
  mkdir -p "$2"
  curl -fsSL "$1" | tar -xz -C "$2" --strip-components=1
}

# A login file the FreeTDS unit tests read (TDSPWDFILE), written once the
# server's password is known: this runs inside with-tdslite.
pwd_file_wrapper() {
  cat > "$work/with-pwd" <<'WRAP'
#!/usr/bin/env bash
pwd=$(mktemp "${TMPDIR:-/tmp}/kivo-pwd.XXXXXX")
trap 'rm -f "$pwd"' EXIT
printf 'UID=%s\nPWD=%s\nSRV=%s\nDB=master\n' "$KIVO_USER" "$KIVO_PASSWORD" "$KIVO_SERVER" > "$pwd"
export TDSPWDFILE=$pwd
# ODBC: a data source named like the server, on Debian's FreeTDS driver.
export ODBCSYSINI=$(dirname "$pwd")/odbc.$$
mkdir -p "$ODBCSYSINI"
driver=$(ls /usr/lib/*/odbc/libtdsodbc.so 2>/dev/null | head -n 1)
printf '[FreeTDS]\nDriver=%s\n' "$driver" > "$ODBCSYSINI/odbcinst.ini"
printf '[%s]\nDriver=%s\nServername=%s\nDatabase=master\nTDS_Version=5.0\n' \
  "$KIVO_SERVER" "$driver" "$KIVO_SERVER" > "$ODBCSYSINI/odbc.ini"
export ODBCINI=$ODBCSYSINI/odbc.ini
trap 'rm -f "$pwd"; rm -rf "$ODBCSYSINI"' EXIT
cd "${TESTS_SRC_DIR:-$(dirname "$1")}" && "$@"
WRAP
  chmod +x "$work/with-pwd"
}

run_jdbc() {
  local jar=/usr/share/java/jtds.jar
  mkdir -p "$work/jdbc"
  javac -d "$work/jdbc" "$here/jdbc/ClientCheck.java" || { echo "FAIL jdbc (does not compile)"; return; }
  mkdir -p "$work/logs/jdbc"
  "$with_tdslite" -- java -cp "$work/jdbc:$jar" ClientCheck > "$work/logs/jdbc/all.log" 2>&1
  grep -E '^(PASS|FAIL) ' "$work/logs/jdbc/all.log" | sed 's/^\(PASS\|FAIL\) /\1 jdbc\//'
  passed=$(grep -c '^PASS ' "$work/logs/jdbc/all.log")
  failed=$(grep -c '^FAIL ' "$work/logs/jdbc/all.log")
  report jdbc
}

freetds_source() {
  if [ -n "${FREETDS_SRC:-}" ]; then echo "$FREETDS_SRC"; return; fi
  [ -d "$work/freetds" ] || fetch "$freetds_url" "$work/freetds" >&2
  echo "$work/freetds"
}

# Configures FreeTDS (for config.h) and builds the two helper libraries the
# unit tests link besides the client library itself.
freetds_configure() {
  local src=$1 out=${FREETDS_BUILD:-$work/freetds-build}
  if [ ! -f "$out/include/config.h" ]; then
    cmake -S "$src" -B "$out" -DCMAKE_BUILD_TYPE=Release > "$work/freetds-configure.log" 2>&1 || return 1
    cmake --build "$out" -j2 --target replacements tdsutils > "$work/freetds-helpers.log" 2>&1 || return 1
  fi
  echo "$out"
}

build_unit_tests() {  # SRC-DIR OUT-DIR LIBS... : every test .c but common files
  local dir=$1 out=$2 src=$3 build=$4
  shift 4
  mkdir -p "$out"
  local common=("$dir"/common.c)
  [ -f "$dir/c2string.c" ] && common+=("$dir/c2string.c" "$dir/parser.c")
  for t in $(sed -n '/^\(foreach(target\|set(tests\)/,/)/p' "$dir/CMakeLists.txt" | tr -s ' \t()' '\n' |
             grep -v -e '^foreach' -e '^set' -e '^target$' -e '^tests$' -e '^$'); do
    [ -f "$dir/$t.c" ] || continue
    gcc -O1 -w -I"$build/include" -I"$src/include" -I"$dir" -I"$dir/.." -o "$out/$t" "$dir/$t.c" "${common[@]}" \
      "$build/src/replacements/libreplacements.a" "$build/src/utils/libtdsutils.a" "$@" -lpthread \
      > "$out/$t.build.log" 2>&1 || echo "$t" >> "$out/not-built"
  done
}

run_freetds_suite() {  # SUITE SUBDIR LIBS...
  local suite=$1 sub=$2
  shift 2
  local src build
  src=$(freetds_source) || { echo "FAIL $suite (no FreeTDS source)"; return; }
  build=$(freetds_configure "$src") || { echo "FAIL $suite (FreeTDS does not configure)"; return; }
  pwd_file_wrapper
  build_unit_tests "$src/src/$sub/unittests" "$work/$suite" "$src" "$build" "$@"
  export TESTS_SRC_DIR=$src/src/$sub/unittests  # their data files
  for exe in "$work/$suite"/*; do
    [ -x "$exe" ] && [ -f "$exe" ] || continue
    run_one "$suite" "$(basename "$exe")" "$work/with-pwd" "$exe"
  done
  [ -f "$work/$suite/not-built" ] && echo "not built (needs FreeTDS's internal libraries): $(tr '\n' ' ' < "$work/$suite/not-built")"
  report "$suite"
  unset TESTS_SRC_DIR
}

run_dbd() {
  local src=${DBD_SYBASE_SRC:-}
  if [ -z "$src" ]; then
    src=$work/dbd
    fetch "$dbd_url" "$src" || { echo "FAIL dbd (no DBD::Sybase source)"; return; }
  fi
  pwd_file_wrapper
  # The tests read their login from a PWD file beside t/.
  cat > "$work/dbd-test" <<WRAP
#!/usr/bin/env bash
cd "$src" && printf 'UID=%s\nPWD=%s\nSRV=%s\nDB=master\n' "\$KIVO_USER" "\$KIVO_PASSWORD" "\$KIVO_SERVER" > PWD
trap 'rm -f "$src/PWD"' EXIT
prove -v "\$1"
WRAP
  chmod +x "$work/dbd-test"
  for t in "$src"/t/*.t; do
    run_one dbd "$(basename "$t")" "$work/dbd-test" "$t"
  done
  report dbd
}

for s in "${suites[@]}"; do
  case "$s" in
    jdbc) run_jdbc ;;
    ctlib) run_freetds_suite ctlib ctlib -lct ;;
    odbc) run_freetds_suite odbc odbc -lodbc -lodbcinst ;;  # the driver (tdsodbc) through the driver manager
    dbd) run_dbd ;;
    dblib) run_freetds_suite dblib dblib -lsybdb ;;
    *) echo "run.sh: unknown suite $s" >&2; exit 2 ;;
  esac
done
