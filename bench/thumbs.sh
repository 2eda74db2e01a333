#!/usr/bin/env bash
# The icon grid over 2,000 mixed files (JPEG and HEIC photos, PDF documents, videos),
# scrolled page by page from top to end, each page waited on until every thumbnail in
# view is drawn. Cold: a fresh process and an empty shared thumbnail cache. Warm: a fresh
# process (nothing in memory) over the shared cache the cold visit filled. Goals: the warm
# visit at most 1/5 of the cold one, and no GUI-thread stall longer than 16 ms in either
# (the window's first paint not counted, nor time the thread waited for a processor while
# other programs had them).
# Wall and CPU time (the process, and the thumbnailer programs it ran) are reported.
# MAROVEL_STALL_TRACE=1 in the environment prints the GUI thread's stacks during its
# longest stalls to standard error.
source "$(dirname "$0")/lib.bash"
set -euo pipefail
build=${1:?build folder}
bench="$build/bin/thumbs_bench"
[ -x "$bench" ] || { echo "thumbs: $bench is not built"; exit 1; }
count=2000
runs=3
work=$(mktemp -d /tmp/marovel-bench-thumbs.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"

echo "thumbs: icon grid over $count mixed files, scrolled top to end"
bench_load
video=
if bench_require ffmpeg ffmpegthumbnailer; then
  video="$work/clip.mp4"
  ffmpeg -loglevel error -f lavfi -i testsrc=duration=2:size=640x360:rate=15 -pix_fmt yuv420p "$video"
fi
"$bench" make "$work/media" "$count" $video

colds=() warms=()
for ((run = 0; run < runs; run++)); do
  rm -rf "$XDG_CACHE_HOME/thumbnails"
  colds+=("$("$bench" scroll "$work/media")")
  warms+=("$("$bench" scroll "$work/media")")
done
field() { awk -v f="$1" '{ print $f }'; }
median_of() { local n=$1; shift; printf '%s\n' "$@" | field "$n" | bench_median; }
longest_of() { local n=$1; shift; printf '%s\n' "$@" | field "$n" | sort -g | tail -1; }

cold_wall=$(median_of 1 "${colds[@]}") warm_wall=$(median_of 1 "${warms[@]}")
cold_cpu=$(median_of 2 "${colds[@]}") warm_cpu=$(median_of 2 "${warms[@]}")
cold_child=$(median_of 3 "${colds[@]}") warm_child=$(median_of 3 "${warms[@]}")
cold_stall=$(longest_of 4 "${colds[@]}") warm_stall=$(longest_of 4 "${warms[@]}")
cold_gap=$(longest_of 6 "${colds[@]}") warm_gap=$(longest_of 6 "${warms[@]}")
pages=$(printf '%s\n' "${colds[0]}" | field 5)
echo "  pages scrolled: $pages; medians of $runs runs"
echo "  cold (empty shared cache): wall ${cold_wall} ms, CPU ${cold_cpu} ms + thumbnailers ${cold_child} ms; longest GUI stall ${cold_stall} ms (${cold_gap} ms counting waits for a processor)"
echo "  warm (shared cache):       wall ${warm_wall} ms, CPU ${warm_cpu} ms + thumbnailers ${warm_child} ms; longest GUI stall ${warm_stall} ms (${warm_gap} ms counting waits for a processor)"
bench_goal "warm visit / cold visit (wall)" "$(bench_ratio "$warm_wall" "$cold_wall")" 0.2
# A stall is a time, not a ratio: checked against 16 ms directly.
for visit in cold warm; do
  stall=${visit}_stall
  if awk -v s="${!stall}" 'BEGIN { exit !(s ~ /^[0-9.]+$/ && s <= 16) }'; then verdict=met; else
    verdict=missed; BENCH_FAILURES=$((BENCH_FAILURES + 1)); fi
  printf '  %-44s %8s ms   goal <= 16 ms     %s\n' "longest GUI stall, $visit visit" "${!stall}" "$verdict"
done
bench_finish
