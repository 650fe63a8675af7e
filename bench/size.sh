#!/usr/bin/env bash
# Prints the stripped size of kestrel.exe for both architectures (builds them
# first when they are missing), with the goal for i686: at most 64 KiB.
#   bench/size.sh [BUILD_ROOT]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-build}
for arch in i686 x86_64; do
    exe=$root/$arch/launcher/kestrel.exe
    if [ ! -f "$exe" ]; then
        cmake -S . -B "$root/$arch" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-$arch-w64-mingw32.cmake \
              -DCMAKE_BUILD_TYPE=MinSizeRel -DKESTREL_TESTS=OFF >/dev/null
        cmake --build "$root/$arch" --target kestrel -j2 >/dev/null
    fi
    stripped=$(mktemp)
    $arch-w64-mingw32-strip -o "$stripped" "$exe"
    bytes=$(stat -c %s "$stripped")
    rm -f "$stripped"
    goal=""
    [ "$arch" = i686 ] && goal=" (goal: at most 64 KiB)"
    awk -v arch="$arch" -v bytes="$bytes" -v goal="$goal" \
        'BEGIN { printf "%-7s kestrel.exe %7d bytes (%.1f KiB)%s\n", arch, bytes, bytes / 1024, goal }'
done
