#!/usr/bin/env bash
# Class data sharing's effect on a real application through the launcher's
# own choice of options: the JDK's compiler compiling a small file in-process
# (tests/hotspot/class_data_sharing_main.cpp, natively on this machine's
# runtimes), time from process start to the end of main, medians of RUNS
# starts with the archive against RUNS without, and the first start's extra
# cost, which creating the archive puts on the VM's end. Prints figures only.
#   bench/class_data_sharing_bench.sh [RUNS]   (after scripts/build.sh --tests)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
cmake --build build/native --target kestrel_hotspot_cds >/dev/null
driver=build/native/tests/kestrel_hotspot_cds
jar=$(find build/native/tests -name cds-app.jar | head -1)
export ASAN_OPTIONS=detect_leaks=0:suppressions=$PWD/tests/hotspot/asan_suppressions.txt

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "== class data sharing benchmark ($runs starts each)"
for home in /usr/lib/jvm/java-17-openjdk-amd64 $(ls -d /usr/lib/jvm/*-25-* 2>/dev/null | head -1); do
  libjvm=$home/lib/server/libjvm.so
  [ -e "$libjvm" ] || continue
  version=$(sed -nE 's/^JAVA_VERSION="([^"]*)"/\1/p' "$home/release")
  work=$(mktemp -d)
  mkdir -p "$work/cds" "$work/lib"
  cp "$jar" "$work/lib/app.jar"
  start() { # field 4: to the end of main; field 5: to the process's end
    "$driver" "$libjvm" "$jar" "$work" start "$work/result" >/dev/null 2>&1
    cut -d' ' -f"$1" "$work/result"
  }
  off=() shared=() offEnd=()
  for ((i = 0; i < runs; i++)); do
    KESTREL_CDS_OFF=1 "$driver" "$libjvm" "$jar" "$work" start "$work/result" >/dev/null 2>&1
    off+=("$(cut -d' ' -f4 "$work/result")")
    offEnd+=("$(cut -d' ' -f5 "$work/result")")
  done
  "$driver" "$libjvm" "$jar" "$work" start "$work/result" >/dev/null 2>&1
  firstEnd=$(cut -d' ' -f5 "$work/result")
  for ((i = 0; i < runs; i++)); do shared+=("$(start 4)"); done
  offMedian=$(printf '%s\n' "${off[@]}" | median)
  offEndMedian=$(printf '%s\n' "${offEnd[@]}" | median)
  sharedMedian=$(printf '%s\n' "${shared[@]}" | median)
  size=$(du -k "$work"/cds/* | awk '{ s += $1 } END { print s }')
  awk -v v="$version" -v o="$offMedian" -v s="$sharedMedian" -v f="$firstEnd" -v e="$offEndMedian" -v k="$size" 'BEGIN {
    printf "Java %s, to the end of main: with archive %.0f ms, without %.0f ms, ratio %.2f (goal <= 0.6)\n", v, s, o, s / o
    printf "Java %s, first start: %+.0f ms to the process end for creating the archive (%d KiB)\n", v, f - e, k }'
  rm -rf "$work"
done
