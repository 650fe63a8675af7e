#!/usr/bin/env bash
# Sets up the machine, builds everything, compiles the sample Java application
# with the machine's JDK, wraps it into an executable with kestrel-wrap for
# both architectures (x86_64 for current Java first, i686 for 32-bit runtimes),
# shows what the executable carries and starts it under Wine: on a Windows Java runtime when KESTREL_DEMO_JAVA_HOME names one (a
# Windows JDK or JRE directory, as a Linux path or a Wine path such as
# C:\Java\jdk-17), else showing that no runtime was found. Then it runs the
# same launch on the test stand-in VM, which proves the whole chain here.
# A machine that cannot execute 32-bit programs wraps the i686 executable but
# does not start it, and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh
# The stand-in VM is a test tool: build just it in each Windows tree.
for arch in x86_64 i686; do
  cmake -S . -B build/$arch -DKESTREL_TESTS=ON >/dev/null
  cmake --build build/$arch --target kestrel_standin_jvm -j"$(nproc)" >/dev/null
done

wrap=build/native/tools/wrap/kestrel-wrap
sample=build/samples/hello
rm -rf "$sample"
mkdir -p "$sample/classes"
echo "== compiling samples/hello with $(javac -version 2>&1)"
javac --release 8 -nowarn -d "$sample/classes" samples/hello/src/org/kestrel/samples/hello/Hello.java
jar --create --file "$sample/hello.jar" --main-class org.kestrel.samples.hello.Hello -C "$sample/classes" .
# The stand-in VM reads scripted classes from uncompressed JARs.
jar --create --no-compress --file "$sample/hello-standin.jar" -C samples/hello/standin-classes .
# A small Windows program that starts the executable, prints and closes any
# message box or dialog it shows, and prints its exit code: the demo never
# waits for a person. It is a 64-bit program, so it runs on every machine.
runner=$sample/box_runner.exe
x86_64-w64-mingw32-g++-posix -std=c++17 -O1 -static -I. tests/run/box_runner.cpp tests/probe/window_probe.cpp \
  -o "$runner" -lgdi32

# KESTREL_DEMO_JAVA_HOME: a Windows Java runtime for Wine; its bin\server\jvm.dll
# (or bin\client\jvm.dll) is the executable's only runtime.
javaFlags=()
javaHome=${KESTREL_DEMO_JAVA_HOME:-}
if [ -n "$javaHome" ]; then
  [[ "$javaHome" == /* ]] && javaHome="Z:${javaHome//\//\\}"
  javaFlags=(--jvm-paths="$javaHome\\bin\\server\\jvm.dll;$javaHome\\bin\\client\\jvm.dll" --jre-search-order=0)
fi

windowsPath() { echo "Z:$(realpath "$1" | sed 's|/|\\|g')"; }

root=$PWD
rig=$root/build/rig
trap 'tests/rig/wine-rig.sh stop "$rig"' EXIT
tests/rig/wine-rig.sh start "$rig"
export WINEDEBUG=-all
runs32=$(tests/rig/wine-rig.sh probe "$rig")
for arch in x86_64 i686; do
  dir=$sample/$arch
  exe=$dir/hello.exe
  mkdir -p "$dir"
  echo
  echo "== wrapping $exe"
  "$wrap" samples/hello/hello.ini --input "build/$arch/launcher/kestrel.exe" --output "$exe" \
          --jar "$sample/hello.jar" "${javaFlags[@]}" --stats
  echo
  echo "== $wrap --print-config $exe"
  "$wrap" --print-config "$exe"
  echo
  if [ "$arch" = i686 ] && [[ "$runs32" != yes* ]]; then
    echo "== $exe is NOT started: ${runs32#no: }; it runs on a Windows machine or under a Wine that runs 32-bit programs"
    continue
  fi
  wineWay="under Wine"
  [ "$arch" != i686 ] || [[ "$runs32" != "yes: emulated by "* ]] ||
    wineWay="under Wine, its 32-bit side emulated by ${runs32#yes: emulated by }"
  if [ -n "$javaHome" ]; then
    echo "== starting $exe $wineWay on the Java runtime in $javaHome"
  else
    echo "== starting $exe $wineWay (KESTREL_DEMO_JAVA_HOME is not set: it looks for an installed runtime)"
  fi
  exeWindows=$(windowsPath "$exe")
  (cd "$dir" && "$root/tests/rig/wine-rig.sh" run "$rig" "$root/$runner" "$exeWindows" first second)
  [ -f "$dir/hello-out.log" ] && { echo "  hello-out.log:"; sed 's/^/    /; s/\r$//' "$dir/hello-out.log"; }
  echo "  files beside it afterwards:"
  (cd "$dir" && find . -mindepth 1 | sort | sed 's/^/    /')

  standinDir=$sample/$arch-standin
  standinExe=$standinDir/hello.exe
  mkdir -p "$standinDir"
  echo
  echo "== the same launch on the TEST STAND-IN VM (tests/standin-jvm: a scripted jvm.dll, not Java)"
  "$wrap" samples/hello/hello.ini --input "build/$arch/launcher/kestrel.exe" --output "$standinExe" \
          --jar "$sample/hello-standin.jar" --jre-search-order=0 \
          --jvm-paths="$(windowsPath "build/$arch/tests/standin-jvm/jvm.dll")"
  exeWindows=$(windowsPath "$standinExe")
  (cd "$standinDir" && "$root/tests/rig/wine-rig.sh" run "$rig" "$root/$runner" "$exeWindows" first second)
  echo "  hello-out.log (System.out of main):"
  sed 's/^/    /; s/\r$//' "$standinDir/hello-out.log"
  # The cleanup copy deletes once the launcher has gone: give it a moment.
  for _ in $(seq 100); do
    compgen -G "$standinDir/*/hello-standin.jar" >/dev/null || break
    sleep 0.1
  done
  echo "  files beside it afterwards (a cleanup copy removes the extracted JAR once the launcher has ended):"
  (cd "$standinDir" && find . -mindepth 1 | sort | sed 's/^/    /')
done
