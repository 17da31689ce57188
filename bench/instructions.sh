#!/bin/sh
# Instructions per unit and game step of the 2,000-unit cross case of bench_sim_scale, counted
# by callgrind over 200 steps: exact, and independent of the machine's load (only the steps are
# instrumented, not the level load and the set-up).
# With --cache, callgrind also simulates a 32 KB first-level and a 1 MB last-level data cache
# (this machine's level 1 and level 2 per core) and the data cache misses per unit and step are
# printed too. Callgrind empties its simulated caches whenever the instrumentation starts, that
# is at every step, so the misses count the cache lines a step touches: what a step costs once
# the units' data has outgrown the caches.
#   bench/instructions.sh [--cache] [build folder]     (default: build)
set -eu
cache=
if [ "${1:-}" = --cache ]; then
    cache="--cache-sim=yes --D1=32768,8,64 --LL=1048576,16,64"
    shift
fi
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
# shellcheck disable=SC2086 # $cache is a list of options
KORVANTH_SIM_STEPS=$steps valgrind --tool=callgrind --instr-atstart=no $cache --callgrind-out-file="$out/callgrind.out" \
    "$bench" --benchmark_filter="BM_SimScale/units:$units/scenario:0/large:0/" >"$out/log" 2>&1 || {
    cat "$out/log" >&2
    exit 1
}
grep '^units ' "$out/log" || true
# "totals" sums every part; "summary" counts only the last dump, 0 with instrumentation toggled.
total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out/callgrind.out")
[ -n "$total" ] && [ "$total" -gt 0 ] || { echo "instructions.sh: no instruction count in the callgrind output" >&2; exit 1; }
echo "instructions-per-unit-step $((total / (units * steps)))"
[ -z "$cache" ] || awk -v n=$((units * steps)) '
    /^events:/ { for (i = 2; i <= NF; ++i) column[$i] = i }
    /^totals:/ {
        printf "d1-read-misses-per-unit-step %.2f\n", $column["D1mr"] / n
        printf "d1-write-misses-per-unit-step %.2f\n", $column["D1mw"] / n
        printf "ll-read-misses-per-unit-step %.2f\n", $column["DLmr"] / n
        printf "ll-write-misses-per-unit-step %.2f\n", $column["DLmw"] / n
    }' "$out/callgrind.out"
