#!/usr/bin/env bash
# Archive extraction figures under Wine: warm up-to-date checks and cold
# extraction against CopyFileA. Prints figures only.
#   bench/archive_bench.sh [i686|x86_64]
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-i686}
rig=$PWD/build/rig
[ -d build/$arch ] || bash scripts/build.sh --tests
cmake --build build/$arch --target kestrel_archive_bench -j2 >/dev/null
tests/rig/wine-rig.sh run "$rig" build/$arch/tests/kestrel_archive_bench.exe
