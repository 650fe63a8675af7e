#!/usr/bin/env bash
# kestrel-wrap's command line: help, version, exit codes, one message per
# failure on stderr, and no output file after a failure.
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$tool" --help >"$work/help" || fail "--help exits non-zero"
grep -q -- "main-class" "$work/help" || fail "--help lists no keys"
"$tool" --version | grep -Eq '^kestrel-wrap [0-9]+\.[0-9]+' || fail "--version"

expect_error() {  # expected-exit-code expected-stderr-fragment args...
    local code=$1 fragment=$2
    shift 2
    "$@" >"$work/out" 2>"$work/err"
    local status=$?
    [ "$status" -eq "$code" ] || fail "$* exited $status, expected $code"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$*: not one line on stderr: $(cat "$work/err")"
    grep -qF -- "$fragment" "$work/err" || fail "$*: stderr lacks '$fragment': $(cat "$work/err")"
    [ ! -e "$work/app.exe" ] || fail "$*: left an output file"
}

printf 'main-class = a.B\ncolour = blue\n' >"$work/app.ini"
expect_error 1 "kestrel-wrap: $work/app.ini:2: colour: unknown key" "$tool" "$work/app.ini" --output "$work/app.exe"
expect_error 2 "kestrel-wrap: --colour: unknown option" "$tool" --colour=blue --output "$work/app.exe"
expect_error 2 "kestrel-wrap: --output: missing value" "$tool" --output
# Without an input, the bare launcher of --arch (x86_64 by default) beside the tool.
mkdir "$work/bin"
cp "$tool" "$work/bin/kestrel-wrap"
expect_error 1 "kestrel-wrap: --arch: cannot read '$work/bin/kestrel-x86_64.exe'" \
    "$work/bin/kestrel-wrap" --main-class a.B --output "$work/app.exe"
expect_error 1 "kestrel-wrap: --arch: cannot read '$work/bin/kestrel-i686.exe'" \
    "$work/bin/kestrel-wrap" --main-class a.B --output "$work/app.exe" --arch i686
expect_error 2 "kestrel-wrap: --arch: 'arm64' is no architecture of the launcher (x86_64 or i686)" \
    "$tool" --main-class a.B --output "$work/app.exe" --arch arm64
expect_error 2 "kestrel-wrap: --arch: give either an architecture or an input, not both" \
    "$tool" --main-class a.B --output "$work/app.exe" --arch i686 --input "$work/none.exe"
expect_error 1 "kestrel-wrap: --print-config: cannot read '$work/none.exe'" "$tool" --print-config "$work/none.exe"
expect_error 1 "kestrel-wrap: $work/absent.ini: cannot read" "$tool" "$work/absent.ini"

# The source date: the variable is read, the flag wins over it, and a value
# that is no number of seconds is refused.
expect_error 2 "kestrel-wrap: SOURCE_DATE_EPOCH: 'yesterday' is not a number of seconds since 1970-01-01 UTC" \
    env SOURCE_DATE_EPOCH=yesterday "$tool" --main-class a.B --output "$work/app.exe"
expect_error 2 "kestrel-wrap: --source-date-epoch: '-1' is not a number of seconds since 1970-01-01 UTC" \
    "$tool" --source-date-epoch=-1 --main-class a.B --output "$work/app.exe"
expect_error 1 "kestrel-wrap: --arch: cannot read '$work/bin/kestrel-x86_64.exe'" \
    env SOURCE_DATE_EPOCH=yesterday "$work/bin/kestrel-wrap" --source-date-epoch 0 --main-class a.B --output "$work/app.exe"
expect_error 1 "kestrel-wrap: --arch: cannot read '$work/bin/kestrel-x86_64.exe'" \
    env SOURCE_DATE_EPOCH= "$work/bin/kestrel-wrap" --main-class a.B --output "$work/app.exe"

[ "$failures" -eq 0 ] && echo "all command-line checks passed"
exit "$failures"
