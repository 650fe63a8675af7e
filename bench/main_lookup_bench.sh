#!/usr/bin/env bash
# Start-up to main through the runtime's launcher protocol against the static
# lookup the launcher made before it (the launcher's JNI code natively on this
# machine's runtimes, tests/hotspot/launch_main.cpp, a main that returns at
# once): the median time of a whole start, the classes the VM loads, and what
# a module path adds (the same two JARs as modules, against the class path).
# Prints figures only.
#   bench/main_lookup_bench.sh [RUNS]   (after scripts/build.sh --tests)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
cmake --build build/native --target kestrel_hotspot_launch >/dev/null
launch=$PWD/build/native/tests/kestrel_hotspot_launch
export ASAN_OPTIONS=detect_leaks=0:suppressions=$PWD/tests/hotspot/asan_suppressions.txt

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Milliseconds of one start of the command.
timed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
medianOf() { local i; for ((i = 0; i < runs; i++)); do timed "$@"; done | median; }

echo "== main lookup benchmark ($runs starts each)"
for home in /usr/lib/jvm/java-17-openjdk-amd64 $(ls -d /usr/lib/jvm/*-25-* 2>/dev/null | head -1); do
  libjvm=$home/lib/server/libjvm.so
  [ -e "$libjvm" ] || continue
  version=$(sed -nE 's/^JAVA_VERSION="([^"]*)"/\1/p' "$home/release")
  work=$(mktemp -d)
  modules=tests/hotspot/parity/modules
  mkdir -p "$work/classes" "$work/lib" "$work/app" "$work/mods"
  "$home/bin/javac" -d "$work/classes" tests/hotspot/parity/StaticMain.java
  "$home/bin/javac" -d "$work/lib" $(find $modules/lib -name '*.java')
  "$home/bin/javac" --module-path "$work" -d "$work/app" $(find $modules/app -name '*.java')
  "$home/bin/jar" --create --file "$work/mods/lib.jar" -C "$work/lib" .
  "$home/bin/jar" --create --file "$work/mods/app.jar" -C "$work/app" .
  cp=-Djava.class.path=$work/classes
  before=$(KESTREL_LAUNCH_STATIC_LOOKUP=1 medianOf "$launch" "$libjvm" "$cp" -- StaticMain)
  after=$(medianOf "$launch" "$libjvm" "$cp" -- StaticMain)
  classes() {
    "$@" >/dev/null 2>&1
    grep -c 'class,load' "$work/classes.log"
  }
  log=-Xlog:class+load:file=$work/classes.log
  beforeClasses=$(KESTREL_LAUNCH_STATIC_LOOKUP=1 classes "$launch" "$libjvm" "$cp" "$log" -- StaticMain)
  afterClasses=$(classes "$launch" "$libjvm" "$cp" "$log" -- StaticMain)
  onClassPath=$(medianOf "$launch" "$libjvm" "-Djava.class.path=$work/mods/app.jar:$work/mods/lib.jar" -- app/Main)
  onModulePath=$(medianOf "$launch" "$libjvm" "--module-path=$work/mods/app.jar:$work/mods/lib.jar" -- -m app/app.Main)
  echo "Java $version: start to the end of main, static lookup (before): $before ms, runtime's protocol (after): $after ms"
  echo "Java $version: classes loaded, static lookup: $beforeClasses, runtime's protocol: $afterClasses"
  echo "Java $version: the application's two JARs on the class path: $onClassPath ms, as modules on the module path: $onModulePath ms"
  rm -rf "$work"
done
