#!/usr/bin/env bash
# Rules-only naming over a corpus of documents as they arrive in a Downloads folder (copies
# with older modification times, dates in names, screenshots of four systems, papers,
# encrypted PDFs): the share of right kinds, dates and names, the proposals that lose
# something the old name said (a date, an identifier, an app, its words for a generic
# base; goal 0) and the median and maximum time per file (read, detect, propose).
# Then real scanned and photographed shop receipts (../shared/realdocs/receipts beside the
# project, or $MAROVEL_REAL_RECEIPTS), named in both interface languages: every receipt
# read, no wrong amount, currency sign or date in a name (a date is wrong when it is neither
# the printed one nor the file's own, which a name carries when the page shows none), the
# printed date in >= 75 % of the names and the amount paid in >= 55 %. Last the same
# receipts turned a quarter turn, as photographed lying on a table, reported.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.bash"
build=${1:?build folder}
bench="$build/bin/naming_bench"
echo "naming: rules-only proposals against the names they replace"
[ -x "$bench" ] || { bench_fail "$bench is not built"; bench_finish; exit; }
work=$(mktemp -d /tmp/marovel-bench-naming.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache" MAROVEL_HOME="$work/marovel" MAROVEL_TELEMETRY_URL=
export QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
if ! "$bench" "$work/files" >"$work/out" 2>"$work/err"; then
  bench_fail "the benchmark failed: $(tail -3 "$work/err")"
  bench_finish
  exit
fi
[ -s "$work/out" ] || { bench_fail "no documents were named"; bench_finish; exit; }
awk -F'\t' '$4 > 0 { printf "  worse: %s (%s)\n", $7, $6 } $8 > 0 { printf "  wrong date: %s (%s)\n", $7, $6 } $1 + $2 + $3 < 3 && $4 == 0 {
  printf "  miss:  %s (%s; kind %s, date %s, name %s)\n", $7, $6, $1 ? "ok" : "wrong",
    $2 ? "ok" : "wrong", $3 ? "ok" : "wrong" }' "$work/out"
awk -F'\t' '{ n++; k += $1; d += $2; m += $3; w += ($4 > 0); x += $8 } END {
  printf "  %d documents: kind %d/%d (%.0f %%), date %d/%d (%.0f %%), name %d/%d (%.0f %%)\n",
    n, k, n, 100 * k / n, d, n, 100 * d / n, m, n, 100 * m / n
  printf "  worse than the old name: %d (goal 0), wrong date: %d (goal 0)\n", w, x }' "$work/out"
median=$(cut -f5 "$work/out" | bench_median)
max=$(cut -f5 "$work/out" | sort -g | tail -1)
printf '  time per file: median %.1f ms, maximum %.1f ms\n' "$median" "$max"
worse=$(awk -F'\t' '$4 > 0' "$work/out" | wc -l)
[ "$worse" -eq 0 ] || bench_fail "$worse proposals are worse than the names they replace"
wrongDates=$(awk -F'\t' '$8 > 0' "$work/out" | wc -l)
[ "$wrongDates" -eq 0 ] || bench_fail "$wrongDates names state another date than the document's"

receipts=${MAROVEL_REAL_RECEIPTS:-$here/../../shared/realdocs/receipts}
if [ ! -d "$receipts" ]; then
  bench_fail "no real receipts at $receipts"
  bench_finish
  exit
fi
for language in zh-Hans en; do
  echo "receipts ($language): rules-only names of real scans and photos"
  if ! "$bench" --receipts "$receipts" "$work/receipts" "$language" >"$work/receipts-$language" 2>"$work/err"; then
    bench_fail "the receipts benchmark failed: $(tail -3 "$work/err")"
    continue
  fi
  awk -F'\t' '{ printf "  %s %s%s%s%s%s %6d ms  %s\n", $6, $1 ? "" : "unread ", $2 ? "date " : "",
    $3 ? "paid " : "", $4 ? "WRONG-FIGURE " : "", $8 ? "WRONG-DATE " : "", $5, $7 }' "$work/receipts-$language"
  summary=$(awk -F'\t' '{ n++; r += $1; d += $2; p += $3; w += $4; x += $8 } END {
    printf "%d %d %d %d %d %d", n, r, d, p, w, x }' "$work/receipts-$language")
  read -r n r d p w x <<<"$summary"
  median=$(cut -f5 "$work/receipts-$language" | bench_median)
  printf '  %d receipts: read %d, date %d (%.0f %%, goal 75 %%), amount paid %d (%.0f %%, goal 55 %%), wrong amount or sign %d, wrong date %d (goal 0); median %.0f ms\n' \
    "$n" "$r" "$d" "$((100 * d / n))" "$p" "$((100 * p / n))" "$w" "$x" "$median"
  [ "$r" -eq "$n" ] || bench_fail "$((n - r)) receipts were not read"
  [ "$w" -eq 0 ] || bench_fail "$w names carry a wrong amount or currency sign"
  [ "$x" -eq 0 ] || bench_fail "$x names carry another date than the printed one"
  [ $((100 * d)) -ge $((75 * n)) ] || bench_fail "the date is right on $d of $n receipts (goal 75 %)"
  [ $((100 * p)) -ge $((55 * n)) ] || bench_fail "the amount paid is in $p of $n names (goal 55 %)"
done
echo "receipts (en), turned a quarter turn: rules-only names of the same receipts lying on their side"
if "$bench" --receipts "$receipts" "$work/turned" en --turned >"$work/receipts-turned" 2>"$work/err"; then
  awk -F'\t' '$4 || $8 { printf "  %s %s%s %s\n", $6, $4 ? "WRONG-FIGURE " : "", $8 ? "WRONG-DATE" : "", $7 }' "$work/receipts-turned"
  summary=$(awk -F'\t' '{ n++; r += $1; d += $2; p += $3; w += $4; x += $8 } END {
    printf "%d %d %d %d %d %d", n, r, d, p, w, x }' "$work/receipts-turned")
  read -r n r d p w x <<<"$summary"
  printf '  %d receipts: read %d, date %d (%.0f %%), amount paid %d (%.0f %%), wrong amount or sign %d, wrong date %d (goal 0)\n' \
    "$n" "$r" "$d" "$((100 * d / n))" "$p" "$((100 * p / n))" "$w" "$x"
  # Reported, not failed: where the time limit stops the second readings before a figure's
  # line, whether its misread is caught depends on the machine's load.
else
  bench_fail "the turned receipts benchmark failed: $(tail -3 "$work/err")"
fi
bench_finish
