#!/bin/sh
# Instructions per game step of 500 single orders to the top of the demo level's knoll (a region
# no one reaches) against orders to a reachable cell as far away, counted by callgrind over a
# minute of game time (1,200 steps, the soldiers' arrival and crowding included): exact, and
# independent of the machine's load. Prints both, and how much dearer the unreachable goal is.
#   bench/unreachable.sh [build folder]     (default: build; KORVANTH_SIM_STEPS for other lengths)
set -eu
build=${1:-build}
bench="$build/bench/bench_sim_scale"
if [ ! -x "$bench" ]; then
    echo "unreachable.sh: $bench is missing (cmake --build $build --target bench_sim_scale)" >&2
    exit 1
fi
command -v valgrind >/dev/null || { echo "unreachable.sh: valgrind is not installed" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
count() {
    valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/$1.out" \
        "$bench" --benchmark_filter="BM_UnreachableGoal/unreachable:$2/" >"$out/$1.log" 2>&1 || {
        cat "$out/$1.log" >&2
        exit 1
    }
    grep '^goal ' "$out/$1.log" >&2 || true
    total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out/$1.out")
    steps=$(sed -n 's/^goal .* steps \([0-9]*\) .*/\1/p' "$out/$1.log")
    [ -n "$total" ] && [ "$total" -gt 0 ] && [ -n "$steps" ] || {
        echo "unreachable.sh: no instruction count in the callgrind output" >&2
        exit 1
    }
    echo $((total / steps))
}
# Both cases at once: each is one thread.
count reachable 0 >"$out/reachable.n" &
first=$!
unreachable=$(count unreachable 1)
wait $first
reachable=$(cat "$out/reachable.n")
echo "goal reachable instructions-per-step $reachable"
echo "goal unreachable instructions-per-step $unreachable"
awk -v a="$unreachable" -v b="$reachable" 'BEGIN { printf "unreachable-dearer-percent %.1f\n", (a - b) * 100.0 / b }'
