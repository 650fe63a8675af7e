#!/usr/bin/env bash
# An executable that carries a runtime is one image that signing tools sign
# and verify, and the signed executable still unpacks and runs its runtime.
#   signed_test.sh RIG RIG_DIR APP_EXE WORK_DIR
set -euo pipefail
rig=$1 rigDir=$2 app=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Kestrel test signer" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -n "Carried runtime" \
    -in "$app" -out "$work/signed.exe" >/dev/null
osslsigncode verify -CAfile "$work/cert.pem" -in "$work/signed.exe" >"$work/verify.txt" 2>&1 ||
    { cat "$work/verify.txt"; echo "the signed executable does not verify"; exit 1; }
grep -q "Signature verification: ok" "$work/verify.txt" || { cat "$work/verify.txt"; exit 1; }
cd "$work"
# Wine sets LOCALAPPDATA from its prefix: the runtime goes to the rig's cache.
status=0
KESTREL_DIAGNOSE="Z:$(printf '%s' "$work/diagnostics.txt" | tr / '\\')" \
    "$rig" run "$rigDir" "$work/signed.exe" >run.txt 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat run.txt; echo "the signed executable ended with $status"; exit 1; }
grep -q '^candidate R carried runtime: version "17.0.9", .*: taken' diagnostics.txt ||
    { cat diagnostics.txt; echo "the carried runtime was not taken"; exit 1; }
echo "signed, verified and run on its carried runtime"
