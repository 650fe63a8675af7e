#!/usr/bin/env bash
# Runs one libFuzzer harness over its seed corpus for a bounded time:
#   run_fuzzer.sh FUZZER SEEDS WORK SECONDS
# New inputs go to WORK/corpus (SEEDS is only read); a crash, leak, timeout or
# broken rule is kept in WORK as crash-*, leak-*, ... and fails the run.
# Every seed is run first, so the regression cases in SEEDS are checked each time.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4
rm -rf "$work"
mkdir -p "$work/corpus"
cd "$work"
# -rss_limit_mb: kestrel-wrap reads whole files, and an input may ask for
# much memory: 2 GB stays a finding.
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
          -print_final_stats=1 "$work/corpus" "$seeds" 2>&1 | tail -n 25
