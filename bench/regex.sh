#!/usr/bin/env bash
# The slowest content-reader pattern over 200,000 characters of hostile text. Goal: at
# most 100 ms of CPU time per pattern on its worst text (wall time printed beside it);
# exits non-zero on a miss.
set -euo pipefail
build=${1:?build folder}
read -r load _ </proc/loadavg
echo "regex: load at start: $load on $(nproc) cores"
"$build/bin/marovel_bench_regex"
