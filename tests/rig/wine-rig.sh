#!/usr/bin/env bash
# The Wine test rig: a private prefix, an Xvfb display and a persistent
# wineserver, kept in one rig directory (normally build/rig).
#   wine-rig.sh start RIG      create what is missing and start Xvfb + server
#   wine-rig.sh stop RIG       stop the server and Xvfb
#   wine-rig.sh env RIG        print the variables a Wine command needs
#   wine-rig.sh run RIG EXE..  run a Windows program in the rig (starts it
#                              first) as an ordinary start: with the limited
#                              half of the user's token (ordinary_start.c)
#   wine-rig.sh run-elevated RIG EXE..
#                              the same with the elevated token every Wine
#                              process gets, a privileged start
#   wine-rig.sh probe RIG      print "yes" when this machine runs 32-bit
#                              programs natively, "yes: emulated by QEMU
#                              VERSION" when it runs them through qemu's
#                              user-mode emulation, else "no: REASON"
#   wine-rig.sh not-run RIG [REASON]
#                              say why 32-bit programs are not run; exit 77
#
# Some machines run no 32-bit Linux program at all, and with it no 32-bit
# Windows program, unless tests/rig/i386-emulation.sh has registered an
# emulator. The rig asks once, by starting Wine's 32-bit loader, and keeps the
# answer in RIG/wine32, asking again when the emulator's registration changes. Everything the rig itself runs goes through
# the 64-bit loader, so one win64 prefix serves both architectures where
# 32-bit works, and the 64-bit one where it does not.
#   KESTREL_NO_32BIT=1         answer "no" without asking (to try the skip path)
#   KESTREL_WINE32_LOADER      the 32-bit loader to start (tests of the probe)
set -euo pipefail

command=$1
rig=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2

export WINEPREFIX=$rig/prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine32=${KESTREL_WINE32_LOADER:-/usr/lib/wine/wine}
wine64=/usr/lib/wine/wine64
emulation=$(dirname "$0")/i386-emulation.sh
notRunStatus=77

fail() {
    echo "wine-rig: $1" >&2
    if [ -n "${2:-}" ] && [ -s "$2" ]; then
        echo "wine-rig: --- $2 ---" >&2
        tail -n 60 "$2" >&2
    fi
    exit 1
}

# decide_32bit STATUS OUTPUT EMULATOR: the answer for one start of the 32-bit
# loader with --version, EMULATOR naming the registered emulator or empty. The
# kernel refuses the program with "Exec format error" (status 126) where
# 32-bit user mode is missing; any other failure is a broken installation,
# not an answer.
decide_32bit() {
    local status=$1 output=$2 emulator=$3
    if [ "$status" -eq 0 ] && [[ "$output" == wine-* ]]; then
        echo "yes${emulator:+: emulated by $emulator}"
    elif [ "$status" -eq 126 ] || [[ "$output" == *"Exec format error"* ]]; then
        echo "no: this machine cannot execute 32-bit programs"
    else
        return 1
    fi
}

probe_32bit() {
    if [ -n "${KESTREL_NO_32BIT:-}" ]; then
        echo "no: this machine cannot execute 32-bit programs (forced by KESTREL_NO_32BIT)"
        return 0
    fi
    # The kept answer holds while the emulator's registration is the same.
    local registration
    registration=$(cat /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null || true)
    if [ -z "${KESTREL_WINE32_LOADER:-}" ] && [ -s "$rig/wine32" ] &&
        [ "$(cat "$rig/wine32.registration" 2>/dev/null)" = "$registration" ]; then
        cat "$rig/wine32"
        return 0
    fi
    [ -e "$wine32" ] || fail "Wine's 32-bit loader $wine32 is missing (install wine32:i386)"
    # The registered emulator serves only a loader that is an i386 program.
    local emulator=""
    if file -b "$wine32" 2>/dev/null | grep -q 'Intel 80386'; then
        emulator=$(bash "$emulation" registered 2>/dev/null) || emulator=""
    fi
    local output status=0
    output=$("$wine32" --version 2>&1) || status=$?
    local answer
    answer=$(decide_32bit "$status" "$output" "$emulator") ||
        fail "the 32-bit loader $wine32 failed (status $status): $output"
    if [ -z "${KESTREL_WINE32_LOADER:-}" ]; then
        echo "$answer" >"$rig/wine32"
        echo "$registration" >"$rig/wine32.registration"
    fi
    echo "$answer"
}

runs_32bit() {
    [[ "$(probe_32bit)" == yes* ]]
}

is_64bit_program() {
    file -b "$1" | grep -q 'x86-64'
}

display_alive() {
    [ -f "$rig/display" ] && [ -f "$rig/xvfb.pid" ] && kill -0 "$(cat "$rig/xvfb.pid")" 2>/dev/null
}

# Everything started in the background closes descriptor 9, the rig's lock:
# a child that kept it would hold the lock after this script has ended.
start_xvfb() {
    display_alive && return 0
    rm -f "$rig/display" "$rig/xvfb.pid"
    # -displayfd picks a free display on this shared machine and prints it when ready.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$rig/display.tmp" 9>&- >"$rig/xvfb.log" 2>&1 &
    local pid=$!
    echo $pid >"$rig/xvfb.pid"
    for _ in $(seq 100); do
        [ -s "$rig/display.tmp" ] && break
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$rig/display.tmp" ] || fail "Xvfb did not start" "$rig/xvfb.log"
    mv "$rig/display.tmp" "$rig/display"
}

rig_reg_add() {
    timeout 60 "$wine64" reg add "$@" /f </dev/null >>"$rig/wineboot.log" 2>&1 9>&- ||
        fail "could not write the registry value $1 $3" "$rig/wineboot.log"
}

# A prefix made while 32-bit programs could not run lacks Wine's 32-bit system
# files: every 32-bit program would die loading kernel32.dll.
prefix_ready() {
    [ -f "$WINEPREFIX/.kestrel-ready" ] || return 1
    ! runs_32bit || [ -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]
}

create_prefix() {
    prefix_ready && return 0
    rm -rf "$WINEPREFIX"
    # Where 32-bit cannot run, wineboot prints one harmless line about
    # syswow64\rundll32.exe; the prefix is complete for 64-bit programs.
    WINEARCH=win64 timeout 300 "$wine64" wineboot -i </dev/null >"$rig/wineboot.log" 2>&1 9>&- ||
        fail "wineboot could not create the prefix $WINEPREFIX" "$rig/wineboot.log"
    timeout 60 wineserver -w 9>&- || true
    [ -f "$WINEPREFIX/system.reg" ] || fail "wineboot left no registry in $WINEPREFIX" "$rig/wineboot.log"
    # A crash must print a backtrace and end, never wait in a dialog.
    rig_reg_add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
    # Bare Xvfb has no window manager: unmanaged windows close at once instead
    # of Wine waiting for a manager to answer.
    rig_reg_add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N
    timeout 60 wineserver -w 9>&- || true
    touch "$WINEPREFIX/.kestrel-ready"
}

start() {
    exec 9>"$rig/lock"
    flock -w 600 9 || fail "another start of the rig in $rig holds its lock"
    probe_32bit >/dev/null
    start_xvfb
    export DISPLAY=:$(cat "$rig/display")
    create_prefix
    # Exits 2 when a server for the prefix already runs.
    wineserver -p 9>&- 2>/dev/null || true
    # Bring up Wine's own background processes (services, desktop) now, with
    # no pipe attached: started by a test, they would inherit its output pipe
    # and keep it open, so whoever reads that output would wait forever.
    # Services inherit this command's debug channels and standard error: what
    # a service reports to the event log lands in wineboot.log.
    WINEDEBUG=-all,+eventlog timeout 120 "$wine64" wineboot </dev/null >>"$rig/wineboot.log" 2>&1 9>&- ||
        fail "Wine's background processes did not start" "$rig/wineboot.log"
    keep_desktop
    build_ordinary_start
    exec 9>&-
}

build_ordinary_start() {
    local wrapper=$rig/ordinary-start.exe source
    source=$(dirname "$0")/ordinary_start.c
    if [ ! -f "$wrapper" ] || [ "$source" -nt "$wrapper" ]; then
        x86_64-w64-mingw32-gcc -O1 -o "$wrapper.tmp" "$source" >>"$rig/wineboot.log" 2>&1 ||
            fail "the ordinary start wrapper did not compile" "$rig/wineboot.log"
        mv "$wrapper.tmp" "$wrapper"
    fi
}

# The desktop's explorer.exe must outlive every gap between Wine programs
# (tests/rig/desktop_keeper.c says why): one program stays on the desktop.
keep_desktop() {
    [ -f "$rig/keeper.pid" ] && kill -0 "$(cat "$rig/keeper.pid")" 2>/dev/null && return 0
    local keeper=$rig/desktop-keeper.exe source
    source=$(dirname "$0")/desktop_keeper.c
    if [ ! -f "$keeper" ] || [ "$source" -nt "$keeper" ]; then
        x86_64-w64-mingw32-gcc -O1 -mwindows -o "$keeper" "$source" >>"$rig/wineboot.log" 2>&1 ||
            fail "the desktop keeper did not compile" "$rig/wineboot.log"
    fi
    "$wine64" "$keeper" </dev/null >/dev/null 2>&1 9>&- &
    echo $! >"$rig/keeper.pid"
}

stop() {
    [ -d "$WINEPREFIX" ] && { timeout 30 wineserver -k 2>/dev/null || true; timeout 30 wineserver -w 2>/dev/null || true; }
    rm -f "$rig/keeper.pid"
    if [ -f "$rig/xvfb.pid" ]; then
        kill "$(cat "$rig/xvfb.pid")" 2>/dev/null || true
        rm -f "$rig/xvfb.pid" "$rig/display"
    fi
}

not_run() {
    local reason=${1:-}
    [ -n "$reason" ] || { reason=$(probe_32bit); reason=${reason#no: }; }
    echo "SKIPPED: $reason"
    exit $notRunStatus
}

case $command in
start) start ;;
stop) stop ;;
probe) probe_32bit ;;
not-run) not_run "${1:-}" ;;
env)
    display_alive || start >&2
    printf 'WINEPREFIX=%s\nDISPLAY=:%s\nWINEDEBUG=%s\nWINEDLLOVERRIDES=%s\n' "$WINEPREFIX" "$(cat "$rig/display")" "$WINEDEBUG" "$WINEDLLOVERRIDES"
    ;;
run | run-elevated)
    exe=$1
    shift
    if is_64bit_program "$exe"; then
        loader=$wine64
    else
        answer=$(probe_32bit)
        [[ "$answer" == yes* ]] || not_run
        loader=$wine32
        # Tests that depend on how a hardware fault reaches 32-bit code ask
        # this: the emulator does not raise those faults as Windows does.
        [[ "$answer" != "yes: emulated"* ]] || export KESTREL_I386_EMULATED="${answer#yes: emulated by }"
    fi
    display_alive && prefix_ready && [ "$rig/ordinary-start.exe" -nt "$(dirname "$0")/ordinary_start.c" ] || start
    export DISPLAY=:$(cat "$rig/display")
    [ "$command" = run-elevated ] || exec "$wine64" "$rig/ordinary-start.exe" "$exe" "$@"
    exec "$loader" "$exe" "$@"
    ;;
*) echo "usage: wine-rig.sh start|stop|env|run|run-elevated|probe|not-run RIG [EXE ARGS...]" >&2; exit 2 ;;
esac
