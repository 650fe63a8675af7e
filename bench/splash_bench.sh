#!/usr/bin/env bash
# The splash's cost to start-up under Wine: the same launcher with and without
# the splash, main exiting at once. Prints figures only.
#   bench/splash_bench.sh [x86_64|i686] [RUNS]   (after scripts/build.sh --tests)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-x86_64}
runs=${2:-20}
rig=$PWD/build/rig

cmake --build build/$arch --target kestrel_splash_bench >/dev/null
echo "== splash start-up benchmark ($arch)"
tests/rig/wine-rig.sh run "$rig" build/$arch/tests/splash/kestrel_splash_bench.exe "$runs"
