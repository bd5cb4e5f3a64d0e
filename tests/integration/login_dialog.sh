#!/usr/bin/env bash
# The login dialog's runs, under tools/with-tdslite in a D-Bus session with
# a keyring (tools/with-session): one run of every single-run case, two runs
# sharing a prefs folder, an old settings file with a readable password,
# and a run without any session bus, which must still end within seconds.
# usage: login_dialog.sh KIVOHOST RESCOMP WORK_FOLDER
set -euo pipefail
kivohost=$1 rescomp=$2 work=$3
script=$(cd "$(dirname "$0")" && pwd)/login_dialog.lua
run() { local prefs=$1 mode=$2; "$kivohost" --ui headless --prefs "$prefs" "$script" "$mode" "$prefs"; }
rm -rf "$work" && mkdir -p "$work"

run "$work/main" main
run "$work/runs" remember
run "$work/runs" recall

# A settings file as older versions wrote it: server, user name and a readable password.
hex() { printf '%02x ' "${#1}"; printf '%s' "$1" | od -An -tx1 | tr -s ' \n' '  '; }
mkdir -p "$work/old"
(umask 077 && cat > "$work/old.r" <<SOURCE
DATA 'STR ' 13260 ""
$(hex "$KIVO_SERVER")
END
DATA 'STR ' 13261 ""
$(hex "$KIVO_USER")
END
DATA 'STR ' 13262 ""
$(hex "$KIVO_PASSWORD")
END
SOURCE
)
"$rescomp" "$work/old/kivopack-settings.rsrc" "$work/old.r"
rm -f "$work/old.r"
run "$work/old" migrate

# No session bus at all, and no per-user bus socket to find one.
mkdir -p "$work/runtime"
start=$(date +%s)
env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/runtime" \
  "$kivohost" --ui headless --prefs "$work/nodbus" "$script" nodbus "$work/nodbus"
elapsed=$(( $(date +%s) - start ))
if [ "$elapsed" -gt 10 ]; then
  echo "login_dialog.sh: the run without a session bus took ${elapsed}s" >&2
  exit 1
fi
echo "login dialog runs ok"
