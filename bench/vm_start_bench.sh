#!/usr/bin/env bash
# Start-up until the VM exists: the launcher with five up-to-date JARs and
# the stand-in VM against a bare host program with the same jvm.dll and
# options, under Wine. Prints figures only.
#   bench/vm_start_bench.sh [i686|x86_64] [RUNS]   (after scripts/build.sh --tests)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-i686}
runs=${2:-20}
rig=$PWD/build/rig

cmake --build build/$arch --target kestrel_vm_start_bench >/dev/null
echo "== VM start-up benchmark ($arch)"
tests/rig/wine-rig.sh run "$rig" build/$arch/tests/vm/kestrel_vm_start_bench.exe "$runs"
