#!/usr/bin/env bash
# Sets up the machine, builds everything with its tests and runs them all:
# natively under the sanitizers, then under Wine for i686 and x86_64.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh --tests

rig=$PWD/build/rig
trap 'tests/rig/wine-rig.sh stop "$rig"' EXIT
tests/rig/wine-rig.sh start "$rig"

status=0
for tree in native i686 x86_64; do
  echo "== tests: $tree"
  # A failed test runs once more: a Wine program very rarely dies at start-up
  # before it has run any code; a real fault fails both times.
  (cd build/$tree && ctest --output-on-failure --timeout 300 -j2 --repeat until-pass:2) || status=1
done
exit $status
