#!/bin/sh
# Data cache misses per unit and game step of the 2,000-unit cross case of bench_sim_scale, from
# callgrind's cache simulation over 200 steps: a 32 KB first level and a 1 MB last level (this
# machine's level 1 and level 2 per core). Callgrind empties its simulated caches whenever the
# instrumentation starts, that is at every step, so the counts are the cache lines a step
# touches: what a step costs once the units' data outgrew the caches. Exact and independent of
# the machine's load.
#   bench/cachemisses.sh [build folder]     (default: build)
set -eu
build=${1:-build}
units=2000
steps=200
bench="$build/bench/bench_sim_scale"
if [ ! -x "$bench" ]; then
    echo "cachemisses.sh: $bench is missing (cmake --build $build --target bench_sim_scale)" >&2
    exit 1
fi
command -v valgrind >/dev/null || { echo "cachemisses.sh: valgrind is not installed" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
KORVANTH_SIM_STEPS=$steps valgrind --tool=callgrind --instr-atstart=no --cache-sim=yes --D1=32768,8,64 \
    --LL=1048576,16,64 --callgrind-out-file="$out/callgrind.out" \
    "$bench" --benchmark_filter="BM_SimScale/units:$units/scenario:0/" >"$out/log" 2>&1 || {
    cat "$out/log" >&2
    exit 1
}
grep '^units ' "$out/log" || true
# events: Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw
awk -v n=$((units * steps)) '
    /^events:/ { for (i = 2; i <= NF; ++i) column[$i] = i }
    /^totals:/ {
        printf "d1-read-misses-per-unit-step %.2f\n", $column["D1mr"] / n
        printf "d1-write-misses-per-unit-step %.2f\n", $column["D1mw"] / n
        printf "ll-read-misses-per-unit-step %.2f\n", $column["DLmr"] / n
        printf "ll-write-misses-per-unit-step %.2f\n", $column["DLmw"] / n
    }' "$out/callgrind.out"
