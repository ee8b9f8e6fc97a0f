#!/usr/bin/env bash
# Builds and runs every test: the format check, the plain build, then the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

# The last line says whether every stage passed, or which one failed and what did not run.
stages=("dependencies" "format check"
    "plain build" "plain tests" "plain test binaries run whole" "demo tour"
    "sanitize build" "sanitize tests" "sanitize test binaries run whole")
current=0
stage() { # name: the stage that runs from here on
    local i
    for i in "${!stages[@]}"; do [ "${stages[$i]}" != "$1" ] || current=$i; done
    echo "== $1"
}
finish() {
    local status=$?
    if [ $status -eq 0 ]; then
        echo "== all ${#stages[@]} stages passed"
    else
        local rest=("${stages[@]:current+1}") after="it was the last stage"
        if [ ${#rest[@]} -gt 0 ]; then
            after=$(printf '%s, ' "${rest[@]}")
            after="the stages after it did not run: ${after%, }"
        fi
        echo "== FAILED: stage \"${stages[$current]}\" failed (status $status); $after"
    fi
}
trap finish EXIT

stage "dependencies"
scripts/install-deps.sh
stage "format check"
scripts/check-format.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0

# CTest runs each test in a process of its own, which hides a test that leaves global state
# behind for the next: every test binary also runs whole once, side by side, each in a folder
# of its own. Prints the log of each that fails.
run_whole() { # build folder
    local bin logs status=0
    bin=$(cd "$1/bin" && pwd)
    logs=$(mktemp -d)
    find "$bin" -maxdepth 1 -type f -name '*_tests' -printf '%f\n' |
        bin=$bin logs=$logs xargs -P "$(nproc)" -I{} bash -c '
            work=$(mktemp -d)
            (cd "$work" && timeout 600 "$bin/{}") >"$logs/{}.log" 2>&1 || echo {} >>"$logs/failed"
            rm -rf "$work"'
    if [ -s "$logs/failed" ]; then
        status=1
        for test in $(sort "$logs/failed"); do
            echo "== $test run whole failed:"
            cat "$logs/$test.log"
        done
    fi
    rm -rf "$logs"
    return $status
}

for flavour in plain sanitize; do
    stage "$flavour build"
    dir=$(scripts/build.sh "$flavour" | tail -n 1)
    stage "$flavour tests"
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 600
    stage "$flavour test binaries run whole"
    run_whole "$dir"
    if [ "$flavour" == plain ]; then
        # The demo tour once, on a virtual X server, as the main job runs it.
        stage "demo tour"
        (unset QT_QPA_PLATFORM; scripts/demo.sh --shots)
    fi
done
