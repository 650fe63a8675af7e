#!/usr/bin/env bash
# The output pipe's reader against a bare copy through the same kind of pipe,
# under Wine. Prints figures only. Wine hands every write of a pipe without a
# buffer to the reader through its server, about 1 MB/s here, so the default
# is 10 MB; pass 100 for the full figure (some minutes).
#   bench/output_pipe_bench.sh [i686|x86_64] [MEGABYTES]   (after scripts/build.sh --tests)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-i686}
megabytes=${2:-10}
rig=$PWD/build/rig

cmake --build build/$arch --target kestrel_output_pipe_bench >/dev/null
echo "== output pipe benchmark ($arch)"
tests/rig/wine-rig.sh run "$rig" build/$arch/tests/kestrel_output_pipe_bench.exe "$megabytes"
