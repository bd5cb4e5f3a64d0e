#!/usr/bin/env bash
# The server list, found the Linux way: INI/SQL.INI below SYBASE when it
# exists, else $SYBASE/interfaces, $FREETDSCONF and ~/.freetds.conf in that
# order, a name found again left out. Both kivohost --servers (with where
# each was found) and the plug-in's SybListServers read them. servers.sh BIN_DIR
. "$(dirname "$0")/_lib.sh"
bin=$(cd "$1" && pwd)
mkdir -p "$scratch/sybase/INI" "$scratch/nosqlini" "$scratch/home"
printf '[ALPHA]\r\nmaster=TCP,h,1\r\n[BETA]  \r\n' > "$scratch/sybase/INI/SQL.INI"
cat > "$scratch/nosqlini/interfaces" <<'CONF'
# a comment
CLASSIC
	query tcp ether 127.0.0.1 4100
	master tcp ether 127.0.0.1 4100

SHARED 2 2
	query tcp ether 127.0.0.1 4200
CONF
cat > "$scratch/freetds.conf" <<'CONF'
[global]
	tds version = 5.0
; [COMMENTED]
[shared]
	host = 127.0.0.1
[FROMCONF]
	host = 127.0.0.1
CONF
cat > "$scratch/home/.freetds.conf" <<'CONF'
[FROMHOME]
	host = 127.0.0.1
[FromConf]
CONF
list='host.array("S", "string", 31) SybListServers("S") print(table.concat(host.get("S"), ",")) for _, a in ipairs(host.alerts()) do print("alert " .. a.params[1]) end'
run() { env -u SYBASE -u FREETDSCONF HOME="$scratch/home" "$@"; }
kivohost=("$bin/kivohost" --ui headless --quiet --prefs "$scratch/prefs")
sq=$scratch/sybase ns=$scratch/nosqlini conf=$scratch/freetds.conf
nl=$'\n'
# The system freetds.conf comes last and may list servers of its own (Debian's lists examples).
system="(${nl}[^${nl}]*	/etc/freetds/freetds.conf)*\$"

# name | SYBASE | FREETDSCONF | --servers output | SybListServers output
cases=(
  "sql_ini_wins|$sq|$conf|^ALPHA	$sq/INI/SQL.INI${nl}BETA	$sq/INI/SQL.INI\$|^ALPHA,BETA\$"
  "interfaces_then_freetds|$ns|$conf|^CLASSIC	$ns/interfaces${nl}SHARED	$ns/interfaces${nl}FROMCONF	$conf${nl}FROMHOME	$scratch/home/.freetds.conf$system|^CLASSIC,SHARED,FROMCONF,FROMHOME(,|\$)"
  "no_sybase|||^FROMHOME	$scratch/home/.freetds.conf${nl}FromConf	$scratch/home/.freetds.conf$system|^FROMHOME,FromConf(,|\$)"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name sybase freetds servers plugin <<< "$entry"
  vars=(HOME="$scratch/home")
  [ -n "$sybase" ] && vars+=(SYBASE="$sybase")
  [ -n "$freetds" ] && vars+=(FREETDSCONF="$freetds")
  # The whole output must be exactly the expected lines: compare it as one string.
  got=$(run env "${vars[@]}" "$bin/kivohost" --servers 2>&1)
  if [[ "$got" =~ $servers ]]; then echo "ok $name (--servers)"; else
    failures=$((failures + 1)); echo "FAIL $name (--servers): got"; echo "$got"; fi
  got=$(run env "${vars[@]}" "${kivohost[@]}" -e "$list" 2>&1)
  if [[ "$got" =~ $plugin ]]; then echo "ok $name (SybListServers)"; else
    failures=$((failures + 1)); echo "FAIL $name (SybListServers): got"; echo "$got"; fi
done

# Nothing configured: --servers says which files it searched and fails;
# the plug-in reports its message 1038 (only where the system file lists no server).
if grep -Eiv '^[[:space:]]*\[global\]' /etc/freetds/freetds.conf 2>/dev/null | grep -Eq '^[[:space:]]*\['; then
  echo "skipped nothing_configured: /etc/freetds/freetds.conf lists servers"
  finish; exit
fi
expect nothing_configured 1 "" "no server is configured; searched:.*$scratch/home/.freetds.conf" \
  -- run env HOME="$scratch/home/none" "$bin/kivohost" --servers
expect nothing_configured_plugin 0 "^alert 1038$" "" \
  -- run env HOME="$scratch/home/none" "${kivohost[@]}" -e "$list"
finish
