#!/usr/bin/env bash
# A later start's hand-over to the running instance under Wine, against a bare
# pair of programs doing the same pipe round trip. Prints figures only.
#   bench/hand_over_bench.sh [x86_64|i686] [RUNS]   (after scripts/build.sh --tests)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-x86_64}
runs=${2:-20}
rig=$PWD/build/rig

cmake --build build/$arch --target kestrel_hand_over_bench >/dev/null
echo "== hand-over benchmark ($arch)"
tests/rig/wine-rig.sh run "$rig" build/$arch/tests/e2e/hand-over-bench/kestrel_hand_over_bench.exe "$runs"
