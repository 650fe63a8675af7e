#!/usr/bin/env bash
# kestrel-wrap on 200 JAR files of 100 MB in all: the time and peak memory of
# wrapping, beside the time it takes just to read the inputs and write that
# many bytes. Prints figures; asserts nothing.
#   bench/wrap_bench.sh [input.exe]
set -euo pipefail
cd "$(dirname "$0")/.."

tree=build/bench-wrap
cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DKESTREL_TESTS=OFF -DKESTREL_SANITIZE=OFF >/dev/null
cmake --build "$tree" -j2 --target kestrel-wrap >/dev/null
tool=$tree/tools/wrap/kestrel-wrap
input=${1:-build/i686/launcher/kestrel.exe}
[ -f "$input" ] || { echo "no $input: run scripts/build.sh first"; exit 1; }

data=$tree/data
count=200
size=$((100 * 1024 * 1024 / count))
if [ "$(ls "$data" 2>/dev/null | wc -l)" -ne "$count" ]; then
  rm -rf "$data"
  mkdir -p "$data"
  head -c $((size * count)) /dev/urandom | split -b "$size" -d -a 3 --additional-suffix=.jar - "$data/lib"
fi
flags=()
for jar in "$data"/*.jar; do flags+=(--jar "$jar"); done

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

sync
start=$(now)
cat "$data"/*.jar >/dev/null
readTime=$(seconds "$start" "$(now)")

out=$tree/bench.exe
rm -f "$out"
start=$(now)
if [ -x /usr/bin/time ]; then
  /usr/bin/time -v "$tool" --input "$input" --output "$out" --main-class bench.Main "${flags[@]}" --stats \
    >"$tree/stats.txt" 2>"$tree/time.txt"
else
  "$tool" --input "$input" --output "$out" --main-class bench.Main "${flags[@]}" --stats >"$tree/stats.txt"
fi
wrapTime=$(seconds "$start" "$(now)")
outputBytes=$(stat -c %s "$out")

start=$(now)
cp "$out" "$tree/copy.exe"
sync "$tree/copy.exe"
copyTime=$(seconds "$start" "$(now)")
rm -f "$tree/copy.exe"

if [ -s "$tree/time.txt" ]; then
  peakKib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$tree/time.txt")
else
  peakKib=$(awk -F': ' '/peak memory/ {print $2}' "$tree/stats.txt" | tr -dc 0-9)
fi
echo "inputs:               $count JAR files, $((size * count)) bytes"
echo "output:               $outputBytes bytes"
echo "read inputs (cat):    ${readTime} s"
echo "copy output (cp):     ${copyTime} s"
echo "kestrel-wrap:         ${wrapTime} s"
echo "kestrel-wrap --stats: $(tr '\n' ' ' <"$tree/stats.txt")"
echo "peak memory:          ${peakKib} KiB ($(awk -v k="$peakKib" -v o="$outputBytes" 'BEGIN { printf "%.2f", k * 1024 / o }') x the output)"
