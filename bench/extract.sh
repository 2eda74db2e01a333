#!/usr/bin/env bash
# Content extraction, whole process against whole process, interleaved, with wall and CPU
# time (user + system of the process).
#   PDF text  the index reader against pdftotext on documents of 10 and 50 A4 pages, the
#             four runs of a round one after the other. The cost of a page is, per round,
#             the difference between the two sizes over 40 pages (the start of either
#             process drops out); the figure is the median of those per-round costs. The
#             whole-process times at 10 and 50 pages are printed beside it. Goals: at most
#             1.2x pdftotext per page, in wall time and in CPU time.
#   OCR       one A4 page, Chinese and English: the recognizer as a cold process against the
#             tesseract command line (chi_sim+eng, one thread), each loading its models.
#             Goal: at most 1.1x, wall time.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.bash"
build=${1:?build folder}
bench="$build/bin/extract_bench"
echo "extract: PDF text layer, whole process against pdftotext"
[ -x "$bench" ] || { bench_fail "$bench is not built"; bench_finish; exit; }
bench_require pdftotext || { bench_finish; exit; }
bench_load
folder=$(mktemp -d /tmp/marovel-bench-extract.XXXXXX)
trap 'rm -rf "$folder"' EXIT
rounds=21
for pages in 10 50; do
  "$bench" make-pdf "$folder/text-$pages.pdf" "$pages" || { bench_fail "cannot write $pages pages"; bench_finish; exit; }
done
ours=("$bench" pdf-text) theirs=(pdftotext -enc UTF-8)
# One warm-up of each, then rounds of the four runs.
for pages in 10 50; do
  "${ours[@]}" "$folder/text-$pages.pdf" >/dev/null 2>&1 && pdftotext -enc UTF-8 "$folder/text-$pages.pdf" - >/dev/null 2>&1 \
    || { bench_fail "reading $pages pages failed"; bench_finish; exit; }
done
for _ in $(seq $rounds); do
  for pages in 10 50; do
    for side in ours theirs; do
      if [ $side = ours ]; then
        m=$(bench_measure "${ours[@]}" "$folder/text-$pages.pdf")
      else
        m=$(bench_measure "${theirs[@]}" "$folder/text-$pages.pdf" -)
      fi
      [ -n "$m" ] || { bench_fail "reading $pages pages failed"; bench_finish; exit; }
      read -r wall cpu <<<"$m"
      echo "$wall" >>"$folder/$side-$pages"
      echo "$cpu" >>"$folder/$side-$pages.cpu"
    done
  done
done
for pages in 10 50; do
  printf '  %2d pages: Marovel %7.1f ms (CPU %7.1f ms), pdftotext %7.1f ms (CPU %7.1f ms); ratio %.2f (medians of %d)\n' \
    "$pages" "$(bench_median <"$folder/ours-$pages")" "$(bench_median <"$folder/ours-$pages.cpu")" \
    "$(bench_median <"$folder/theirs-$pages")" "$(bench_median <"$folder/theirs-$pages.cpu")" \
    "$(bench_round_ratio "$folder/ours-$pages" "$folder/theirs-$pages")" "$rounds"
done
# The per-round cost of a page: (50 pages - 10 pages) / 40.
per_page() { paste -d' ' "$1" "$2" | awk '{ printf "%.4f\n", ($2 - $1) / 40 }' | bench_median; }
ours_page=$(per_page "$folder/ours-10" "$folder/ours-50")
theirs_page=$(per_page "$folder/theirs-10" "$folder/theirs-50")
ours_page_cpu=$(per_page "$folder/ours-10.cpu" "$folder/ours-50.cpu")
theirs_page_cpu=$(per_page "$folder/theirs-10.cpu" "$folder/theirs-50.cpu")
printf '  per page (50 - 10 pages, median of per-round costs): Marovel %.3f ms (CPU %.3f ms), pdftotext %.3f ms (CPU %.3f ms)\n' \
  "$ours_page" "$ours_page_cpu" "$theirs_page" "$theirs_page_cpu"
bench_goal "PDF text per page against pdftotext" "$(bench_ratio "$ours_page" "$theirs_page")" 1.2
bench_goal "PDF text per page, CPU time" "$(bench_ratio "$ours_page_cpu" "$theirs_page_cpu")" 1.2

echo "extract: optical character recognition of one A4 page, cold process against cold process"
if ! command -v tesseract >/dev/null 2>&1; then
  bench_fail "reference tool missing: tesseract"
elif ! "$bench" ocr-page "$folder/page.png"; then
  bench_fail "cannot draw the page"
elif bench_interleaved 5 "$folder/ocr-ours" "$folder/ocr-theirs" \
    -- "$bench" ocr-read "$folder/page.png" \
    -- env OMP_THREAD_LIMIT=1 tesseract "$folder/page.png" - -l chi_sim+eng; then
  printf '  Marovel %.0f ms (CPU %.0f ms), tesseract %.0f ms (CPU %.0f ms) (medians of 5)\n' \
    "$(bench_median <"$folder/ocr-ours")" "$(bench_median <"$folder/ocr-ours.cpu")" \
    "$(bench_median <"$folder/ocr-theirs")" "$(bench_median <"$folder/ocr-theirs.cpu")"
  bench_goal "OCR of one page, cold against cold" \
    "$(bench_round_ratio "$folder/ocr-ours" "$folder/ocr-theirs")" 1.1
else
  bench_fail "recognition failed"
fi
bench_finish
