#!/usr/bin/env bash
# system_dlls.sh OBJDUMP EXE...: every DLL that the executables import is a
# Windows system DLL, so they run on a bare Windows without runtime DLLs.
set -euo pipefail
objdump=$1
shift
allowed='^(KERNEL32|USER32|ADVAPI32|GDI32|SHELL32|OLE32|OLEAUT32|COMCTL32|COMDLG32|VERSION|SHLWAPI|msvcrt)\.dll$'
status=0
for exe in "$@"; do
    dlls=$("$objdump" -p "$exe" | sed -n 's/^\tDLL Name: //p')
    [ -n "$dlls" ] || { echo "$exe: no imports found"; status=1; }
    while read -r dll; do
        if ! grep -qiE "$allowed" <<<"$dll"; then
            echo "$exe imports $dll, which is no Windows system DLL"
            status=1
        fi
    done <<<"$dlls"
    echo "$exe:" $dlls
done
exit $status
