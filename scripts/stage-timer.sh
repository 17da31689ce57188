# Sourced by .ci/run and scripts/test: `stage <build> <stage> command...` runs a command (not a
# shell function: set -e does not reach inside one run this way) and prints its wall time, so
# that every CI log shows where the time goes. With CI_STAGE_LOG set (.ci/run sets it) the
# times are also collected there for the table at the end of the run.
stage() {
  local build=$1 name=$2 start=$SECONDS rc=0
  shift 2
  "$@" || rc=$?
  stage_record "$build" "$name" "$start" "$rc"
  return $rc
}

# stage_record <build> <stage> <start, in $SECONDS> [exit status]: for a block timed by hand.
stage_record() {
  local took=$((SECONDS - $3)) rc=${4:-0}
  printf 'stage %s %s %d s%s\n' "$1" "$2" "$took" "$([ "$rc" -ne 0 ] && echo " (failed: $rc)")"
  if [ -n "${CI_STAGE_LOG:-}" ]; then
    printf '%s %s %d %d\n' "$1" "$2" "$took" "$rc" >>"$CI_STAGE_LOG"
  fi
}

# The collected times as a table, minutes with one decimal.
stage_table() {
  [ -s "${CI_STAGE_LOG:-}" ] || return 0
  echo "CI stage times (wall, minutes):"
  awk '{ total += $3; printf "  %-12s %-12s %6.1f%s\n", $1, $2, $3 / 60, ($4 != 0 ? "  failed" : "") }
       END { printf "  %-25s %6.1f\n", "total", total / 60 }' "$CI_STAGE_LOG"
}
