#!/usr/bin/env bash
# A folder below a class-path folder that can't be read is passed over: the
# application starts with the archives of the other folders, and the
# KESTREL_DIAGNOSE file names the folder.
#
# Wine runs as root here, and root reads a folder of mode 000 all the same;
# so does Wine for a folder whose security descriptor denies everything (it
# keeps that as mode 000). Wine reads a folder's entries in the program's own
# process, so a program started without the capabilities that let root pass
# over file modes (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) meets "Access is
# denied." there, as a user without rights to the folder does on Windows.
#   tests/jvm/unreadable_folder_test.sh RIG RIG_DIR FIXTURE_EXE TREE
set -uo pipefail
rig=$1 rigDir=$2 fixture=$3 tree=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok   $*"; }
windowsPath() { local path=${1//\//\\}; echo "Z:$path"; }
withoutRootRights() { setpriv --bounding-set -dac_override,-dac_read_search "$@"; }

[ -d "$tree" ] && chmod -R u+rwx "$tree"
rm -rf "$tree"
mkdir -p "$tree/lib/open" "$tree/lib/locked" "$tree/lib/later"
touch "$tree/lib/open/a.jar" "$tree/lib/locked/b.jar" "$tree/lib/later/c.jar"
chmod 000 "$tree/lib/locked"
if withoutRootRights ls "$tree/lib/locked" >/dev/null 2>&1; then
  fail "the locked folder can still be read without root's rights; the test would prove nothing"
fi

diagnostics=$tree/diagnose.txt
# The application prints its class path on System.out, which goes to a file.
out=$tree/out.txt
output=$(KESTREL_DIAGNOSE=$(windowsPath "$diagnostics") KESTREL_UNREADABLE_OUT=$(windowsPath "$out") \
         withoutRootRights timeout 60 "$rig" run "$rigDir" "$fixture" 2>&1)
status=$?
[ "$status" -eq 0 ] && pass "the application ran" || fail "the launcher ended with $status; its output: $output"
classPath=$(tr -d '\r' <"$out" 2>/dev/null | sed -n 's/^java\.class\.path=//p')
if [[ "$classPath" == *'open\a.jar'* && "$classPath" == *'later\c.jar'* && "$classPath" != *'b.jar'* ]]; then
  pass "the class path holds the readable folders' archives"
else
  fail "the class path is '$classPath'"
fi
if grep -qF 'class path: skipped "'"$(windowsPath "$tree")"'\lib\locked": access is denied' "$diagnostics" 2>/dev/null; then
  pass "the diagnostics file names the folder"
else
  fail "the diagnostics file does not name the folder: $(cat "$diagnostics" 2>/dev/null)"
fi

chmod -R u+rwx "$tree"
echo "$failures failures"
[ "$failures" -eq 0 ]
