#!/usr/bin/env bash
# Runs the libFuzzer harnesses of tests/fuzz long (the test command runs each
# for a few seconds only). Builds them with clang in build/fuzz first.
#   scripts/fuzz.sh [--runs N | --seconds S] [--jobs J] [NAME...]   default: --runs 10000000, every harness
#   scripts/fuzz.sh --seeds                                          rewrites the binary seeds of tests/fuzz/corpus
# The corpus a run grows is kept in build/fuzz-corpus/NAME and reused by the
# next run; the seeds in tests/fuzz/corpus/NAME are only read. A finding is
# left as build/fuzz-findings/NAME/crash-* (or leak-, oom-, timeout-): minimise
# it with  build/fuzz/fuzz_NAME -minimize_crash=1 -runs=100000 FILE,  fix the
# fault, and commit the input to tests/fuzz/corpus/NAME/regression-WHAT.
set -euo pipefail
cd "$(dirname "$0")/.."

all=(split_arguments expand_variables archive_reader java_version pe_image description multibyte_text hand_over_message
     runtime_reader jar_manifest module_info)
limit=(-runs=10000000)
jobs=1
names=()
seeds=no
while [ $# -gt 0 ]; do
    case $1 in
        --runs) limit=(-runs="$2"); shift 2 ;;
        --seconds) limit=(-max_total_time="$2"); shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --seeds) seeds=yes; shift ;;
        -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
        *) names+=("$1"); shift ;;
    esac
done
[ ${#names[@]} -gt 0 ] || names=("${all[@]}")

command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }
cmake -S tests/fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
if [ $seeds = yes ]; then
    cmake --build build/fuzz --target kestrel_fuzz_seeds -j"$(nproc)" >/dev/null
    build/fuzz/kestrel_fuzz_seeds "$PWD/tests/fuzz/corpus"
    echo "fuzz: binary seeds written to tests/fuzz/corpus"
    exit 0
fi
cmake --build build/fuzz -j"$(nproc)" >/dev/null

root=$PWD
parallel=()
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
status=0
for name in "${names[@]}"; do
    corpus=build/fuzz-corpus/$name findings=build/fuzz-findings/$name
    mkdir -p "$corpus" "$findings"
    echo "== fuzz $name (${limit[*]})"
    log=$findings/last-run.log
    if (cd "$findings" && "$root/build/fuzz/fuzz_$name" "${limit[@]}" "${parallel[@]}" -timeout=10 \
            -rss_limit_mb=2048 -malloc_limit_mb=2048 -print_final_stats=1 \
            "$root/$corpus" "$root/tests/fuzz/corpus/$name") >"$root/$log" 2>&1; then
        grep -E '^stat::number_of_executed_units' "$log" || tail -n 3 "$log"
    else
        status=1
        echo "fuzz $name: FINDING — see $log and $findings"
        grep -E 'ERROR|rule broken|SUMMARY' "$log" | head -n 5 || true
    fi
done
exit $status
