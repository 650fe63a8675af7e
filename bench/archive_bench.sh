#!/usr/bin/env bash
# Archive extraction figures under Wine: warm up-to-date checks and cold
# extraction against CopyFileA, and the warm extraction step of 100 MB of JARs
# in an ordinary start and in a privileged one (run with the elevated token),
# which proves every byte. Prints figures only.
#   bench/archive_bench.sh [i686|x86_64]
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-i686}
rig=$PWD/build/rig
[ -d build/$arch ] || bash scripts/build.sh --tests
cmake --build build/$arch --target kestrel_archive_bench -j2 >/dev/null
bench=build/$arch/tests/kestrel_archive_bench.exe
tests/rig/wine-rig.sh run "$rig" "$bench"
tests/rig/wine-rig.sh run "$rig" "$bench" warm-100mb
tests/rig/wine-rig.sh run-elevated "$rig" "$bench" warm-100mb
# The privileged run's files stay in the per-machine folder until it ends.
rm -rf "$rig/prefix/drive_c/ProgramData/Kestrel/jars/KestrelBenchWarm100"
