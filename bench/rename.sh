#!/usr/bin/env bash
# Renaming 5,000 files as a window's rename run does (FileOps::moveTo, one at a time):
# with each rename written into the step's intent before it is made, against the same
# renames without one, in the same rounds. Goal: the written-down renames take at most
# 1.25x the wall and CPU time of the plain ones.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.bash"
build=${1:?build folder}
bench="$build/bin/files_bench"
echo "rename: 5,000 renames written down first, against the same renames without"
[ -x "$bench" ] || { bench_fail "$bench is not built"; bench_finish; exit; }
bench_load

folder=$(mktemp -d /tmp/marovel-bench-rename.XXXXXX)
export MAROVEL_HOME="$folder/home"
trap 'rm -rf "$folder"' EXIT
"$bench" make "$folder/files" 5000 || { bench_fail "cannot make the files"; bench_finish; exit; }
ours="$folder/written" theirs="$folder/plain"
if bench_interleaved 11 "$ours" "$theirs" \
    -- "$bench" rename "$folder/files" written \
    -- "$bench" rename "$folder/files" plain; then
  a=$(bench_median <"$ours") b=$(bench_median <"$theirs")
  ca=$(bench_median <"$ours.cpu") cb=$(bench_median <"$theirs.cpu")
  printf '  written %8.1f ms (CPU %7.1f ms), plain %8.1f ms (CPU %7.1f ms) (medians of 11)\n' "$a" "$ca" "$b" "$cb"
  bench_goal "renames written down first, wall" "$(bench_round_ratio "$ours" "$theirs")" 1.25
  bench_goal "renames written down first, CPU" "$(bench_round_ratio "$ours.cpu" "$theirs.cpu")" 1.25
else
  bench_fail "the renames failed"
fi
[ -z "$(ls -A "$MAROVEL_HOME" 2>/dev/null | grep intent)" ] || bench_fail "an intent was left behind"
bench_finish
