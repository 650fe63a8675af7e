#!/usr/bin/env bash
# The Wine test rig: a private prefix, an Xvfb display and a persistent
# wineserver, kept in one rig directory (normally build/rig).
#   wine-rig.sh start RIG      create what is missing and start Xvfb + server
#   wine-rig.sh stop RIG       stop the server and Xvfb
#   wine-rig.sh env RIG        print the variables a Wine command needs
#   wine-rig.sh run RIG EXE..  run a Windows program in the rig (starts it first)
set -euo pipefail

command=$1
rig=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2

export WINEPREFIX=$rig/prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

display_alive() {
    [ -f "$rig/display" ] && [ -f "$rig/xvfb.pid" ] && kill -0 "$(cat "$rig/xvfb.pid")" 2>/dev/null
}

start_xvfb() {
    display_alive && return 0
    rm -f "$rig/display" "$rig/xvfb.pid"
    # -displayfd picks a free display on this shared machine and prints it when ready.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$rig/display.tmp" >"$rig/xvfb.log" 2>&1 &
    echo $! >"$rig/xvfb.pid"
    for _ in $(seq 100); do
        [ -s "$rig/display.tmp" ] && break
        sleep 0.1
    done
    [ -s "$rig/display.tmp" ] || { echo "wine-rig: Xvfb did not start" >&2; cat "$rig/xvfb.log" >&2; return 1; }
    mv "$rig/display.tmp" "$rig/display"
}

create_prefix() {
    [ -f "$WINEPREFIX/.kestrel-ready" ] && return 0
    rm -rf "$WINEPREFIX"
    timeout 300 wineboot -i >"$rig/wineboot.log" 2>&1 || true
    timeout 60 wineserver -w || true
    # A crash must print a backtrace and end, never wait in a dialog.
    timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    # Bare Xvfb has no window manager: unmanaged windows close at once instead
    # of Wine waiting for a manager to answer.
    timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    timeout 60 wineserver -w || true
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine-rig: prefix creation failed" >&2; cat "$rig/wineboot.log" >&2; return 1; }
    touch "$WINEPREFIX/.kestrel-ready"
}

start() {
    exec 9>"$rig/lock"
    flock -w 600 9
    start_xvfb
    export DISPLAY=:$(cat "$rig/display")
    create_prefix
    # Exits 2 when a server for the prefix already runs.
    wineserver -p 2>/dev/null || true
    # Bring up Wine's own background processes (services, desktop) now, with
    # no pipe attached: started by a test, they would inherit its output pipe
    # and keep it open, so whoever reads that output would wait forever.
    timeout 120 wine wineboot </dev/null >/dev/null 2>&1 || true
    flock -u 9
}

stop() {
    [ -d "$WINEPREFIX" ] && { timeout 30 wineserver -k 2>/dev/null || true; timeout 30 wineserver -w 2>/dev/null || true; }
    if [ -f "$rig/xvfb.pid" ]; then
        kill "$(cat "$rig/xvfb.pid")" 2>/dev/null || true
        rm -f "$rig/xvfb.pid" "$rig/display"
    fi
}

case $command in
start) start ;;
stop) stop ;;
env)
    display_alive || start >&2
    printf 'WINEPREFIX=%s\nDISPLAY=:%s\nWINEDEBUG=%s\nWINEDLLOVERRIDES=%s\n' "$WINEPREFIX" "$(cat "$rig/display")" "$WINEDEBUG" "$WINEDLLOVERRIDES"
    ;;
run)
    display_alive && [ -f "$WINEPREFIX/.kestrel-ready" ] || start
    export DISPLAY=:$(cat "$rig/display")
    exe=$1
    shift
    # A 64-bit program starts directly with the 64-bit loader.
    if file -b "$exe" | grep -q 'x86-64'; then
        exec /usr/lib/wine/wine64 "$exe" "$@"
    fi
    exec wine "$exe" "$@"
    ;;
*) echo "usage: wine-rig.sh start|stop|env|run RIG [EXE ARGS...]" >&2; exit 2 ;;
esac
