#!/usr/bin/env bash
# probe_test.sh RIG_SCRIPT: the rig's answer to "does this machine run 32-bit
# programs?" for loaders that start, that the kernel refuses, that are broken
# or missing, and for this machine's own 32-bit loader.
set -uo pipefail
rig=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A loader the kernel cannot execute: an ELF header for no machine it knows.
printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\377\377' >"$work/foreign"
chmod +x "$work/foreign"
printf '#!/bin/sh\necho "wine-8.0 (Debian 8.0~repack-4)"\n' >"$work/starts"
printf '#!/bin/sh\necho "wine: could not load kernel32.dll" >&2\nexit 3\n' >"$work/broken"
chmod +x "$work/starts" "$work/broken"

expect() {
    local name=$1 loader=$2 forced=$3 status=$4 pattern=$5 output actual=0
    output=$(KESTREL_NO_32BIT=$forced KESTREL_WINE32_LOADER=$loader bash "$rig" probe "$work/rig" 2>&1) || actual=$?
    if [ "$actual" -ne "$status" ] || [[ "$output" != $pattern ]]; then
        echo "FAIL $name: status $actual, output: $output"
        failures=$((failures + 1))
    else
        echo "ok   $name: $output"
    fi
}

expect "a loader that starts"       "$work/starts"  ""  0 "yes"
expect "a loader the kernel refuses" "$work/foreign" "" 0 "no: this machine cannot execute 32-bit programs"
expect "forced off"                 "$work/starts"  1   0 "no: *forced by KESTREL_NO_32BIT*"
expect "a broken loader"            "$work/broken"  ""  1 "*the 32-bit loader*failed (status 3)*kernel32*"
expect "a missing loader"           "$work/missing" ""  1 "*32-bit loader*is missing*"

# This machine's loader: its answer must agree with what the kernel does
# with the loader itself, and name the emulator that runs it, if any.
if [ -x /usr/lib/wine/wine ]; then
    kernelStatus=0
    /usr/lib/wine/wine --version >/dev/null 2>&1 || kernelStatus=$?
    if [ "$kernelStatus" -ne 0 ]; then
        machine="no: *"
    elif emulator=$(bash "$(dirname "$rig")/i386-emulation.sh" registered); then
        machine="yes: emulated by $emulator"
    else
        machine="yes"
    fi
    expect "this machine's loader" /usr/lib/wine/wine "" 0 "$machine"
fi

# The skip path: a 32-bit program is not started and says why, with CTest's
# skip status; the answer is recorded once in the rig directory.
notRun=0
output=$(KESTREL_NO_32BIT=1 bash "$rig" run "$work/rig" "$work/foreign" 2>&1) || notRun=$?
if [ "$notRun" -ne 77 ] || [[ "$output" != "SKIPPED: this machine cannot execute 32-bit programs"* ]]; then
    echo "FAIL run of a 32-bit program without 32-bit: status $notRun, output: $output"
    failures=$((failures + 1))
else
    echo "ok   run of a 32-bit program without 32-bit: $output"
fi
[ ! -e "$work/rig/wine32" ] || { echo "FAIL a forced or test answer was recorded"; failures=$((failures + 1)); }

echo "$failures failures"
[ "$failures" -eq 0 ]
