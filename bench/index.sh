#!/usr/bin/env bash
# The content index against Recoll on two generated corpora, in the same run: "text"
# (bench/index/corpus.py: 10,000 text files, half Chinese, half English) and "mixed"
# (8,000 such text files and 2,000 PDF documents of one to three pages, half Chinese,
# half English: 20 % PDFs, as users' folders hold them):
#   build    a full scan into an empty database (whole process, startIfNeeded() until
#            isIndexing is false) against recollindex into an empty index; files/s,
#            medians of interleaved runs whose order alternates (Marovel first in odd
#            rounds, Recoll first in even ones); wall and CPU time (user + system).
#            Goal: at least 10 times Recoll's rate on each corpus.
#   size     the database with its -wal/-shm files against Recoll's Xapian folder, over
#            the corpus bytes. Goal: at most 2.
#   queries  ContentIndex::search (call to result on the GUI thread) against Recoll's own
#            query API (python3-recoll, database opened once, 100 results), both in
#            process, 10 interleaved rounds; p50/p99 per group. Goal: p50 at most 2 ms and
#            no slower than Recoll. For information: recollq -n 100 against the driver's
#            "once" mode, whole process each.
#   check    every hit holds its query; fewer than 100 holders are all found; the word
#            queries come back in exactly FTS5's `ORDER BY rank` order, with its snippets,
#            both the first 100 and every match.
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
driver="$build/bin/marovel_index_bench"
[ -x "$driver" ] || { echo "index: $driver is not built"; exit 1; }
bash "$here/../scripts/install-bench-deps"
command -v recollindex >/dev/null || { echo "index: recollindex is missing"; exit 1; }
py=/usr/bin/python3 # Debian's, which has the recoll module
source "$here/lib.bash"
extract="$build/bin/extract_bench"
[ -x "$extract" ] || { echo "index: $extract is not built"; exit 1; }
echo "index: content index against Recoll"
bench_load

work=$(mktemp -d /tmp/marovel-bench-index.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME"
"$py" "$here/index/corpus.py" "$work"
corpus="$work/corpus"
queries="$work/queries.json"
files=$(find "$corpus" -type f | wc -l)
corpus_bytes=$(find "$corpus" -type f -printf '%s\n' | awk '{s += $1} END {print s}')


status=0
verdict() { if awk "BEGIN {exit !($1)}"; then echo met; else echo missed; status=1; fi; }

# The mixed corpus: text files and PDFs side by side.
"$py" "$here/index/corpus.py" "$work/mixed" 8000
"$extract" make-pdfs "$work/mixed/corpus/pdf" 2000

# build_rounds NAME CORPUS: interleaved builds of both tools; the last databases stay.
build_rounds() {
  local name=$1 root=$2 run first
  : > "$work/$name-ours"; : > "$work/$name-theirs"
  for run in 1 2 3; do
    rm -rf "$work/db-$name" "$work/config" "$work/recoll-$name"
    mkdir -p "$work/recoll-$name"
    printf 'topdirs = %s\nnoaspell = 1\n' "$root" > "$work/recoll-$name/recoll.conf"
    for first in ours theirs; do
      # Odd rounds start with Marovel, even ones with Recoll.
      if { [ $first = ours ] && [ $((run % 2)) = 1 ]; } || { [ $first = theirs ] && [ $((run % 2)) = 0 ]; }; then
        bench_measure "$driver" build "$root" "$work/db-$name/content-index.sqlite" >> "$work/$name-ours" \
          || { echo "index: building $name failed"; exit 1; }
      else
        bench_measure recollindex -c "$work/recoll-$name" >> "$work/$name-theirs"
      fi
    done
  done
  local n our_ms their_ms our_cpu their_cpu
  n=$(find "$root" -type f | wc -l)
  our_ms=$(cut -d' ' -f1 "$work/$name-ours" | bench_median)
  their_ms=$(cut -d' ' -f1 "$work/$name-theirs" | bench_median)
  our_cpu=$(cut -d' ' -f2 "$work/$name-ours" | bench_median)
  their_cpu=$(cut -d' ' -f2 "$work/$name-theirs" | bench_median)
  awk -v c="$name" -v n="$n" -v a="$our_ms" -v b="$their_ms" -v ca="$our_cpu" -v cb="$their_cpu" 'BEGIN {
    printf "index build, %s corpus: %d files: Marovel %.0f files/s (median %d ms, CPU %d ms), Recoll %.0f files/s (median %d ms, CPU %d ms); ratio %.1f, CPU ratio %.1f",
      c, n, n * 1000 / a, a, ca, n * 1000 / b, b, cb, b / a, cb / ca }'
  echo "; goal >= 10: $(verdict "$their_ms / $our_ms >= 10")"
}
build_rounds text "$corpus"
build_rounds mixed "$work/mixed/corpus"
mkdir -p "$work/db" && cp "$work/db-text/"content-index.sqlite* "$work/db/"
rm -rf "$work/recoll" && cp -r "$work/recoll-text" "$work/recoll"

our_bytes=$(cat "$work/db"/content-index.sqlite* | wc -c)
their_bytes=$(du -sb "$work/recoll/xapiandb" | cut -f1)
awk -v c="$corpus_bytes" -v a="$our_bytes" -v b="$their_bytes" 'BEGIN {
  printf "index size over %d corpus bytes: Marovel %.2f (%d bytes), Recoll %.2f (%d bytes)", c, a / c, a, b / c, b }'
echo "; goal <= 2: $(verdict "$our_bytes / $corpus_bytes <= 2")"

rounds=10
: > "$work/ours.tsv"; : > "$work/theirs.tsv"
for round in $(seq $rounds); do
  "$driver" query "$work/db/content-index.sqlite" "$queries" >> "$work/ours.tsv"
  "$py" "$here/index/recoll_queries.py" "$work/recoll" "$queries" 2>/dev/null >> "$work/theirs.tsv"
done
: > "$work/ours-once.tsv"; : > "$work/theirs-once.tsv"
"$py" - "$queries" <<'PY' > "$work/list.tsv"
import json, sys
groups = json.load(open(sys.argv[1]))
for g in ("english", "chinese2", "chinese4", "rare"):
    for q in groups[g]:
        print("%s\t%s" % (g, q))
PY
while IFS=$'\t' read -r group q; do
  start=$(date +%s%N); "$driver" once "$work/db/content-index.sqlite" "$q" >/dev/null
  echo -e "$group\t$q\t$(( ($(date +%s%N) - start) / 1000 ))" >> "$work/ours-once.tsv"
  start=$(date +%s%N); recollq -c "$work/recoll" -n 100 -q "$q" >/dev/null 2>&1
  echo -e "$group\t$q\t$(( ($(date +%s%N) - start) / 1000 ))" >> "$work/theirs-once.tsv"
done < "$work/list.tsv"

"$py" - "$work" <<'PY' || status=1
import statistics, sys
work = sys.argv[1]
def load(name, scale=1.0):
    groups = {}
    for line in open("%s/%s" % (work, name)):
        parts = line.rstrip("\n").split("\t")
        if len(parts) >= 3:
            groups.setdefault(parts[0], []).append(float(parts[2]) * scale)
    return groups
def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1))))]
ours, theirs = load("ours.tsv"), load("theirs.tsv")
once_ours, once_theirs = load("ours-once.tsv", 0.001), load("theirs-once.tsv", 0.001)
missed = False
for g in ("english", "chinese2", "chinese4", "rare"):
    a, b = ours.get(g, [0]), theirs.get(g, [0])
    p50a, p50b = statistics.median(a), statistics.median(b)
    ok = p50a <= 2.0 and p50a <= p50b
    missed |= not ok
    print("index query %-8s: Marovel p50 %.2f ms p99 %.2f ms; Recoll in-process p50 %.2f ms p99 %.2f ms;"
          " ratio %.2f; goal p50 <= 2 ms and <= Recoll: %s; whole process: driver %.1f ms, recollq %.1f ms"
          % (g, p50a, pct(a, 99), p50b, pct(b, 99), p50a / p50b if p50b else 0, "met" if ok else "missed",
             statistics.median(once_ours.get(g, [0])), statistics.median(once_theirs.get(g, [0]))))
sys.exit(1 if missed else 0)
PY

if "$driver" check "$work/db/content-index.sqlite" "$queries" "$corpus" >/dev/null; then
  echo "index check: every hit holds its query; every holder found where fewer than 100: met"
else
  echo "index check: missed"; status=1
fi
exit $status
