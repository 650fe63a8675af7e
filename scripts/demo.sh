#!/usr/bin/env bash
# Sets up the machine, builds everything, compiles the sample Java application
# with the machine's JDK, wraps it into an executable with kestrel-wrap for
# both architectures, shows what the executable carries and starts it under
# Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh

wrap=build/native/tools/wrap/kestrel-wrap
sample=build/samples/hello
rm -rf "$sample"
mkdir -p "$sample/classes"
echo "== compiling samples/hello with $(javac -version 2>&1)"
javac --release 8 -nowarn -d "$sample/classes" samples/hello/src/org/kestrel/samples/hello/Hello.java
jar --create --file "$sample/hello.jar" --main-class org.kestrel.samples.hello.Hello -C "$sample/classes" .

rig=$PWD/build/rig
trap 'tests/rig/wine-rig.sh stop "$rig"' EXIT
tests/rig/wine-rig.sh start "$rig"
for arch in i686 x86_64; do
  exe=$sample/$arch/hello.exe
  mkdir -p "$sample/$arch"
  echo
  echo "== wrapping $exe"
  "$wrap" samples/hello/hello.ini --input "build/$arch/launcher/kestrel.exe" --output "$exe" \
          --jar "$sample/hello.jar" --stats
  echo
  echo "== $wrap --print-config $exe"
  "$wrap" --print-config "$exe"
  echo
  echo "== starting $exe under Wine"
  set +e
  timeout 60 tests/rig/wine-rig.sh run "$rig" "$exe" first second
  echo "exit code: $?"
  set -e
  echo "files beside it afterwards:"
  (cd "$sample/$arch" && find . -mindepth 1 | sort | sed 's/^/  /')
done
