#!/usr/bin/env bash
# Measures qelt play of videos, side by side with FFmpeg's own decode and scale, and prints a
# Markdown report:
# - a 30-fps clip through the virtual controller at the bus's pace (one report a millisecond):
#   the rate reached and the frames dropped;
# - a 1080p H.264 clip decoded, scaled to the display and dithered, every frame, on one core:
#   qelt play with nothing to wait for, beside `ffmpeg -threads 1 -i clip -vf scale=128:64 -f null -`
#   in the same hyperfine run, and the time a frame takes against the clip's frame time;
# - the peak memory (maximum resident set) of the play of a 4K clip.
# QELT_PLAY_BUILD names the build folder (default build-ci); QELT_BENCH_RUNS the hyperfine runs (5).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QELT_PLAY_BUILD:-$root/build-ci}"
runs="${QELT_BENCH_RUNS:-5}"
say() { echo "play.sh: $*" >&2; }

. "$root/scripts/packages.sh"
# shellcheck disable=SC2086 # the list is words
qelt_install_missing $qelt_bench_packages || say "could not install every benchmark package"
[ -x /usr/bin/time ] || { say "GNU time (/usr/bin/time) is needed: apt-get install time"; exit 1; }
cmake --build "$build" -j 6 --target qelt qelt_video_program >/dev/null || { say "the build in $build failed"; exit 1; }
qelt="$build/cli/qelt"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make() { ffmpeg -loglevel error -y -f lavfi -i "$1" -c:v libx264 -preset medium -pix_fmt yuv420p "$work/$2"; }
make testsrc2=size=320x240:rate=30:duration=10 clip30.mp4
make testsrc2=size=1920x1080:rate=30:duration=10 clip1080.mp4
make testsrc2=size=3840x2160:rate=30:duration=3 clip4k.mp4

virtual=(env QELT_HID=virtual)
echo "## qelt play of videos ($(date -u +%Y-%m-%d), load $(cut -d' ' -f1-3 /proc/loadavg))"
echo
echo "### A 30-fps clip (10 s, 300 frames) at the bus's pace"
echo
for dither in bayer floyd-steinberg; do
    line=$(QELT_VIRTUAL_TIMING=bus "${virtual[@]}" "$qelt" play "$work/clip30.mp4" --dither "$dither" | tail -1)
    echo "- \`--dither $dither\`: $line"
done
echo
echo "### A 1080p H.264 clip (10 s, 300 frames): decode, scale, dither on one core"
echo
# --fps far above the clip's keeps the player from waiting: every frame is decoded, scaled and
# prepared, and the sends of the virtual controller cost microseconds.
hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/times.json" \
    -n "qelt play --dither floyd-steinberg" "${virtual[*]} $qelt play $work/clip1080.mp4 --fps 10000 --dither floyd-steinberg" \
    -n "qelt play --dither bayer" "${virtual[*]} $qelt play $work/clip1080.mp4 --fps 10000 --dither bayer" \
    -n "ffmpeg -threads 1 -vf scale=128:64 -f null" "ffmpeg -loglevel error -threads 1 -i $work/clip1080.mp4 -vf scale=128:64 -f null -" \
    >/dev/null
python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
floor = results[-1]["median"]
print("| command | median | per frame | share of the 33.3 ms frame time | against ffmpeg |")
print("|---|---:|---:|---:|---:|")
for r in results:
    per = r["median"] / 300 * 1000
    print(f"| `{r['command']}` | {r['median']:.2f} s | {per:.2f} ms | {per / (1000 / 30):.1%} | {r['median'] / floor:.2f} x |")
PY
echo
echo "### Memory for a 4K clip (3 s, 90 frames)"
echo
/usr/bin/time -f "%M" -o "$work/rss" "${virtual[@]}" "$qelt" play "$work/clip4k.mp4" --fps 10000 --dither bayer >/dev/null
echo "- qelt play: $(( $(cat "$work/rss") / 1024 )) MB at most"
/usr/bin/time -f "%M" -o "$work/rss" ffmpeg -loglevel error -threads 1 -i "$work/clip4k.mp4" -vf scale=128:64 -f null -
echo "- ffmpeg -threads 1 -vf scale=128:64 -f null: $(( $(cat "$work/rss") / 1024 )) MB at most"
