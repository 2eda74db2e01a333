#!/usr/bin/env bash
# Reading a 50-megapixel photo of a printed page (8660 x 5773 pixels, past the 33 at which
# Qt refuses to decode a whole image): the image reader and recognizer as a cold process,
# interleaved with the tesseract command line on the same picture already reduced to the
# 16 megapixels recognition reads (its own load included, one thread). Goals: at most 5 s
# of wall time (median of 5) and at most 500 MiB of peak resident memory; the ratio to
# tesseract, which neither decodes nor reduces, is printed beside them.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.bash"
build=${1:?build folder}
bench="$build/bin/extract_bench"
echo "photo: a 50-megapixel photo read and recognised, cold process"
[ -x "$bench" ] || { bench_fail "$bench is not built"; bench_finish; exit; }
bench_require tesseract || { bench_finish; exit; }
bench_load
folder=$(mktemp -d /tmp/marovel-bench-photo.XXXXXX)
trap 'rm -rf "$folder"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$folder/home" MAROVEL_HOME="$folder/marovel" MAROVEL_TELEMETRY_URL=
"$bench" photo-make "$folder/photo.jpg" "$folder/reduced.png" 2>/dev/null \
  || { bench_fail "cannot draw the photo"; bench_finish; exit; }
if ! "$bench" photo-read "$folder/photo.jpg" >/dev/null 2>"$folder/peak"; then
  bench_fail "the photo was not read: $(tail -1 "$folder/peak")"
  bench_finish
  exit
fi
peak=$(awk '/peak resident/ { print $3 }' "$folder/peak")
if bench_interleaved 5 "$folder/ours" "$folder/theirs" \
    -- "$bench" photo-read "$folder/photo.jpg" \
    -- env OMP_THREAD_LIMIT=1 tesseract "$folder/reduced.png" - -l eng+chi_sim; then
  wall=$(bench_median <"$folder/ours")
  printf '  Marovel %.0f ms (CPU %.0f ms), tesseract on the reduced picture %.0f ms (CPU %.0f ms) (medians of 5); ratio %.2f\n' \
    "$wall" "$(bench_median <"$folder/ours.cpu")" \
    "$(bench_median <"$folder/theirs")" "$(bench_median <"$folder/theirs.cpu")" \
    "$(bench_round_ratio "$folder/ours" "$folder/theirs")"
  verdict=met
  awk -v w="$wall" 'BEGIN { exit !(w <= 5000) }' || { verdict=missed; BENCH_FAILURES=$((BENCH_FAILURES + 1)); }
  printf '  %-44s %6.0f ms  goal <= 5000 ms   %s\n' "wall time of the read" "$wall" "$verdict"
else
  bench_fail "recognition failed"
fi
verdict=met
[ -n "$peak" ] && [ "$peak" -le 500 ] || { verdict=missed; BENCH_FAILURES=$((BENCH_FAILURES + 1)); }
printf '  %-44s %6s MiB goal <= 500 MiB    %s\n' "peak resident memory of the read" "${peak:-?}" "$verdict"
bench_finish
