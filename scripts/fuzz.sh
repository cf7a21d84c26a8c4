#!/bin/sh
# Runs the libFuzzer targets of the sanitize build for a bounded time, side by
# side, each on half of the cores, starting from its seed corpus in
# fuzz/corpus/<target>/. Fails on any finding: a crash, a broken check, a
# sanitizer report, a leak, a timeout or running out of memory. What a run
# finds is left in build/sanitize/fuzz-runs/<target>/findings/; such an input
# goes to fuzz/regressions/<target>/ once the fault is fixed, and the tests
# replay it from there.
#
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (default: 60 s, every target)
# Needs: cmake --preset sanitize && cmake --build --preset sanitize
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-"frame_fuzz y4m_fuzz"}

# Half of the cores per target, as both run at once; at least one, at most
# eight, unless MEDIANFILTER_FUZZ_WORKERS says how many.
workers=$(( $(nproc) / 2 ))
[ "$workers" -lt 1 ] && workers=1
[ "$workers" -gt 8 ] && workers=8
workers=${MEDIANFILTER_FUZZ_WORKERS:-$workers}

# A single slow input is a finding only far beyond what any input should take.
input_timeout=60
# Inputs this long from the start: growing them slowly from a few bytes, as
# libFuzzer does by default, keeps a short run away from whole frames and streams.
max_input_bytes=4096

run_target() {
    target=$1
    binary=build/sanitize/fuzz/$target
    work=build/sanitize/fuzz-runs/$target
    if [ ! -x "$binary" ]; then
        echo "fuzz: $binary is missing; build the sanitize preset first" >&2
        return 1
    fi
    rm -rf "$work/findings"
    mkdir -p "$work/corpus" "$work/findings"
    dictionary=""
    if [ -f "fuzz/$target.dict" ]; then
        dictionary="-dict=fuzz/$target.dict"
    fi
    # New inputs go to the run's own corpus; the seed corpus is only read.
    # shellcheck disable=SC2086
    "$binary" -fork="$workers" -max_total_time="$seconds" -timeout="$input_timeout" \
        -max_len="$max_input_bytes" -len_control=0 \
        -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 -print_final_stats=1 \
        -artifact_prefix="$work/findings/" $dictionary \
        "$work/corpus" "fuzz/corpus/$target" >"$work/log" 2>&1
}

report() {
    target=$1
    status=$2
    work=build/sanitize/fuzz-runs/$target
    coverage=$(grep -o 'cov: [0-9]*' "$work/log" | tail -n 1 || true)
    # Inputs that only took long (slow-unit-*) are kept but are no finding.
    findings=$(ls "$work/findings" 2>/dev/null | grep -v '^slow-unit-' || true)
    slow=$(ls "$work/findings" 2>/dev/null | grep -c '^slow-unit-' || true)
    if [ "$slow" -gt 0 ]; then
        echo "fuzz: $target: $slow slow inputs kept in $work/findings/"
    fi
    if [ "$status" -eq 0 ] && [ -z "$findings" ]; then
        echo "fuzz: $target: ${seconds} s on $workers workers, nothing found (${coverage:-no coverage reported})"
        return 0
    fi
    echo "fuzz: $target FAILED (exit status $status); the end of its log, $work/log:" >&2
    tail -n 60 "$work/log" >&2
    if [ -n "$findings" ]; then
        echo "fuzz: $target found: $findings in $work/findings/" >&2
        echo "fuzz: replay one with build/sanitize/fuzz/${target}_replay FILE; once fixed, add it to fuzz/regressions/$target/" >&2
    fi
    return 1
}

pids=""
for target in $targets; do
    run_target "$target" &
    pids="$pids $!"
done

failed=0
set -- $pids
for target in $targets; do
    status=0
    wait "$1" || status=$?
    shift
    report "$target" "$status" || failed=1
done
exit "$failed"
