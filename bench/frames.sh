#!/usr/bin/env bash
# Every frame of an animation into one output against its frames converted one by one: `qelt
# convert ANIM.gif --all-frames --format c` beside `qelt convert FRAME0.gif ... FRAME59.gif --format
# c`, the same frames each in a file of its own, in one process. 60 frames of 1000 x 1000 pixels,
# each a scene of its own, so that every frame is decoded whole on both sides. With
# QELT_BENCH_BEFORE naming another qelt binary (an older build), the single-picture outputs are
# timed side by side with it too. Then the wait before `qelt play` of a 500-frame animation (WebP
# and GIF, the frames first prepared) and its --all-frames convert, beside the QELT_BENCH_BEFORE
# build when one is named. Prints Markdown on stdout.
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
for tool in hyperfine pamtogif img2webp python3 "$magick"; do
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

say "making 500 frames of 320 x 240 in which a bar and a disc move"
python3 - <<'PY'
for k in range(500):
    w, h = 320, 240
    px = bytearray(b"\xff" * (w * h * 3))
    x0 = (k * 7) % 300
    for y in range(40, 200):
        px[(y * w + x0) * 3:(y * w + x0 + 20) * 3] = b"\0" * 60
    cx = 140 + k % 50
    for y in range(60, 140):
        for x in range(cx - 40, cx + 40):
            if (x - cx) ** 2 + (y - 100) ** 2 < 1600:
                px[(y * w + x) * 3:(y * w + x) * 3 + 3] = bytes([k % 256, 128, 255 - k % 256])
    open("moving%03d.ppm" % k, "wb").write(b"P6\n%d %d\n255\n" % (w, h) + px)
PY
img2webp -lossless -d 40 moving*.ppm -o moving.webp >/dev/null 2>&1
"$magick" -delay 4 moving*.ppm moving.gif
rm -f moving*.ppm
# The virtual controller takes the frames at once; --fps far above the file's keeps the play from
# waiting, so the time is the frames' preparation and 500 sends of microseconds.
commands=()
for anim in moving.webp moving.gif; do
    commands+=(-n "play $anim" "env QELT_HID=virtual $qelt play $anim --fps 10000")
    commands+=(-n "convert $anim" "$qelt convert $anim --all-frames --format bin -o out.bin")
    if [ -n "$before" ]; then
        commands+=(-n "before: play $anim" "env QELT_HID=virtual $before play $anim --fps 10000")
        commands+=(-n "before: convert $anim" "$before convert $anim --all-frames --format bin -o out.bin")
    fi
done
hyperfine --style none --runs "$runs" --export-json play.json "${commands[@]}" >&2
echo
echo "| 500 frames of 320 x 240 | this build (ms) | before (ms) | before / this build |"
echo "|---|---|---|---|"
for anim in moving.webp moving.gif; do
    for what in play convert; do
        if [ -n "$before" ]; then
            echo "| $what $anim | $(mean "$what $anim" play.json) | $(mean "before: $what $anim" play.json) |" \
                "$(ratio "before: $what $anim" "$what $anim" play.json) |"
        else
            echo "| $what $anim | $(mean "$what $anim" play.json) | | |"
        fi
    done
done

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
