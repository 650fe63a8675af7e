#!/usr/bin/env bash
# An application's System.out through the launcher's capture pipe against a
# bare copy of the same output through a pipe of the same kind, under Wine,
# with real launchers on the stand-in VM. Prints figures only. Wine passes
# every write of a pipe without buffers through its server, so the default is
# 10 MB; pass 100 for the full figure (some minutes). The reader's allocations
# per read are counted by bench/output_pipe_bench.sh.
#   bench/run_capture_bench.sh [i686|x86_64] [1|10|100]   (after scripts/build.sh --tests)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-i686}
megabytes=${2:-10}
rig=$PWD/build/rig
fixtures=$PWD/build/$arch/tests/run/fixtures

cmake --build build/$arch --target kestrel_run_capture_bench >/dev/null
echo "== capture pipe benchmark through the launcher ($arch)"
windows() { echo "Z:$1" | sed 's|/|\\|g'; }
WINEDEBUG=-all tests/rig/wine-rig.sh run "$rig" build/$arch/tests/run/kestrel_run_capture_bench.exe \
  "$(windows "$fixtures/bench_bare/bench_bare.exe")" "$(windows "$fixtures/bench_captured/bench_captured.exe")" \
  "$megabytes"
