#!/usr/bin/env bash
# A Kestrel service on the stand-in VM against a bare service program doing
# the same with the same VM, under Wine's service manager: start to RUNNING,
# start to main running, stop to STOPPED. Prints figures only.
#   bench/service_bench.sh [i686|x86_64] [RUNS]   (after scripts/build.sh --tests, with the rig started)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-x86_64}
runs=${2:-10}
rig=$PWD/build/rig

cmake --build build/$arch --target kestrel_service_bench >/dev/null
echo "== Service start and stop benchmark ($arch)"
tests/rig/wine-rig.sh run "$rig" build/$arch/tests/service/kestrel_service_bench.exe "$runs"
