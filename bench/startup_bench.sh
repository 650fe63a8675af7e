#!/usr/bin/env bash
# Warm start-up against the archive a launcher carries: for each COUNTxBYTES,
# a launcher wrapped by kestrel-wrap from a description file with COUNT JARs
# of BYTES each, timed from process start to its call of JNI_CreateJavaVM on
# a probe VM that ends the process there (so no VM work is counted), with the
# peak memory at that moment. Under Wine; prints figures only.
#   bench/startup_bench.sh [x86_64|i686] [RUNS] [COUNTxBYTES...]
#   (after scripts/build.sh --tests; default: 1x4096 500x209715)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-x86_64}
runs=${2:-20}
shift $(($# < 2 ? $# : 2))
layouts=("$@")
[ ${#layouts[@]} -gt 0 ] || layouts=(1x4096 500x209715)
rig=$PWD/build/rig
tree=$PWD/build/$arch

cmake --build build/native --target kestrel-wrap >/dev/null
cmake --build "$tree" --target kestrel kestrel_startup_bench >/dev/null
wrap=$PWD/build/native/tools/wrap/kestrel-wrap
work=$PWD/build/bench-startup/$arch
windows() { echo "Z:$1" | sed 's|/|\\|g'; }

# The same bytes and times every run, so that kestrel-wrap's output only
# changes with the launcher it starts from.
makeJars() {
  local directory=$1 count=$2 bytes=$3
  [ "$(ls "$directory" 2>/dev/null | wc -l)" -eq "$count" ] && return
  rm -rf "$directory"
  mkdir -p "$directory"
  for i in $(seq 1 "$count"); do
    head -c "$bytes" /dev/zero | tr '\0' "$((i % 7))" >"$directory/lib$(printf %03d "$i").jar"
    touch -d '2024-01-01 00:00:00 UTC' "$directory/lib$(printf %03d "$i").jar"
  done
}

launchers=()
for layout in "${layouts[@]}"; do
  count=${layout%x*}
  bytes=${layout#*x}
  makeJars "$work/jars-$layout" "$count" "$bytes"
  app=$work/app-$layout
  mkdir -p "$app"
  {
    echo "input = $tree/launcher/kestrel.exe"
    echo "output = $app/start.exe"
    echo "main-class = bench.Start$count"
    for jar in "$work/jars-$layout"/*.jar; do echo "jar = $jar"; done
    echo "jvm-paths = $(windows "$tree/tests/vm/startup-probe/jvm.dll")"
    echo "jre-search-order = 0"
    echo "extract-location = 1"
  } >"$app/start.ini"
  "$wrap" "$app/start.ini"
  launchers+=("$layout=$(windows "$app/start.exe")")
done

echo "== warm start-up benchmark ($arch)"
tests/rig/wine-rig.sh run "$rig" "$tree/tests/vm/kestrel_startup_bench.exe" "$runs" "${launchers[@]}"
