#!/bin/sh
# Instructions per unit and game step of the 2,000-unit cross case of bench_sim_scale, counted
# by callgrind over 200 steps: exact, and independent of the machine's load (only the steps are
# instrumented, not the level load and the set-up).
#   bench/instructions.sh [build folder]     (default: build)
set -eu
build=${1:-build}
units=2000
steps=200
bench="$build/bench/bench_sim_scale"
if [ ! -x "$bench" ]; then
    echo "instructions.sh: $bench is missing (cmake --build $build --target bench_sim_scale)" >&2
    exit 1
fi
command -v valgrind >/dev/null || { echo "instructions.sh: valgrind is not installed" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
KORVANTH_SIM_STEPS=$steps valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/callgrind.out" \
    "$bench" --benchmark_filter="BM_SimScale/units:$units/scenario:0/" >"$out/log" 2>&1 || {
    cat "$out/log" >&2
    exit 1
}
grep '^units ' "$out/log" || true
# "totals" sums every part; "summary" counts only the last dump, 0 with instrumentation toggled.
total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out/callgrind.out")
[ -n "$total" ] && [ "$total" -gt 0 ] || { echo "instructions.sh: no instruction count in the callgrind output" >&2; exit 1; }
echo "instructions-per-unit-step $((total / (units * steps)))"
