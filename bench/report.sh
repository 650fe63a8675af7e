#!/usr/bin/env bash
# Runs every benchmark and prints one table, figure | measured | goal, each
# goal as the benchmark states it. The Wine benchmarks run for x86_64, and for
# i686 where this machine runs 32-bit programs; where it does not, a line says
# so. Figures measured through an emulator of 32-bit programs are labelled so
# and not held against the goals, which are for native runs. Also plots the warm start-up time against the number of carried JARs.
# Each benchmark's own output is kept in build/bench/logs.
#   bench/report.sh [RUNS] [PLOT.png]
#   RUNS: runs per timed launch (default 10); PLOT: default build/bench/startup-vs-jars.png
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
plot=${2:-build/bench/startup-vs-jars.png}
logs=build/bench/logs
rig=build/rig
mkdir -p "$logs" "$(dirname "$plot")"

# The trees scripts/build.sh --tests makes, configured when missing; only the
# targets the benchmarks need are built (each script builds its own).
configure() {
  local arch=$1
  [ -f "build/$arch/CMakeCache.txt" ] && return
  if [ "$arch" = native ]; then
    cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=ON -DKESTREL_TESTS=ON >/dev/null
  else
    cmake -S . -B "build/$arch" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$arch-w64-mingw32.cmake" \
          -DCMAKE_BUILD_TYPE=MinSizeRel -DKESTREL_TESTS=ON -DKESTREL_RIG_DIR="$PWD/$rig" >/dev/null
  fi
}
for tree in native i686 x86_64; do configure "$tree"; done
cmake --build build/native --target kestrel-wrap -j2 >/dev/null
for arch in i686 x86_64; do cmake --build "build/$arch" --target kestrel -j2 >/dev/null; done

rows=()
row() {
  local figure=$1 goal=$3
  if [ -n "$emulator" ] && [[ "$figure" == *"(i686)"* ]]; then
    figure=${figure//(i686)/(i686, emulated)}
    [ "$goal" = "-" ] || goal="not compared: emulated by $emulator"
  fi
  rows+=("$figure"$'\t'"$2"$'\t'"$goal")
}
# The text of the first line of a log matching PATTERN, cut by the sed
# expression EXTRACT (a s/// that keeps what is wanted).
pick() { grep -m1 -E "$2" "$1" | sed -E "$3"; }
# A goal as a benchmark prints it, "(goal <= 1.05)" or "(goal: within 5 ms)".
goalIn() { sed -nE 's/.*\(goal:? ([^)]*)\).*/\1/p' <<<"$1"; }
run() {
  local name=$1
  shift
  if ! "$@" >"$logs/$name.txt" 2>&1; then
    row "$name" "failed, see $logs/$name.txt" ""
    return 1
  fi
}

wine32=$(tests/rig/wine-rig.sh probe "$rig")
emulator=""
[[ "$wine32" != "yes: emulated by "* ]] || emulator=${wine32#yes: emulated by }
arches=(x86_64)
[[ "$wine32" != yes* ]] || arches+=(i686)
started=$(date +%s)

if run size bash bench/size.sh; then
  for arch in i686 x86_64; do
    line=$(grep -E "^$arch " "$logs/size.txt")
    goal=$(goalIn "$line")
    row "stripped kestrel.exe, $arch" "$(sed -E 's/.*\(([0-9.]+ KiB)\).*/\1/' <<<"$line")" "${goal:-none set}"
  done
fi

for arch in "${arches[@]}"; do
  log=$logs/vm_start-$arch.txt
  if run "vm_start-$arch" bash bench/vm_start_bench.sh "$arch" "$runs"; then
    launcher=$(pick "$log" '^launcher, start' 's/.*: ([0-9.]+) ms.*/\1/')
    console=$(grep -m1 '^bare console host' "$log")
    gui=$(grep -m1 '^bare GUI host' "$log")
    row "start-up to main, 5 JARs ($arch): launcher / bare console host" \
        "$launcher / $(sed -E 's/.*: ([0-9.]+) ms, ratio ([0-9.]+).*/\1 ms = \2/' <<<"$console")" "ratio $(goalIn "$console")"
    row "start-up to main, 5 JARs ($arch): launcher / bare GUI host" \
        "$launcher / $(sed -E 's/.*: ([0-9.]+) ms, ratio ([0-9.]+).*/\1 ms = \2/' <<<"$gui")" "none set"
  fi

  log=$logs/archive-$arch.txt
  if run "archive-$arch" bash bench/archive_bench.sh "$arch"; then
    row "up-to-date check, 5 JARs of 3.7 MB ($arch)" "$(pick "$log" 'check, 5 entries' 's/.*median ([0-9.]+ ms).*/\1/')" "none set"
    row "up-to-date check, 200 JARs of 8 KB ($arch)" "$(pick "$log" 'check, 200 entries' 's/.*median ([0-9.]+ ms).*/\1/')" "none set"
    extraction=$(pick "$log" '^cold extraction,' 's/.*\(([0-9]+ MB\/s)\).*/\1/')
    copy=$(pick "$log" '^CopyFileA' 's/.*\(([0-9]+ MB\/s)\).*/\1/')
    ratio=$(pick "$log" 'throughput / copy' 's/.*: ([0-9.]+).*/\1/')
    row "cold extraction / CopyFileA, 5 JARs ($arch)" "$extraction / $copy = $ratio" "none set"
    for kind in ordinary privileged; do
      row "warm extraction step, 100 MB of JARs, $kind start ($arch)" \
          "$(pick "$log" "100 MB in 20 JARs, $kind start" 's/.*median ([0-9.]+ ms).*/\1/')" "none set"
    done
  fi

  log=$logs/output_pipe-$arch.txt
  if run "output_pipe-$arch" bash bench/output_pipe_bench.sh "$arch" 2; then
    line=$(grep -m1 '^throughput ratio' "$log")
    row "output pipe reader / bare copy, 2 MB ($arch)" "$(sed -E 's/.*: +([0-9.]+).*/\1/' <<<"$line")" "$(goalIn "$line")"
    line=$(grep -m1 '^allocations per pass' "$log")
    row "output pipe reader, allocations per pass ($arch)" \
        "$(sed -E 's/.*capture ([0-9.]+), over ([0-9]+) reads.*/\1 per pass of \2+ reads/' <<<"$line")" "$(goalIn "$line")"
  fi

  log=$logs/run_capture-$arch.txt
  if run "run_capture-$arch" bash bench/run_capture_bench.sh "$arch" 1; then
    line=$(grep -m1 '^throughput ratio' "$log")
    captured=$(pick "$log" '^capture pipe' 's/.*\(([0-9.]+ MB\/s)\).*/\1/')
    bare=$(pick "$log" '^bare pipe' 's/.*\(([0-9.]+ MB\/s)\).*/\1/')
    row "capture pipe / bare pipe, System.out of 1 MB ($arch)" \
        "$captured / $bare = $(sed -E 's/.*: +([0-9.]+).*/\1/' <<<"$line")" "$(goalIn "$line")"
  fi

  log=$logs/discovery-$arch.txt
  if run "discovery-$arch" bash bench/discovery_bench.sh "$arch"; then
    search=$(pick "$log" '^registry search' 's/.*: ([0-9]+ us).*/\1/')
    row "registry search, 50 versions ($arch) / bare walk opening each file" \
        "$search / $(pick "$log" 'opening each RuntimeLib' 's/.*: +([0-9]+ us), ratio ([0-9.]+)/\1 = \2/')" "none set"
    scan=$(pick "$log" '^class path scan' 's/.*: ([0-9]+ us).*/\1/')
    row "class path scan, 10,000 files ($arch) / bare FindFirstFileA walk" \
        "$scan / $(pick "$log" 'bare FindFirstFileA' 's/.*: ([0-9]+ us), ratio ([0-9.]+)/\1 = \2/')" "none set"
  fi

  log=$logs/service-$arch.txt
  if run "service-$arch" bash bench/service_bench.sh "$arch" "$runs"; then
    while IFS= read -r line; do
      what=$(sed -E 's/ +Kestrel.*//' <<<"$line")
      row "service, $what ($arch): Kestrel / bare service" \
          "$(sed -E 's/.*Kestrel +([0-9.]+) ms; bare +([0-9.]+) ms, ratio ([0-9.]+).*/\1 \/ \2 ms = \3/' <<<"$line")" \
          "ratio $(goalIn "$line")"
    done < <(grep -E ' Kestrel +[0-9.]+ ms; bare' "$log")
  fi

  log=$logs/runtime-$arch.txt
  if run "runtime-$arch" bash bench/runtime_bench.sh "$arch" "$runs"; then
    line=$(grep -m1 '^added size / zip' "$log")
    row "carried runtime, jlink java.base + java.desktop ($arch): added size / the folder zipped" \
        "$(pick "$log" '^launcher:' 's/.*added ([0-9]+ KiB).*/\1/') / $(pick "$log" '^zipped' 's/.*: ([0-9]+ KiB).*/\1/') = $(sed -E 's/.*: ([0-9.]+).*/\1/' <<<"$line")" \
        "$(goalIn "$line")"
    row "carried runtime ($arch): stored / unpacked" "$(pick "$log" '^stored / unpacked' 's/.*: ([0-9.]+).*/\1/')" "none set"
    line=$(grep -m1 '^unpacking / decompressor' "$log")
    row "first start, unpacking the runtime ($arch) / the decompressor alone" \
        "$(pick "$log" '^unpacking into' 's/.*: ([0-9]+ MB\/s).*/\1/') / $(pick "$log" '^decompressor alone' 's/.*: ([0-9]+ MB\/s).*/\1/') = $(sed -E 's/.*: ([0-9.]+).*/\1/' <<<"$line")" \
        "$(goalIn "$line")"
    row "first start, unpacking the runtime ($arch) / CopyFileA of the unpacked tree" \
        "$(pick "$log" '^CopyFileA' 's/.*: ([0-9]+ MB\/s).*/\1/'), ratio $(pick "$log" '^unpacking / CopyFileA' 's/.*: ([0-9.]+).*/\1/')" "none set"
    row "warm start, carried runtime of 500 files ($arch), over the same runtime installed there" \
        "$(pick "$log" '^warm start carried' 's/.*; ([-+0-9.]+ ms) against.*/\1/')" "at most +2 ms"
    row "warm start, carried jlink runtime ($arch): privileged (every file's SHA-256 checked) / ordinary" \
        "$(pick "$log" '^warm start privileged' 's/.*: ([0-9.]+ ms) .*/\1/') / $(pick "$log" '^warm start ordinary' 's/.*: ([0-9.]+ ms) .*/\1/')" \
        "none set"
  fi

  log=$logs/splash-$arch.txt
  if run "splash-$arch" bash bench/splash_bench.sh "$arch" "$runs"; then
    line=$(grep -m1 '^start to main' "$log")
    row "splash's cost to start-up ($arch)" "$(sed -E 's/.*cost ([-+0-9.]+ ms).*/\1/' <<<"$line")" "$(goalIn "$line")"
  fi

  log=$logs/hand_over-$arch.txt
  if run "hand_over-$arch" bash bench/hand_over_bench.sh "$arch" "$runs"; then
    line=$(grep -m1 '^hand-over' "$log")
    row "hand-over, later start to the method ($arch): Kestrel / bare pair" \
        "$(sed -E 's/.*Kestrel ([0-9.]+) ms; bare ([0-9.]+) ms, ratio ([0-9.]+).*/\1 \/ \2 ms = \3/' <<<"$line")" \
        "ratio $(goalIn "$line")"
  fi
done

if [[ "$wine32" != yes* ]]; then
  for bench in "start-up to main" "up-to-date check and cold extraction" "output pipe reader" "capture pipe" \
               "registry search and class path scan" "service start and stop" "carried runtime" "splash" "hand-over" \
               "warm start-up"; do
    row "$bench (i686)" "not run: ${wine32#no: }" "-"
  done
fi

log=$logs/class-data-sharing.txt
if run class-data-sharing bash bench/class_data_sharing_bench.sh 5; then
  while IFS= read -r line; do
    case "$line" in
      *"to the end of main"*)
        row "class data sharing, javac in-process, ${line%%,*}: with archive / without" \
            "$(sed -E 's/.*archive ([0-9]+ ms), without ([0-9]+ ms), ratio ([0-9.]+).*/\1 \/ \2 = \3/' <<<"$line")" \
            "$(goalIn "$line")" ;;
      *"first start"*)
        row "class data sharing, ${line%%,*}: first start's extra cost (archive size)" \
            "$(sed -E 's/.*: ([-+0-9]+ ms) .*\(([0-9]+ KiB)\)/\1 (\2)/' <<<"$line")" "none set" ;;
    esac
  done <"$log"
fi

log=$logs/main-lookup.txt
if run main-lookup bash bench/main_lookup_bench.sh 10; then
  while IFS= read -r line; do
    case "$line" in
      *"start to the end of main"*)
        row "start-up to main, ${line%%:*}: static lookup (before) / runtime's protocol (after)" \
            "$(sed -E 's/.*\(before\): ([0-9.]+ ms), .*\(after\): ([0-9.]+ ms)/\1 \/ \2/' <<<"$line")" "none set" ;;
      *"classes loaded"*)
        row "classes loaded, ${line%%:*}: static lookup / runtime's protocol" \
            "$(sed -E 's/.*static lookup: ([0-9]+), runtime.s protocol: ([0-9]+)/\1 \/ \2/' <<<"$line")" "none set" ;;
      *"module path"*)
        row "start-up, ${line%%:*}: two JARs on the class path / as modules" \
            "$(sed -E 's/.*class path: ([0-9.]+ ms), .*module path: ([0-9.]+ ms)/\1 \/ \2/' <<<"$line")" "none set" ;;
    esac
  done <"$log"
fi

log=$logs/wrap.txt
if run wrap bash bench/wrap_bench.sh build/x86_64/launcher/kestrel.exe; then
  wrapTime=$(pick "$log" '^kestrel-wrap:' 's/.*: +([0-9.]+) s/\1/')
  readTime=$(pick "$log" '^read inputs' 's/.*: +([0-9.]+) s/\1/')
  copyTime=$(pick "$log" '^copy output' 's/.*: +([0-9.]+) s/\1/')
  row "kestrel-wrap, 200 JARs / 100 MB: time (reading inputs + copying output)" \
      "$wrapTime s ($readTime + $copyTime s)" "none set"
  row "kestrel-wrap, 200 JARs / 100 MB: peak memory" \
      "$(pick "$log" '^peak memory' 's/.*: +([0-9]+) KiB \(([0-9.]+) x the output\)/\1 KiB = \2 x the output/')" "none set"
fi

# Warm start-up: one small JAR against 1 to 500 JARs of 200 KiB (500 of them
# are 100 MB); one JAR of 100 MB and 500 tiny ones tell the cost of the bytes
# from the cost of the entries.
counts=(1 10 50 100 200 500)
layouts=(1x4096 1x104857600 500x4096)
for count in "${counts[@]}"; do layouts+=("${count}x209715"); done
for arch in "${arches[@]}"; do
  log=$logs/startup-$arch.txt
  run "startup-$arch" bash bench/startup_bench.sh "$arch" "$runs" "${layouts[@]}" || continue
  figure() { sed -nE "s/^warm start $1: ([0-9.]+) ms.*working set ([0-9]+) KiB, peak private ([0-9]+) KiB.*/\\$2/p" "$log"; }
  baseTime=$(figure 1x4096 1)
  baseSet=$(figure 1x4096 2)
  row "warm start, 1 JAR of 4 KiB ($arch): to JNI_CreateJavaVM, peak working set" \
      "$baseTime ms, $baseSet KiB" "baseline"
  # The time against the baseline as the driver pairs them within each turn.
  over() {
    local paired
    paired=$(sed -nE "s/^warm start $1: .*; ([-+0-9.]+) ms against .*/\1/p" "$log")
    awk -v t="$paired" -v s="$(figure "$1" 2)" -v p="$(figure "$1" 3)" -v bs="$baseSet" -v bp="$(figure 1x4096 3)" \
        'BEGIN { printf "%+.1f ms, %+d KiB working set, %+d KiB private", t, s - bs, p - bp }'
  }
  row "warm start, 1 JAR of 100 MB ($arch), over the baseline" "$(over 1x104857600)" "none set (the cost of bytes)"
  row "warm start, 500 JARs of 4 KiB ($arch), over the baseline" "$(over 500x4096)" "none set (the cost of entries)"
  row "warm start, 500 JARs / 100 MB ($arch), over the baseline" "$(over 500x209715)" \
      "at most +10 ms and +1024 KiB"

  if [ "$arch" = x86_64 ] && ! command -v gnuplot >/dev/null; then
    row "plot of warm start-up against carried JARs" "not drawn: no gnuplot (scripts/setup.sh installs it)" "-"
  elif [ "$arch" = x86_64 ]; then
    data=$logs/startup-vs-jars.dat
    for count in "${counts[@]}"; do echo "$count $(figure "${count}x209715" 1)"; done >"$data"
    gnuplot <<PLOT
set terminal pngcairo noenhanced size 800,500
set output "$plot"
set title "Warm start-up to JNI_CreateJavaVM under Wine (x86_64, JARs of 200 KiB, medians of $runs)"
set xlabel "carried JARs"
set ylabel "ms"
set logscale x
set xtics (1, 10, 50, 100, 200, 500)
set yrange [0:*]
set grid
set key right bottom
plot "$data" using 1:2 with linespoints title "launcher", $baseTime + 10 with lines dashtype 2 title "goal: 1 small JAR + 10 ms"
PLOT
  fi
done

echo "# Kestrel performance report, $(date -u '+%Y-%m-%d %H:%M UTC'), $(git rev-parse --short HEAD)"
echo "# $(nproc) CPUs, shared with other builds while measuring: times are medians of $runs runs and noisy."
echo "# $(/usr/lib/wine/wine64 --version 2>/dev/null || echo 'Wine ?'); 32-bit programs: $wine32. Logs: $logs. Plot: $plot"
printf '%s\n' "${rows[@]}" | awk -F'\t' '
  { figure[NR] = $1; measured[NR] = $2; goal[NR] = $3
    if (length($1) > w1) w1 = length($1); if (length($2) > w2) w2 = length($2); if (length($3) > w3) w3 = length($3) }
  END {
    if (w1 < 6) w1 = 6; if (w2 < 8) w2 = 8; if (w3 < 4) w3 = 4
    printf "| %-*s | %-*s | %-*s |\n", w1, "figure", w2, "measured", w3, "goal"
    printf "|%s|%s|%s|\n", dashes(w1 + 2), dashes(w2 + 2), dashes(w3 + 2)
    for (i = 1; i <= NR; ++i) printf "| %-*s | %-*s | %-*s |\n", w1, figure[i], w2, measured[i], w3, goal[i]
  }
  function dashes(n,   s) { s = ""; while (n-- > 0) s = s "-"; return s }'
echo "# took $(( $(date +%s) - started )) s"
