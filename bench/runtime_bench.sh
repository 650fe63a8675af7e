#!/usr/bin/env bash
# The carried Java runtime's figures, under Wine:
# - size: an executable carrying a jlink image of this machine's OpenJDK 17
#   (java.base and java.desktop; the stand-in jvm.dll in bin\server, since
#   jlink of Linux jmods writes no Windows VM) against the bare launcher and
#   the same folder zipped;
# - the first start's unpacking against the decompressor alone and against
#   CopyFileA of the unpacked tree (bench/runtime_bench.cpp);
# - the warm start of a launcher carrying a runtime of 500 files against the
#   same launcher using that runtime installed at the same place (jvm-paths
#   into the cache entry), timed to JNI_CreateJavaVM on the probe VM
#   (bench/startup_bench.cpp);
# - the warm start of a launcher carrying the jlink image (the probe VM as its
#   jvm.dll) as an ordinary start and as a privileged start (elevated), which
#   checks the SHA-256 of every file of the runtime before the VM loads.
# Prints figures only.
#   bench/runtime_bench.sh [x86_64|i686] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-x86_64}
runs=${2:-10}
rig=$PWD/build/rig
tree=$PWD/build/$arch
jdk=${KESTREL_JDK_HOME:-/usr/lib/jvm/java-17-openjdk-amd64}

cmake --build build/native --target kestrel-wrap >/dev/null
cmake --build "$tree" --target kestrel kestrel_standin_jvm kestrel_runtime_bench kestrel_startup_probe_vm \
      kestrel_startup_bench >/dev/null
wrap=$PWD/build/native/tools/wrap/kestrel-wrap
work=$PWD/build/bench-runtime/$arch
windows() { echo "Z:$1" | sed 's|/|\\|g'; }
mkdir -p "$work"

image=$work/jlink-image
if [ ! -f "$image/release" ]; then
  rm -rf "$image" "$image.partial"
  "$jdk/bin/jlink" --add-modules java.base,java.desktop --strip-debug --no-man-pages --no-header-files \
      --compress=0 --output "$image.partial"
  mkdir -p "$image.partial/bin/server"
  cp "$tree/tests/standin-jvm/jvm.dll" "$image.partial/bin/server/jvm.dll"
  mv "$image.partial" "$image"
fi
rm -f "$work/image.zip"
(cd "$image" && zip -q -r "$work/image.zip" .)
"$wrap" --input "$tree/launcher/kestrel.exe" --output "$work/carried.exe" --main-class bench.Runtime \
        --runtime "$image"
bare=$(stat -c %s "$tree/launcher/kestrel.exe")
carried=$(stat -c %s "$work/carried.exe")
zipped=$(stat -c %s "$work/image.zip")
# jlink on Linux links shared legal notices; each link is a file of its own.
unpacked=$(du -sbL --apparent-size "$image" | cut -f1)
files=$(find -L "$image" -type f | wc -l)
echo "== carried runtime ($arch)"
echo "jlink image of java.base, java.desktop: $files files, $((unpacked / 1024)) KiB"
echo "zipped (zip -r, deflate): $((zipped / 1024)) KiB"
echo "launcher: bare $((bare / 1024)) KiB, carrying it $((carried / 1024)) KiB, added $(((carried - bare) / 1024)) KiB"
awk -v a=$((carried - bare)) -v z="$zipped" -v u="$unpacked" \
    'BEGIN { printf "added size / zip: %.3f (goal <= 1.05)\nstored / unpacked: %.3f\n", a / z, a / u }'

tests/rig/wine-rig.sh run "$rig" "$tree/tests/runtime/kestrel_runtime_bench.exe" "$(windows "$work/carried.exe")" \
    "$(windows "$work/unpack")" 5

# 500 files of a runtime's usual sizes, the probe VM as its jvm.dll.
small=$work/runtime-500
if [ "$(find "$small" -type f 2>/dev/null | wc -l)" -ne 500 ] || [ ! -f "$small/lib/modules" ]; then
  rm -rf "$small"
  mkdir -p "$small/bin/server" "$small/lib" "$small/legal/java.base" "$small/conf"
  cp "$tree/tests/vm/startup-probe/jvm.dll" "$small/bin/server/jvm.dll"
  printf 'JAVA_VERSION="17.0.9"\n' >"$small/release"
  for i in $(seq 1 498); do
    case $((i % 3)) in
      0) folder=lib ;;
      1) folder=legal/java.base ;;
      *) folder=conf ;;
    esac
    name=file$i
    [ "$i" -eq 3 ] && name=modules
    head -c $((2000 + i * 37)) /dev/zero | tr '\0' "$((i % 7))" >"$small/$folder/$name"
  done
fi
"$wrap" --input "$tree/launcher/kestrel.exe" --output "$work/warm-carried.exe" --main-class bench.Warm \
        --runtime "$small" --jre-search-order=0
digest=$("$wrap" --print-config "$work/warm-carried.exe" | sed -nE 's/^# runtime cache entry: .*runtimes\\([0-9a-f]{16})$/\1/p')
prefix=$(tests/rig/wine-rig.sh env "$rig" | sed -n 's/^WINEPREFIX=//p')
user=$(basename "$(ls -d "$prefix"/drive_c/users/*/AppData | grep -v /Public/ | head -1 | xargs dirname)")
"$wrap" --input "$tree/launcher/kestrel.exe" --output "$work/warm-installed.exe" --main-class bench.Warm \
        --jre-search-order=0 --jvm-paths="C:\\users\\$user\\AppData\\Local\\Kestrel\\runtimes\\$digest\\bin\\server\\jvm.dll"
# One start unpacks the runtime, so that the installed one finds it in place.
tests/rig/wine-rig.sh run "$rig" "$work/warm-carried.exe" || true
tests/rig/wine-rig.sh run "$rig" "$tree/tests/vm/kestrel_startup_bench.exe" "$runs" \
    "installed=$(windows "$work/warm-installed.exe")" "carried=$(windows "$work/warm-carried.exe")"

# The jlink image with the probe VM: ordinary against privileged warm starts.
probed=$work/jlink-probe
rm -rf "$probed"
cp -rL "$image" "$probed"
cp "$tree/tests/vm/startup-probe/jvm.dll" "$probed/bin/server/jvm.dll"
"$wrap" --input "$tree/launcher/kestrel.exe" --output "$work/warm-jlink.exe" --main-class bench.Warm \
        --runtime "$probed" --jre-search-order=0
tests/rig/wine-rig.sh run "$rig" "$tree/tests/vm/kestrel_startup_bench.exe" "$runs" \
    "ordinary=$(windows "$work/warm-jlink.exe")"
tests/rig/wine-rig.sh run-elevated "$rig" "$tree/tests/vm/kestrel_startup_bench.exe" "$runs" \
    "privileged=$(windows "$work/warm-jlink.exe")"
