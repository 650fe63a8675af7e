#!/usr/bin/env bash
# Builds the native tree (host tools and sanitizer tests) and both Windows trees.
#   scripts/build.sh [--tests]
set -euo pipefail
cd "$(dirname "$0")/.."

tests=OFF
[ "${1:-}" = "--tests" ] && tests=ON
jobs=$(nproc)

cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=$tests -DKESTREL_TESTS=$tests -DKESTREL_WERROR=ON >/dev/null
cmake --build build/native -j"$jobs"
for arch in i686 x86_64; do
  cmake -S . -B build/$arch -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-$arch-w64-mingw32.cmake \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DKESTREL_TESTS=$tests -DKESTREL_WERROR=ON -DKESTREL_RIG_DIR="$PWD/build/rig" >/dev/null
  cmake --build build/$arch -j"$jobs"
done
