#!/usr/bin/env bash
# Command lines, as getopt_long reads them: what is wrong and what to do,
# on stderr, with exit status 2; --help and -h on stdout with status 0.
# usage.sh BIN_DIR TOOLS_DIR
. "$(dirname "$0")/_lib.sh"
bin=$(cd "$1" && pwd) tools=$2
k=$bin/kivohost t=$bin/tdslite w=$tools/with-tdslite
missing=$scratch/no-such-folder/host.sqlite

# name | status | stdout | stderr | command
expect kivohost_h 0 "^usage: kivohost" "!." -- "$k" -h
expect kivohost_unknown_option_is_short 2 "!." "^kivohost: unknown option --colour$(printf '\n')?" -- "$k" --colour red x.lua
expect kivohost_usage_error_is_two_lines 0 "" "" -- bash -c '"$1" --colour 2>&1 >/dev/null | wc -l | grep -qx 2' sh "$k"
expect kivohost_unknown_short 2 "" "unknown option -x" -- "$k" -x
expect kivohost_missing_value 2 "" "option --db needs a value" -- "$k" --db
expect kivohost_missing_value_short 2 "" "option -e needs a value" -- "$k" -e
expect kivohost_sql_without_server 2 "" "--sql needs a server: give -S NAME or set DSQUERY" -- env -u DSQUERY "$k" --sql "select 1"
expect kivohost_no_script_without_terminal 2 "" "no script given .*standard input" -- "$k"
expect kivohost_db_in_missing_folder 1 "" "cannot open the host database $missing: .*the folder $scratch/no-such-folder does not exist" -- "$k" --db "$missing" -e "print(1)"
expect kivohost_missing_resources 1 "!." "cannot open the resource file $scratch/none.rsrc: give --resources" -- "$k" --resources "$scratch/none.rsrc" -e "print(1)"
expect tdslite_h 0 "^usage: tdslite" "" -- "$t" -h
expect tdslite_unknown_option 2 "" "^tdslite: unknown option --bogus" -- "$t" --bogus
expect tdslite_positional 2 "" "unexpected argument DIR \(the data folder is given as --data DIR\)" -- "$t" DIR
expect tdslite_missing_value 2 "" "option --port needs a value" -- "$t" --data "$scratch/d" --port
expect tdslite_bad_number 2 "" "bad number for --port: many" -- "$t" --data "$scratch/d" --port many
expect tdslite_no_data 2 "" "--data DIR is required" -- "$t" --port 0
expect with_tdslite_help 0 "KIVO_PASSWORD +its generated password" "!." -- "$w" --help
expect with_tdslite_unknown 2 "" "unknown option --bogus" -- "$w" --bogus -- true
finish
