#!/usr/bin/env bash
# Builds release binaries and writes one archive per build platform under
# dist/: kestrel-VERSION-linux-x86_64.tar.gz, kestrel-VERSION-linux-aarch64.tar.gz
# and kestrel-VERSION-windows-x86_64.zip.
# Each holds kestrel-wrap for that platform, both bare launchers
# (kestrel-x86_64.exe, kestrel-i686.exe), the README, the sample description
# and a SHA256SUMS list. The version is the project's (CMakeLists.txt).
#   scripts/package.sh        (after scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(Kestrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }
jobs=$(nproc)
release=build/release

# kestrel-wrap for Linux: optimised, no sanitizers, linked statically so that
# any Linux x86_64 machine runs it.
cmake -S . -B $release/native -DCMAKE_BUILD_TYPE=Release -DKESTREL_TESTS=OFF -DKESTREL_SANITIZE=OFF -DKESTREL_WERROR=ON \
      -DCMAKE_EXE_LINKER_FLAGS=-static >/dev/null
cmake --build $release/native -j"$jobs" --target kestrel-wrap >/dev/null
# The same for Linux on aarch64, cross-built with Debian's compiler.
cmake -S . -B $release/aarch64-linux -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux-gnu.cmake \
      -DCMAKE_BUILD_TYPE=Release -DKESTREL_TESTS=OFF -DKESTREL_SANITIZE=OFF -DKESTREL_WERROR=ON \
      -DCMAKE_EXE_LINKER_FLAGS=-static >/dev/null
cmake --build $release/aarch64-linux -j"$jobs" --target kestrel-wrap >/dev/null
for arch in i686 x86_64; do
  cmake -S . -B $release/$arch -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-$arch-w64-mingw32.cmake \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DKESTREL_TESTS=OFF -DKESTREL_WERROR=ON >/dev/null
  cmake --build $release/$arch -j"$jobs" --target kestrel >/dev/null
done
cmake --build $release/x86_64 -j"$jobs" --target kestrel-wrap >/dev/null

# stage NAME TOOL STRIP: one folder of dist/ with everything a user needs.
stage() {
  local folder=dist/$1 tool=$2 strip=$3
  rm -rf "$folder"
  mkdir -p "$folder/sample"
  cp "$tool" "$folder/"
  "$strip" "$folder/$(basename "$tool")"
  # The launchers are linked stripped.
  cp $release/x86_64/launcher/kestrel.exe "$folder/kestrel-x86_64.exe"
  cp $release/i686/launcher/kestrel.exe "$folder/kestrel-i686.exe"
  cp samples/hello/hello.ini samples/hello/hello.ico samples/hello/src/org/kestrel/samples/hello/Hello.java \
     "$folder/sample/"
  # The README's kestrel-wrap section, from its heading to the next one of that level.
  awk '/^## / { on = /^## kestrel-wrap/ } on' README.md >"$folder/README.md"
  (cd "$folder" && find . -type f ! -name SHA256SUMS | sort | sed 's|^\./||' | xargs sha256sum >SHA256SUMS)
}

linux=kestrel-$version-linux-x86_64
aarch64=kestrel-$version-linux-aarch64
windows=kestrel-$version-windows-x86_64
stage "$linux" $release/native/tools/wrap/kestrel-wrap strip
stage "$aarch64" $release/aarch64-linux/tools/wrap/kestrel-wrap aarch64-linux-gnu-strip
stage "$windows" $release/x86_64/tools/wrap/kestrel-wrap.exe x86_64-w64-mingw32-strip

# Archives whose bytes depend only on their content.
for archive in "$linux" "$aarch64"; do
  (cd dist && tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -czf "$archive.tar.gz" "$archive")
done
(cd dist && rm -f "$windows.zip" && cmake -E tar cf "$windows.zip" --format=zip --mtime=1980-01-01 "$windows")
ls -l "dist/$linux.tar.gz" "dist/$aarch64.tar.gz" "dist/$windows.zip"
