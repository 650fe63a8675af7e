#!/usr/bin/env bash
# Sets up the machine, builds everything with its tests and runs them all:
# natively under the sanitizers beside x86_64 under Wine, then i686, then
# the release archives as a user unpacks and uses them, and the Maven plugin
# built from them with its integration tests. Ends
# with a summary: tests skipped because this machine cannot run them, and
# tests that passed only on their second try.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh --tests

rig=$PWD/build/rig
trap 'tests/rig/wine-rig.sh stop "$rig"' EXIT
tests/rig/wine-rig.sh start "$rig"

summary=()
runs=()
status=0

# record TREE KIND TEXT: one line for the summary (KIND run, note or failed),
# kept in the tree's folder, so that a tree tested in the background reports
# as one tested in the foreground does.
record() {
    echo "$3" >>"build/$1/test-$2.lines"
}

# describe_run TREE LABEL LOG SECONDS: one line on how a tree's tests ran:
# for a Windows tree, how its programs ran (natively or through an emulator),
# then the counts, the tests that skipped themselves and the time.
describe_run() {
    local tree=$1 label=$2 log=$3 seconds=$4 way="" total failed skippedNames
    if [ "$tree" = i686 ]; then
        way=$(tests/rig/wine-rig.sh probe "$rig")
        case $way in
        yes) way="native, " ;;
        "yes: emulated by "*) way="emulated by ${way#yes: emulated by }, " ;;
        *) way="not run, " ;;
        esac
    fi
    total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
    failed=$(sed -n 's/.*% tests passed, \([0-9]*\) tests failed out of .*/\1/p' "$log" | tail -n 1)
    skippedNames=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log" | grep -v '\.NOT_RUN$' | tr '\n' ' ')
    local skippedCount
    skippedCount=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" || true)
    echo "$label: ${way}${total:-?} tests, ${failed:-?} failed, $skippedCount skipped, in $seconds s${skippedNames:+ (skipped themselves: ${skippedNames% })}"
}

# jobsFor TREE: how many tests of the tree run at once. A native test keeps a
# core busy; a Windows test mostly waits for Wine's server and its windows.
jobsFor() {
    if [ "$1" = native ]; then echo 2; else echo 3; fi
}

# run_tree TREE LABEL: every test of one tree. A failed test runs once more:
# a Wine program very rarely dies at start-up before it has run any code; a
# real fault fails both times, and a test that needed the second try is named.
run_tree() {
    local tree=$1 label=$2 log=build/$1/ctest.log failedList=build/$1/Testing/Temporary/LastTestsFailed.log
    echo "== tests: $label"
    rm -f "$failedList"
    local first=0 started=$SECONDS
    rm -f "build/$tree"/test-*.lines
    (cd "build/$tree" && ctest --output-on-failure --timeout 300 -j"$(jobsFor "$tree")") 2>&1 | tee "$log" || first=$?
    record "$tree" run "$(describe_run "$tree" "$label" "$log" $((SECONDS - started)))"

    local skipped
    skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .*\.NOT_RUN \(Skipped\)$' "$log" || true)
    if [ "$skipped" -gt 0 ]; then
        local reason
        reason=$(tests/rig/wine-rig.sh probe "$rig")
        record "$tree" note "$label: $skipped test programs NOT RUN — ${reason#no: }"
    fi
    [ "$first" -eq 0 ] && return 0

    [ -s "$failedList" ] || { record "$tree" failed "$label: ctest failed (status $first)"; return 0; }
    local failed
    failed=$(sed 's/^[0-9]*://' "$failedList")
    echo "== tests: $label, once more: $(echo "$failed" | tr '\n' ' ')"
    local second=0
    (cd "build/$tree" && ctest --rerun-failed --output-on-failure --timeout 300) 2>&1 | tee "$log.again" || second=$?
    local stillFailing=""
    if [ "$second" -ne 0 ]; then
        stillFailing=$(sed 's/^[0-9]*://' "$failedList" 2>/dev/null || true)
        [ -n "$stillFailing" ] || stillFailing=$failed
    fi
    local name
    for name in $failed; do
        if grep -qxF "$name" <<<"$stillFailing"; then
            record "$tree" failed "$label: FAILED twice: $name"
        else
            record "$tree" note "$label: passed only on its second try: $name"
        fi
    done
}

# The native tests keep a core busy and the x86_64 programs mostly wait for
# Wine: the two trees are tested side by side, the native one in the
# background, its output shown once both have ended.
run_tree native "native (sanitizers)" >build/native/test-output.txt 2>&1 &
native=$!
run_tree x86_64 "x86_64 under Wine"
wait "$native" || record native failed "native (sanitizers): the test run ended with status $?"
cat build/native/test-output.txt
run_tree i686 "i686 under Wine"

for tree in native i686 x86_64; do
    for kind in run note failed; do
        lines=build/$tree/test-$kind.lines
        [ -f "$lines" ] || continue
        if [ "$kind" = run ]; then mapfile -t -O ${#runs[@]} runs <"$lines"; else mapfile -t -O ${#summary[@]} summary <"$lines"; fi
        [ "$kind" != failed ] || status=1
    done
done

echo "== tests: the release archives"
if ! bash scripts/package.sh || ! bash tests/package/package_test.sh "$rig" "$PWD/build/x86_64/tests/standin-jvm/jvm.dll"; then
    status=1
    summary+=("release archives: FAILED")
fi

echo "== tests: the Maven plugin"
if ! bash tests/maven/maven_test.sh "$rig" "$PWD/build/x86_64/tests/standin-jvm/jvm.dll"; then
    status=1
    summary+=("Maven plugin: FAILED")
fi

echo
echo "== summary"
printf '%s\n' "${runs[@]}"
if [ ${#summary[@]} -eq 0 ]; then
    echo "every test ran and passed at the first try"
else
    printf '%s\n' "${summary[@]}"
fi
exit $status
