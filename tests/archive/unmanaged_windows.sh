#!/usr/bin/env bash
# Without a window manager (the rig's Xvfb has none), Wine waits 2 s for every
# closed top-level window to be withdrawn. The programs of the archive tests,
# which close many message boxes, are told that no window manager manages
# their windows, so a pressed box goes at once.
#   unmanaged_windows.sh RIG_SCRIPT RIG_DIR PROGRAM.exe...
set -euo pipefail
rig_script=$1
rig_dir=$2
shift 2
for program in "$@"; do
    "$rig_script" run "$rig_dir" reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\X11 Driver" \
        /v Managed /d N /f >/dev/null
done
