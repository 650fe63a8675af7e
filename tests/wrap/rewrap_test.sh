#!/usr/bin/env bash
# A JAR rebuilt with new bytes of the same size and the same last-write time,
# as reproducible builds make it, reaches the disk: the application is wrapped
# and started (its JAR extracted), wrapped again with the changed JAR and
# started again; the extracted file then holds the new bytes.
#   tests/wrap/rewrap_test.sh RIG RIG_DIR KESTREL_WRAP KESTREL_EXE WORK_DIR STANDIN_JVM STANDIN_CLASSES MAIN_CLASS
set -uo pipefail
rig=$1 rigDir=$2 wrapTool=$3 launcher=$4 work=$5 standinJvm=$6 standinClasses=$7 mainClass=$8
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok   $*"; }

rm -rf "$work"
mkdir -p "$work/app"
# Every rebuild stamps the same time, with no fraction of a second.
buildTime=@1700000000

# wrapAndStart TEXT: carries a JAR of TEXT (padded to one size), wraps and
# starts the application; its main returns at once.
wrapAndStart() {
  printf '%-64s' "$1" >"$work/lib.jar"
  touch -d "$buildTime" "$work/lib.jar"
  "$wrapTool" --input "$launcher" --output "$work/app/app.exe" --main-class="$mainClass" --jar="$work/lib.jar" \
    --jvm-paths="$standinJvm" --jre-search-order=0 --class-path="$standinClasses" --extract-location=1 ||
    { fail "kestrel-wrap failed"; return 1; }
  (cd "$work/app" && timeout 60 "$rig" run "$rigDir" app.exe) || fail "the application ended with $?"
}

extracted() {
  local files=("$work"/app/*/lib.jar)
  [ -f "${files[0]}" ] && cat "${files[0]}"
}

wrapAndStart "first build" && [ "$(extracted)" = "$(printf '%-64s' 'first build')" ] &&
  pass "the first build is extracted" || fail "the first build was not extracted: '$(extracted)'"
wrapAndStart "second build" && [ "$(extracted)" = "$(printf '%-64s' 'second build')" ] &&
  pass "the rebuilt JAR replaces the extracted one" || fail "the extracted JAR still holds '$(extracted)'"

echo "$failures failures"
[ "$failures" -eq 0 ]
