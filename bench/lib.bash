# Shared helpers of the benchmark scripts (sourced, not run).
#
# Timings are taken with bash's own clock ($EPOCHREALTIME), so starting a timer forks
# nothing. Subject and reference run interleaved, one after the other in every round, so
# a burst of load on the machine hits both sides alike; figures are medians.

# Milliseconds the command takes, as a whole process, output discarded.
bench_time_ms() {
  local start end
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || return 1
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", (b - a) * 1000 }'
}

# "WALL CPU": the wall milliseconds and the CPU milliseconds (user + system, as wait4
# reports them for the waited child: bash's `times`) of the command, output discarded;
# nothing when the command fails. The command runs in a subshell of its own, so the
# children counted are this command's only.
bench_measure() {
  _bench_measure_raw "$@" | awk '
    function ms(t,  m) { m = t; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", t); sub(/s$/, "", t); return (m * 60 + t) * 1000 }
    NR == 1 { wall = ($2 - $1) * 1000 }
    NR == 3 { printf "%.3f %.3f\n", wall, ms($1) + ms($2) }'
}

_bench_measure_raw() (
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || exit 1
  echo "$start $EPOCHREALTIME"
  times
)

# The load average (one minute) and the number of cores, printed once per script so that
# every figure is read against how busy the machine was.
bench_load() {
  local load
  read -r load _ </proc/loadavg
  echo "  load at start: $load on $(nproc) cores"
}

# The median of the numbers on standard input.
bench_median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; m = int((NR + 1) / 2);
    if (NR % 2) printf "%.3f\n", v[m]; else printf "%.3f\n", (v[m] + v[m + 1]) / 2 }'
}

# bench_interleaved RUNS SUBJECT_FILE REFERENCE_FILE -- SUBJECT... -- REFERENCE...
# Runs subject and reference RUNS times each, alternating, after one warm-up of each;
# appends each wall time (ms) to its file and each CPU time (ms) to the file with ".cpu"
# added. Fails when either command fails.
bench_interleaved() {
  local runs=$1 subject_out=$2 reference_out=$3
  shift 3
  [ "$1" = -- ] || return 2
  shift
  local subject=() reference=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do subject+=("$1"); shift; done
  shift
  reference=("$@")
  "${subject[@]}" >/dev/null 2>&1 || return 1
  "${reference[@]}" >/dev/null 2>&1 || return 1
  local i wall cpu
  for ((i = 0; i < runs; i++)); do
    read -r wall cpu < <(bench_measure "${subject[@]}") && [ -n "$cpu" ] || return 1
    echo "$wall" >>"$subject_out"
    echo "$cpu" >>"$subject_out.cpu"
    read -r wall cpu < <(bench_measure "${reference[@]}") && [ -n "$cpu" ] || return 1
    echo "$wall" >>"$reference_out"
    echo "$cpu" >>"$reference_out.cpu"
  done
}

# bench_round_ratio SUBJECT_FILE REFERENCE_FILE: the median of the per-round ratios of two
# files written round by round (line N of each is round N). Steadier than a ratio of
# medians on a busy machine, where a burst of load hits both sides of one round alike.
bench_round_ratio() {
  paste -d' ' "$1" "$2" | awk '$2 > 0 { printf "%.6f\n", $1 / $2 }' | bench_median
}

# The missed goals and missing references of this script; bench_finish turns them into
# the exit status.
BENCH_FAILURES=0

# bench_goal LABEL RATIO GOAL: prints the ratio beside its goal ("at most GOAL") with
# "met" or "missed", and counts a miss.
bench_goal() {
  local label=$1 ratio=$2 goal=$3 verdict
  # A ratio that is not a positive number (a per-page cost drowned by noise comes out
  # negative) is a failed measurement, never a met goal.
  if ! awk -v r="$ratio" 'BEGIN { exit !(r ~ /^[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?$/ && r > 0) }'; then
    verdict="missed (not a measurement)"
    BENCH_FAILURES=$((BENCH_FAILURES + 1))
  elif awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }'; then
    verdict=met
  else
    verdict=missed
    BENCH_FAILURES=$((BENCH_FAILURES + 1))
  fi
  printf '  %-44s ratio %6.2f   goal <= %.2f   %s\n' "$label" "$ratio" "$goal" "$verdict"
}

# bench_require TOOL...: a missing reference tool is a failure, never a silent pass.
bench_require() {
  local tool ok=0
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "  reference tool missing: $tool"
      BENCH_FAILURES=$((BENCH_FAILURES + 1))
      ok=1
    fi
  done
  return $ok
}

bench_fail() {
  echo "  $*"
  BENCH_FAILURES=$((BENCH_FAILURES + 1))
}

bench_ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) print "inf"; else printf "%.3f\n", a / b }'
}

bench_finish() {
  [ "$BENCH_FAILURES" -eq 0 ]
}
