#!/usr/bin/env bash
# What reading the text of a picture decodes, whatever the file's size: each decoder's worst
# case within its budget (crafted files of a few megabytes or less declaring what the budget
# allows), files past the budget, and a phone's 48-megapixel photos, each read as recognition
# reads it in a cold process (median of 3). Reported: CPU time of all the process's threads,
# wall time, the rise of peak resident memory during the read, each CPU and memory also as a
# ratio to the reference read in the same run: a 16-megapixel JPEG photo, as large as
# recognition reads, decoded whole.
# Goals: a crafted or padded file is read or refused within 2 s of CPU and 150 MB; a HEIF
# grid, decoded a tile at a time and stopped between tiles at the reading's limit, within
# 150 MB and the reading's 10 s of CPU; the 48-megapixel photos are read, within 150 MB.
#
# Measured on the same files before the budget, in one run with the figures after it (CPU ms
# and peak MB, median of 3, a busy machine): the HEIF grid of 116 megapixels in 300 KB 6294
# and 390 (now 2715 and 80); a 48-megapixel HEIF photo of 192 tiles 6679 and 328 (3771, 77);
# a 48-megapixel JPEG 798 and 134 (266, 47: read at 12 megapixels instead of 16); a JPEG of
# 31992 x 31992 pixels 1964 and 307 (632, 62); a grey PNG of 64 megapixels 2655 and 368
# (1345, 124); a progressive JPEG of 16 megapixels 992 and 127 (421, 99). Past the budget,
# refused now in under 10 ms: a grey PNG of 134 megapixels 5078 and 769, an interlaced one
# 3918 and 575, a progressive JPEG of 256 megapixels 2340 and 505, a WebP of 100 megapixels
# 1964 and 444, a JPEG of 32008 x 32008 pixels 1120 and 124.
source "$(dirname "$0")/lib.bash"
set -uo pipefail
build=${1:?build folder}
bench="$build/bin/decode_bench"
echo "decode: each decoder's worst picture within the budget, read as recognition reads it"
[ -x "$bench" ] || { bench_fail "$bench is not built"; bench_finish; exit; }
bench_load
work=$(mktemp -d /tmp/marovel-bench-decode.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" MAROVEL_HOME="$work/marovel" MAROVEL_TELEMETRY_URL=
"$bench" make "$work" 2>/dev/null || { bench_fail "cannot write the pictures"; bench_finish; exit; }

# "CPU_MS WALL_MS PEAK_MB SIZE", the median of each figure over 3 cold reads.
measure() {
  local runs=() i
  for ((i = 0; i < 3; i++)); do runs+=("$("$bench" read "$1" 2>/dev/null)"); done
  local cpu wall peak
  cpu=$(printf '%s\n' "${runs[@]}" | awk '{ print $1 }' | bench_median)
  wall=$(printf '%s\n' "${runs[@]}" | awk '{ print $2 }' | bench_median)
  peak=$(printf '%s\n' "${runs[@]}" | awk '{ print $3 }' | bench_median)
  echo "$cpu $wall $peak $(printf '%s\n' "${runs[0]}" | awk '{ print $4 }')"
}

read -r ref_cpu ref_wall ref_peak ref_size < <(measure "$work/reference.jpg")
printf '  %-24s %7.0f ms CPU %7.0f ms wall %5.0f MB  read %s\n' "reference (16 MP JPEG)" \
  "$ref_cpu" "$ref_wall" "$ref_peak" "$ref_size"

# check FILE WHAT CPU_GOAL_MS MB_GOAL EXPECT (read or refused)
check() {
  local file=$1 what=$2 cpu_goal=$3 mb_goal=$4 expect=$5
  [ -f "$work/$file" ] || { bench_fail "$what: not written (no HEVC encoder?)"; return; }
  local cpu wall peak size verdict=met
  read -r cpu wall peak size < <(measure "$work/$file")
  local got=read
  [ "$size" = "0x0" ] && got=refused
  awk -v c="$cpu" -v g="$cpu_goal" -v p="$peak" -v m="$mb_goal" 'BEGIN { exit !(c <= g && p <= m) }' \
    && [ "$got" = "$expect" ] || { verdict=missed; BENCH_FAILURES=$((BENCH_FAILURES + 1)); }
  printf '  %-24s %7.0f ms CPU %7.0f ms wall %5.0f MB  %-7s %-9s  x%.1f CPU x%.1f MB of the reference  %s\n' \
    "$what" "$cpu" "$wall" "$peak" "$got" "$size" \
    "$(awk -v a="$cpu" -v b="$ref_cpu" 'BEGIN { print (b > 0 ? a / b : 0) }')" \
    "$(awk -v a="$peak" -v b="$ref_peak" 'BEGIN { print (b > 0 ? a / b : 0) }')" "$verdict"
}

echo "  within the budget (goal: read within 2000 ms CPU and 150 MB)"
check jpeg-eighth.jpg "JPEG 32000x32000" 2000 150 read
check jpeg-quarter.jpg "JPEG 31992x31992" 2000 150 read
check jpeg-progressive.jpg "progressive JPEG 4096^2" 2000 150 read
check png-rows.png "PNG 8000x8000 RGB" 2000 150 read
check png-grey.png "PNG 8000x8000 grey" 2000 150 read
check png-interlaced.png "interlaced PNG 4000^2" 2000 150 read
check webp.webp "WebP 4000x4000" 2000 150 read
check tiff.tiff "TIFF 4000x4000" 2000 150 read
check heif-single.heic "HEIF image 4096x3072" 2000 150 read
echo "  a HEIF grid, decoded a tile at a time (goal: 10000 ms CPU, the reading's limit, and 150 MB)"
check heif-grid.heic "HEIF grid 116 MP, 300 KB" 10000 150 read
echo "  past the budget (goal: refused within 2000 ms CPU and 150 MB)"
check past-jpeg.jpg "JPEG 32008x32008" 2000 150 refused
check past-progressive.jpg "progressive JPEG 16000^2" 2000 150 refused
check past-png-interlaced.png "interlaced PNG 11585^2" 2000 150 refused
check past-png-grey.png "PNG 11585^2 grey" 2000 150 refused
check past-webp.webp "WebP 10000x10000" 2000 150 refused
check past-heif-grid.heic "HEIF grid 8192^2, 424 KB" 2000 150 refused
echo "  a phone's 48-megapixel photos (goal: read within 150 MB; CPU within the reading's limit)"
check photo-48mp.jpg "JPEG 8000x6000" 10000 150 read
check photo-48mp.heic "HEIF 8064x6048, 192 tiles" 10000 150 read
bench_finish
