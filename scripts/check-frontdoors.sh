#!/usr/bin/env bash
# The programs' command lines, each run without a display: calvetta and sorvane answer --help
# and --version and end without a window, name an unknown option with the usage (status 2) and
# say in one line that no display could be opened (status 1); fprn-emulator names what is wrong
# with a bad argument; every benchmark answers --help with its usage, and the toolbar benchmark
# refuses an argument that is not a toolkit option; tovarin-demo answers --help. A folder with
# none of them fails.
# Usage: scripts/check-frontdoors.sh BIN_DIR
set -uo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 BIN_DIR" >&2
    exit 2
fi
if ! bin=$(cd "$1" 2>/dev/null && pwd); then
    echo "FAIL: no folder $1" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
passed=0
programs=0 # found and checked: a check of none passes nothing
check() { # what, expected, actual
    if [ "$2" == "$3" ]; then
        passed=$((passed + 1))
    else
        echo "FAIL: $1: expected '$2', got '$3'"
        failed=$((failed + 1))
    fi
}
# Runs a program without a display in the scratch folder: its status, stdout and stderr.
run() {
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 60 "$@") \
        >"$work/out" 2>"$work/err"
    status=$?
}

for program in calvetta:1.13 sorvane:1.00; do
    version=${program#*:} program=${program%:*}
    [ -x "$bin/$program" ] || continue
    programs=$((programs + 1))
    run "$bin/$program" --help
    check "$program --help status" 0 "$status"
    check "$program --help" "usage: $program" "$(head -n 1 "$work/out" | cut -d ' ' -f 1-2)"
    run "$bin/$program" --version
    check "$program --version" "0 $program $version" "$status $(cat "$work/out")"
    run "$bin/$program" --no-such-option
    check "$program unknown option status" 2 "$status"
    check "$program unknown option" "$program: unknown option --no-such-option" \
        "$(head -n 1 "$work/err")"
    check "$program unknown option usage" "usage: $program" \
        "$(sed -n 2p "$work/err" | cut -d ' ' -f 1-2)"
    run "$bin/$program"
    check "$program without a display status" 1 "$status"
    check "$program without a display" \
        "1 $program: no display could be opened (DISPLAY is not set, QT_QPA_PLATFORM=xcb)" \
        "$(wc -l <"$work/err") $(cat "$work/err")"
    # What was asked on the command line is what is named.
    run "$bin/$program" -display :199
    check "$program -display" \
        "1 1 $program: no display could be opened (-display :199, QT_QPA_PLATFORM=xcb)" \
        "$status $(wc -l <"$work/err") $(cat "$work/err")"
    run "$bin/$program" -platform nosuch
    check "$program -platform" "1 1 $program: no display could be opened (-platform nosuch)" \
        "$status $(wc -l <"$work/err") $(cat "$work/err")"
done

if [ -x "$bin/fprn-emulator" ]; then
    programs=$((programs + 1))
    run "$bin/fprn-emulator" --check battery=xyz
    check "fprn-emulator bad check status" 2 "$status"
    check "fprn-emulator bad check" \
        "fprn-emulator: --check battery=xyz: battery takes one character, not \"xyz\"" \
        "$(head -n 1 "$work/err")"
fi

if [ -x "$bin/tovarin-demo" ]; then
    programs=$((programs + 1))
    run "$bin/tovarin-demo" --help
    check "tovarin-demo --help" "0 usage: tovarin-demo PORT" "$status $(head -n 1 "$work/out")"
fi

if [ -x "$bin/fprn_bench_toolbars" ]; then
    # What is left once the toolkit took its options: offscreen, as the benchmark runs.
    (cd "$work" && QT_QPA_PLATFORM=offscreen timeout 60 "$bin/fprn_bench_toolbars" \
        --no-such-option) >"$work/out" 2>"$work/err"
    status=$?
    check "fprn_bench_toolbars unknown argument" "2 0 usage: $bin/fprn_bench_toolbars" \
        "$status $(wc -c <"$work/out") $(grep -m 1 '^usage:' "$work/err" | cut -d ' ' -f 1-2)"
fi

for bench in "$bin"/fprn_bench_*; do
    [ -x "$bench" ] || continue
    programs=$((programs + 1))
    run "$bench" --help
    check "$(basename "$bench") --help" "0 usage: $bench" \
        "$status $(head -n 1 "$work/out" | cut -d ' ' -f 1-2)"
done

if [ "$programs" -eq 0 ]; then
    echo "FAIL: no program to check in $bin"
    failed=$((failed + 1))
fi
echo "$programs programs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
