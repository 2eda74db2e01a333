#!/usr/bin/env bash
# Start-up to the first drawn frame of the first window, on a folder of 1,000 files, and
# resident memory 3 s later: PCManFM-Qt (the reference) and Marovel, interleaved in one
# run, 1 warm-up and 10 rounds each. Ratios are medians of the per-round ratios, which a
# busy machine moves far less than a ratio of medians. Goals: start and memory at most
# 1.0x PCManFM-Qt.
#
# Entering a folder of 100,000 files: `marovel <folder>` and `pcmanfm-qt <folder>` until
# the first frame that shows rows (the list area no longer of one colour, the same pixel
# test for both), with `find <folder> -maxdepth 1 -printf` in the same rounds. Goals: at
# most 0.8x PCManFM-Qt and 1.2x find.
#
# CPU time (user + system) is printed beside every wall time, and the load at start. The
# script exits non-zero when a goal is missed.
#
# Each start runs under a private Xvfb and a private D-Bus session, with its own temporary
# HOME and XDG folders and the Adwaita icon theme; the timer (bench/startup/first_frame.cpp)
# starts the program, stops at the first XDamage notification of its first mapped
# top-level window, reads its VmRSS 3 s later and stops it by its process id.
#
# Marovel is the application itself, `marovel <folder>`: the single instance, the crash
# marker, the window with its menus and the first listing of the folder. Its warm-up start
# tries the one automatic model download, as a user's first start does; the measured
# rounds start as every later start does.
set -euo pipefail
build=${1:?build folder}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
rounds=10
count=1000

# What the benchmark needs beyond the build: installed when missing.
missing=()
command -v Xvfb >/dev/null 2>&1 || missing+=(xvfb)
command -v pcmanfm-qt >/dev/null 2>&1 || missing+=(pcmanfm-qt)
command -v dbus-daemon >/dev/null 2>&1 || missing+=(dbus-daemon)
for p in libx11-dev libxdamage-dev adwaita-icon-theme; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)" = installed ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "startup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq >/dev/null
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

read -r load _ </proc/loadavg
echo "startup: load at start: $load on $(nproc) cores"
timer="$build/bench/marovel-first-frame"
mkdir -p "$build/bench"
if [ ! -x "$timer" ] || [ "$here/startup/first_frame.cpp" -nt "$timer" ]; then
  g++ -std=c++20 -O2 -Wall -o "$timer" "$here/startup/first_frame.cpp" -lXdamage -lX11
fi

marovel=("$build/bin/marovel")
marovel_name="marovel"
[ -x "${marovel[0]}" ] || { echo "startup: ${marovel[0]} is not built"; exit 1; }

work=$(mktemp -d /tmp/marovel-bench-startup.XXXXXX)
xvfb_pid=""
dbus_pid=""
cleanup() {
  [ -n "$dbus_pid" ] && kill "$dbus_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

folder="$work/files"
mkdir -p "$folder"
for i in $(seq -w 1 $count); do
  case $((10#$i % 4)) in
    0) printf 'note %s\n' "$i" > "$folder/note-$i.txt" ;;
    1) printf '%%PDF-1.4\n%% %s\n' "$i" > "$folder/scan-$i.pdf" ;;
    2) printf 'x' > "$folder/photo-$i.jpg" ;;
    3) printf 'a,b\n' > "$folder/table-$i.csv" ;;
  esac
done

# A private X server (it picks a free display number) and session bus.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp +extension DAMAGE >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "startup: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
read -r bus dbus_pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -sd' ')
export DBUS_SESSION_BUS_ADDRESS="$bus"

# One temporary home per program, kept across its rounds: the warm-up fills its caches
# as a user's earlier sessions would.
home_of() {
  local home="$work/home-$1"
  [ -d "$home" ] && { echo "$home"; return; }
  mkdir -p "$home/.config/pcmanfm-qt/default" "$home/.local/share" "$home/.cache" "$home/runtime"
  chmod 700 "$home/runtime"
  printf '[System]\nIconThemeName=Adwaita\nFallbackIconThemeName=Adwaita\n' \
    > "$home/.config/pcmanfm-qt/default/settings.conf"
  echo "$home"
}

run() { # name, timer options..., --, command...
  local name=$1; shift
  local home
  home=$(home_of "$name")
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" MAROVEL_TELEMETRY_URL= \
    QT_QPA_PLATFORM=xcb "$timer" "$@"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The median of the per-round ratios of column $3 of files $1 (ours) and $2 (theirs).
round_ratio() { paste -d' ' <(cut -d' ' -f"$3" "$1") <(cut -d' ' -f"$3" "$2") | awk '$2 > 0 { print $1 / $2 }' | median; }
status=0
goal() { # label ratio goal
  local verdict=met
  awk -v r="$2" -v g="$3" 'BEGIN { exit !(r > 0 && r <= g) }' || { verdict=missed; status=1; }
  printf 'startup: %s: ratio %.2f, goal <= %.2f: %s\n' "$1" "$2" "$3" "$verdict"
}

run pcmanfm -- pcmanfm-qt "$folder" >/dev/null
run marovel -- "${marovel[@]}" "$folder" >/dev/null
: > "$work/pcmanfm"
: > "$work/marovel"
for _ in $(seq $rounds); do
  run pcmanfm -- pcmanfm-qt "$folder" >> "$work/pcmanfm"
  run marovel -- "${marovel[@]}" "$folder" >> "$work/marovel"
done

# Columns: 1 first-frame ms, 2 resident KiB, 3 CPU ms to the frame, 4 CPU ms in all.
col() { cut -d' ' -f"$2" "$work/$1" | median; }
awk -v om="$(col marovel 1)" -v oc="$(col marovel 3)" -v rm="$(col pcmanfm 1)" -v rc="$(col pcmanfm 3)" \
    -v ok="$(col marovel 2)" -v rk="$(col pcmanfm 2)" -v name="$marovel_name" -v n="$rounds" -v c="$count" 'BEGIN {
  printf "startup: first frame, %d files, median of %d: %s %.0f ms (CPU %.0f ms), pcmanfm-qt %.0f ms (CPU %.0f ms)\n", c, n, name, om, oc, rm, rc
  printf "startup: resident 3 s later: %s %.1f MiB, pcmanfm-qt %.1f MiB\n", name, ok / 1024, rk / 1024
}'
goal "start against pcmanfm-qt (median of per-round ratios)" "$(round_ratio "$work/marovel" "$work/pcmanfm" 1)" 1.0
goal "start, CPU time against pcmanfm-qt's" "$(round_ratio "$work/marovel" "$work/pcmanfm" 3)" 1.0
goal "memory against pcmanfm-qt (median of per-round ratios)" "$(round_ratio "$work/marovel" "$work/pcmanfm" 2)" 1.0

# A folder of 100,000 files, to the first frame showing rows.
big="$work/big"
"$build/bin/files_bench" make "$big" 100000 || { echo "startup: cannot make $big"; exit 1; }
source "$here/lib.bash"
measure() { # prints "wall 0 cpu" of a whole process, in the columns of the timer's lines
  local wall cpu
  read -r wall cpu < <(bench_measure "$@") && echo "$wall 0 $cpu"
}
big_rounds=5
# Where each program's list draws the start of its rows (percent of its window): the icon
# view of PCManFM-Qt's 640x480 window right of its side pane, and the start of the name
# column of Marovel's list, left of what an empty folder shows.
pcmanfm_rows=(--rows --area 25,22,60,87 --settle 200)
marovel_rows=(--rows --area 17,26,22,96 --settle 200)
run pcmanfm "${pcmanfm_rows[@]}" -- pcmanfm-qt "$big" >/dev/null
run marovel "${marovel_rows[@]}" -- "${marovel[@]}" "$big" >/dev/null
: > "$work/big-pcmanfm"; : > "$work/big-marovel"; : > "$work/big-find"
for _ in $(seq $big_rounds); do
  run pcmanfm "${pcmanfm_rows[@]}" -- pcmanfm-qt "$big" >> "$work/big-pcmanfm" || echo "-1 0 -1 -1" >> "$work/big-pcmanfm"
  run marovel "${marovel_rows[@]}" -- "${marovel[@]}" "$big" >> "$work/big-marovel" || echo "-1 0 -1 -1" >> "$work/big-marovel"
  measure find "$big" -maxdepth 1 -printf '%s %T@ %y\n' >> "$work/big-find"
done
awk -v om="$(col big-marovel 1)" -v oc="$(col big-marovel 3)" -v rm="$(col big-pcmanfm 1)" -v rc="$(col big-pcmanfm 3)" \
    -v fm="$(col big-find 1)" -v fc="$(col big-find 3)" -v name="$marovel_name" -v n="$big_rounds" 'BEGIN {
  printf "startup: entering 100,000 files, first frame with rows, median of %d: %s %.0f ms (CPU %.0f ms), pcmanfm-qt %.0f ms (CPU %.0f ms), find %.0f ms (CPU %.0f ms)\n", n, name, om, oc, rm, rc, fm, fc
}'
goal "100,000 files against pcmanfm-qt" "$(round_ratio "$work/big-marovel" "$work/big-pcmanfm" 1)" 0.8
goal "100,000 files against find" "$(round_ratio "$work/big-marovel" "$work/big-find" 1)" 1.2
printf 'startup: 100,000 files, CPU time (median of per-round ratios): %.2f of pcmanfm-qt'"'"'s, %.2f of find'"'"'s\n' \
  "$(round_ratio "$work/big-marovel" "$work/big-pcmanfm" 3)" "$(round_ratio "$work/big-marovel" "$work/big-find" 3)"
exit $status
