#!/usr/bin/env bash
# Whole-process timings with hyperfine: `qelt convert` against ImageMagick doing the same job and
# against the floor program, on the benchmark pictures; the preparation options against the
# default conversion; the row-skipping JPEG decode beside them;
# then the window's start against a bare Qt window. Each comparison runs in several rounds, the
# commands of a round side by side, and every ratio is the median of the rounds' ratios, so that
# a machine that slows down half-way spoils no figure.
# QELT_BENCH_BUILD names the build folder (default build-bench), QELT_BENCH_ROUNDS the rounds
# (default 3), QELT_BENCH_RUNS the least runs of a command in a round (default 5).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QELT_BENCH_BUILD:-$root/build-bench}"
rounds="${QELT_BENCH_ROUNDS:-3}"
runs="${QELT_BENCH_RUNS:-5}"
magick=/usr/bin/convert  # the real ImageMagick; /usr/local/bin may hold a stand-in of the same name

. "$root/scripts/packages.sh"
qelt_install_missing hyperfine imagemagick time xvfb libjpeg-dev
if ! "$magick" -version 2>/dev/null | grep -q ImageMagick; then
    echo "compare.sh: $magick is not ImageMagick; install the imagemagick package" >&2
    exit 1
fi

# The bench preset's Release build (configured again, so that libjpeg is found once installed).
(cd "$root" && cmake --preset bench -B "$build" >/dev/null)
cmake --build "$build" --target qelt qelt_bench_pictures qelt_floor_convert qelt_floor_window qelt_window_start \
    qelt_exact_rows >/dev/null
qelt="$build/cli/qelt"
bench="$build/bench"

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"  # the window reads and writes its settings file here
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work"
"$bench/qelt_bench_pictures" "$work/pictures" >"$work/pictures.txt"

# measure GROUP NAME COMMAND [NAME COMMAND ...]: the rounds of one comparison, a CSV file each.
measure() {
    local group="$1"
    shift
    local args=()
    while [ $# -gt 0 ]; do
        args+=(-n "$1" "$2")
        shift 2
    done
    local round
    for round in $(seq "$rounds"); do
        # Its warnings about outliers go to a log: the medians are what the tables use.
        hyperfine -N --style none --warmup 2 --min-runs "$runs" --export-csv "$work/$group-$round.csv" "${args[@]}" \
            >/dev/null 2>>"$work/hyperfine.log"
    done
}
# per_round GROUP NAME: the command's median seconds in each round, one a line.
per_round() {
    local round
    for round in $(seq "$rounds"); do
        awk -F, -v name="$2" 'NR > 1 && $1 == name { print $4 }' "$work/$1-$round.csv"
    done
}
middle() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds() { per_round "$1" "$2" | middle; }
# ratio_of GROUP A B: the median over the rounds of A's median over B's.
ratio_of() { paste <(per_round "$1" "$2") <(per_round "$1" "$3") | awk '{ print $1 / $2 }' | middle | awk '{ printf "%.2f", $1 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }
megabytes() { awk -v k="$1" 'BEGIN { printf "%.0f MB", k / 1024 }'; }
verdict() { awk -v r="$1" -v goal="$2" 'BEGIN { printf "%s", (r <= goal) ? "yes" : "NO" }'; }
peak_kilobytes() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

# dots_differ HEX HEX: how many of the 8192 dots two hex views disagree on.
dots_differ() {
    awk -v a="$1" -v b="$2" 'BEGIN {
        digits = "0123456789ABCDEF"; n = 0
        for (i = 1; i <= length(a); i++) {
            x = index(digits, substr(a, i, 1)) - 1; y = index(digits, substr(b, i, 1)) - 1
            for (bit = 0; bit < 4; bit++) { if (int(x / 2 ^ bit) % 2 != int(y / 2 ^ bit) % 2) n++ }
        }
        print n
    }'
}

echo "qelt convert against ImageMagick ($magick) and the floor program;" \
     "medians of $rounds rounds of at least $runs runs"
echo
echo "| picture | qelt convert | ImageMagick | floor | qelt / ImageMagick (goal <= 0.5) | qelt / floor (goal <= 1.25) | qelt peak memory | floor dots unlike qelt's |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
version_row=""
while read -r name file; do
    commands=(qelt "$qelt convert $file"
              magick "$magick $file -filter point -resize 128x64! -threshold 50% mono:-"
              floor "$bench/qelt_floor_convert $file")
    [ "$name" = bmp-128x64 ] && commands+=(version "$qelt --version")
    measure "$name" "${commands[@]}"
    qm="$(ratio_of "$name" qelt magick)"
    qf="$(ratio_of "$name" qelt floor)"
    differ="$(dots_differ "$("$qelt" convert "$file")" "$("$bench/qelt_floor_convert" "$file")")"
    echo "| $name | $(ms "$(seconds "$name" qelt)") | $(ms "$(seconds "$name" magick)") |" \
         "$(ms "$(seconds "$name" floor)") | $qm $(verdict "$qm" 0.5) | $qf $(verdict "$qf" 1.25) |" \
         "$(megabytes "$(peak_kilobytes "$qelt" convert "$file")") | $differ |"
    if [ "$name" = bmp-128x64 ]; then
        qv="$(ratio_of "$name" qelt version)"
        version_row="| qelt convert bmp-128x64 against qelt --version | $(ms "$(seconds "$name" qelt)") |"
        version_row+=" $(ms "$(seconds "$name" version)") | $qv $(verdict "$qv" 1.5) (goal <= 1.5) |"
    fi
done <"$work/pictures.txt"

# The preparation options against the default conversion of the same file, side by side.
echo
echo "qelt convert with preparation options against the default conversion of the same picture"
echo
echo "| picture | options | default | with the options | ratio |"
echo "|---|---|---:|---:|---:|"
while read -r name file; do
    case "$name" in jpeg-8000x6000 | png-1920x1080) ;; *) continue ;; esac
    for options in "--dither floyd-steinberg" "--threshold auto --fit contain --rotate 90"; do
        group="$name-prepare-${options// /}"
        measure "$group" default "$qelt convert $file" prepared "$qelt convert $file $options"
        pr="$(ratio_of "$group" prepared default)"
        goal=""
        [ "$name" = jpeg-8000x6000 ] && [ "$options" = "--dither floyd-steinberg" ] && goal=" $(verdict "$pr" 1.25) (goal <= 1.25)"
        echo "| $name | \`$options\` | $(ms "$(seconds "$group" default)") | $(ms "$(seconds "$group" prepared)") | $pr$goal |"
    done
done <"$work/pictures.txt"

# What a decoder that skips the rows the preview never reads would give: the dots of a full decode,
# exactly; its last column counts the dots where the tool's scaled decode differs from it.
echo
echo "The plain JPEGs decoded with libjpeg keeping only the rows the preview reads (qelt_exact_rows)"
echo
echo "| picture | exact rows | qelt convert | exact rows / qelt | exact rows / ImageMagick (goal <= 0.5) | peak memory | dots unlike qelt's |"
echo "|---|---:|---:|---:|---:|---:|---:|"
while read -r name file; do
    case "$name" in jpeg-*-portrait | bmp-* | png-*) continue ;; esac
    measure "$name-rows" rows "$bench/qelt_exact_rows $file" qelt "$qelt convert $file"
    rm_="$(ratio "$(seconds "$name-rows" rows)" "$(seconds "$name" magick)")"
    differ="$(dots_differ "$("$qelt" convert "$file")" "$("$bench/qelt_exact_rows" "$file")")"
    echo "| $name | $(ms "$(seconds "$name-rows" rows)") | $(ms "$(seconds "$name-rows" qelt)") |" \
         "$(ratio_of "$name-rows" rows qelt) | $rm_ $(verdict "$rm_" 0.5) |" \
         "$(megabytes "$(peak_kilobytes "$bench/qelt_exact_rows" "$file")") | $differ |"
done <"$work/pictures.txt"

echo
echo "| start-up | time | floor | ratio |"
echo "|---|---:|---:|---:|"
echo "$version_row"

# The window's start, on an X server when one can be had, else on Qt's offscreen platform.
if command -v Xvfb >/dev/null; then
    display=99
    while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
    export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
fi
measure window window "$bench/qelt_window_start" floor "$bench/qelt_floor_window" \
    caption "$bench/qelt_floor_window --caption"
wf="$(ratio_of window window floor)"
echo "| window start to shown ($QT_QPA_PLATFORM) against a bare Qt Widgets window |" \
     "$(ms "$(seconds window window)") | $(ms "$(seconds window floor)") | $wf $(verdict "$wf" 1.3) (goal <= 1.3) |"
echo "| the same against a bare window with one captioned button |" \
     "$(ms "$(seconds window window)") | $(ms "$(seconds window caption)") | $(ratio_of window window caption) |"
