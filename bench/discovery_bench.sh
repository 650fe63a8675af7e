#!/usr/bin/env bash
# Runtime search (50 registered versions; 30 runtimes of today's installers)
# and class path scan against bare registry and directory walks, under Wine.
# Prints figures only.
#   bench/discovery_bench.sh [i686|x86_64]   (after scripts/build.sh --tests)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-i686}
rig=$PWD/build/rig

cmake --build build/$arch --target kestrel_discovery_bench >/dev/null

# 10,000 files in 100 directories two levels deep, half of them archives.
tree=$(mktemp -d "$PWD/build/discovery-bench.XXXXXX")
trap 'rm -rf "$tree"' EXIT
for top in 0 1 2 3 4 5 6 7 8 9; do
  for sub in 0 1 2 3 4 5 6 7 8 9; do
    dir=$tree/lib/d$top/s$sub
    mkdir -p "$dir"
    (cd "$dir" && touch $(seq -f 'f%02g.jar' 0 49) $(seq -f 'f%02g.txt' 50 99))
  done
done

echo "== discovery benchmark ($arch)"
tests/rig/wine-rig.sh run "$rig" build/$arch/tests/kestrel_discovery_bench.exe "Z:${tree//\//\\}\\lib"
