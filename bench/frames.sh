#!/usr/bin/env bash
# Every frame of an animation into one output against its frames converted one by one: `qelt
# convert ANIM.gif --all-frames --format c` beside `qelt convert FRAME0.gif ... FRAME59.gif --format
# c`, the same frames each in a file of its own, in one process. 60 frames of 1000 x 1000 pixels,
# each a scene of its own, so that every frame is decoded whole on both sides. With
# QELT_BENCH_BEFORE naming another qelt binary (an older build), the single-picture outputs are
# timed side by side with it too. Prints Markdown on stdout.
# QELT_BENCH_BUILD names the build folder (default build-bench), QELT_BENCH_RUNS the least runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QELT_BENCH_BUILD:-$root/build-bench}"
runs="${QELT_BENCH_RUNS:-5}"
before="${QELT_BENCH_BEFORE:-}"
magick=/usr/bin/convert  # the real ImageMagick, which joins the frames

say() { echo "frames.sh: $*" >&2; }

. "$root/scripts/packages.sh"
# shellcheck disable=SC2086 # the list is words
qelt_install_missing $qelt_bench_packages || say "could not install every benchmark package"
for tool in hyperfine pamtogif "$magick"; do
    command -v "$tool" >/dev/null || { say "$tool is needed; install: $qelt_bench_packages"; exit 1; }
done
if ! (cd "$root" && cmake --preset bench -B "$build" >/dev/null) ||
   ! cmake --build "$build" -j 6 --target qelt qelt_bench_scene >/dev/null; then
    say "the bench build failed in $build: run cmake --build $build to see why"
    exit 1
fi
qelt="$build/cli/qelt"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

say "making 60 frames of 1000 x 1000"
frames=()
for k in $(seq -w 0 59); do
    "$build/bench/qelt_bench_scene" 1000 1000 "$((1000 + 10#$k))" 6 6 | pamtogif >"frame$k.gif" 2>/dev/null
    frames+=("frame$k.gif")
done
"$magick" "${frames[@]}" anim.gif
# Both sides must give the same bytes, or the race means nothing.
"$qelt" convert anim.gif --all-frames --format bin -o all.bin
"$qelt" convert "${frames[@]}" --format bin -o each.bin
cmp -s all.bin each.bin || { say "the animation's frames differ from the frames' own files"; exit 1; }

hyperfine --style none --min-runs "$runs" --export-json frames.json \
    -n "all frames" "$qelt convert anim.gif --all-frames --format c -o out-all.h" \
    -n "one by one" "$qelt convert ${frames[*]} --format c -o out-each.h" >&2
ratio() { jq -r --arg a "$1" --arg b "$2" \
    '([.results[] | select(.command == $a)][0].mean) / ([.results[] | select(.command == $b)][0].mean) | . * 100 | round / 100' "$3"; }
mean() { jq -r --arg a "$1" '[.results[] | select(.command == $a)][0].mean * 1000 | round' "$2"; }
# User and system time together: on a busy machine the clock also counts the waits for a core.
cpu() { jq -r --arg a "$1" '[.results[] | select(.command == $a)][0] | (.user + .system) * 1000 | round' "$2"; }
cpu_ratio() { jq -r --arg a "$1" --arg b "$2" \
    '([.results[] | select(.command == $a)][0] | .user + .system) / ([.results[] | select(.command == $b)][0] | .user + .system) | . * 100 | round / 100' "$3"; }
echo "| 60 frames of 1000 x 1000, --format c | mean (ms) | user + system (ms) |"
echo "|---|---|---|"
echo "| anim.gif --all-frames | $(mean "all frames" frames.json) | $(cpu "all frames" frames.json) |"
echo "| the 60 frames' own files, one process | $(mean "one by one" frames.json) | $(cpu "one by one" frames.json) |"
echo
echo "Ratio, all frames to one by one: $(ratio "all frames" "one by one" frames.json) by the clock," \
    "$(cpu_ratio "all frames" "one by one" frames.json) by CPU time (goal: at most 1.5)"

[ -n "$before" ] || exit 0
echo
echo "| one picture (frame00.gif, 1000 x 1000), --format | this build (ms) | before (ms) | ratio | CPU ratio |"
echo "|---|---|---|---|---|"
for format in hex bin asm c pbm xbm png; do
    hyperfine --style none --min-runs "$runs" --export-json "$format.json" \
        -n now "$qelt convert frame00.gif --format $format -o out.$format" \
        -n before "$before convert frame00.gif --format $format -o out.$format" >&2
    echo "| $format | $(mean now "$format.json") | $(mean before "$format.json") | $(ratio now before "$format.json") |" \
        "$(cpu_ratio now before "$format.json") |"
done
