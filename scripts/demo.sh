#!/usr/bin/env bash
# Sets up the machine, builds both launchers and starts kestrel.exe under Wine,
# showing what it reports.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh

rig=$PWD/build/rig
trap 'tests/rig/wine-rig.sh stop "$rig"' EXIT
tests/rig/wine-rig.sh start "$rig"
for arch in i686 x86_64; do
  exe=build/$arch/launcher/kestrel.exe
  echo "== $exe ($(stat -c %s "$exe") bytes)"
  set +e
  timeout 60 tests/rig/wine-rig.sh run "$rig" "$exe"
  echo "exit code: $?"
  set -e
done
