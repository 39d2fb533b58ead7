#!/usr/bin/env bash
# Measures qelt play of videos, side by side with FFmpeg's own decode and scale and with the
# libraries' bare decode loop (qelt_floor_video), and prints a Markdown report:
# - a 30-fps clip through the virtual controller at the bus's pace (one report a millisecond),
#   several runs with each dither: the rate reached and the frames dropped in each;
# - two 1080p H.264 clips, testsrc2 and flat black shapes moving on white (what a "Bad Apple"
#   play is like), decoded, scaled to the display and dithered, every frame, on one core:
#   qelt play with nothing to wait for, beside `ffmpeg -threads 1 -i clip -vf scale=128:64 -f null -`
#   and the bare decode loop in the same hyperfine run, and the time a frame takes against the
#   clip's frame time;
# - the peak memory (maximum resident set) of the play of a 4K clip and of a small one, beside
#   the bare decode loop and ffmpeg.
# QELT_PLAY_BUILD names the build folder (default build-ci); QELT_BENCH_RUNS the hyperfine runs (5);
# QELT_PLAY_RUNS the plays at the bus's pace with each dither (5).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QELT_PLAY_BUILD:-$root/build-ci}"
runs="${QELT_BENCH_RUNS:-5}"
plays="${QELT_PLAY_RUNS:-5}"
say() { echo "play.sh: $*" >&2; }

. "$root/scripts/packages.sh"
# shellcheck disable=SC2086 # the list is words
qelt_install_missing $qelt_bench_packages || say "could not install every benchmark package"
[ -x /usr/bin/time ] || { say "GNU time (/usr/bin/time) is needed: apt-get install time"; exit 1; }
cmake --build "$build" -j 6 --target qelt qelt_video_program qelt_floor_video >/dev/null ||
    { say "the build in $build failed"; exit 1; }
qelt="$build/cli/qelt"
floor="$build/bench/qelt_floor_video"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make() { ffmpeg -loglevel error -y -f lavfi -i "$1" -t "$2" -c:v libx264 -preset medium -pix_fmt yuv420p "$work/$3"; }
# Black boxes of several sizes crossing a white ground, the whole turning a little: flat areas,
# sharp edges and motion, as in the black-and-white animations people play on these displays.
shapes="color=c=white:size=1920x1080:rate=30"
shapes+=",drawbox=x='760+600*sin(t)':y='340+300*cos(1.3*t)':w=400:h=400:color=black:t=fill"
shapes+=",drawbox=x='mod(400*t\,2400)-400':y=700:w=500:h=250:color=black:t=fill"
shapes+=",drawbox=x=200:y='mod(300*t\,1400)-300':w=150:h=300:color=black:t=fill"
shapes+=",rotate=a='0.3*sin(t)':fillcolor=white"
make testsrc2=size=320x240:rate=30 10 clip30.mp4
make testsrc2=size=1920x1080:rate=30 10 clip1080.mp4
make "$shapes" 10 shapes1080.mp4
make testsrc2=size=3840x2160:rate=30 3 clip4k.mp4

virtual=(env QELT_HID=virtual)
load() { cut -d' ' -f1 /proc/loadavg; }
echo "## qelt play of videos ($(date -u +%Y-%m-%d), load $(cut -d' ' -f1-3 /proc/loadavg))"
echo
echo "### A 30-fps clip (10 s, 300 frames) at the bus's pace, $plays runs a dither"
echo
for dither in bayer floyd-steinberg; do
    for run in $(seq "$plays"); do
        line=$(QELT_VIRTUAL_TIMING=bus "${virtual[@]}" "$qelt" play "$work/clip30.mp4" --dither "$dither" | tail -1)
        echo "- \`--dither $dither\`, run $run (load $(load)): $line"
    done
done

# --fps far above the clip's keeps the player from waiting: every frame is decoded, scaled and
# prepared, and the sends of the virtual controller cost microseconds.
prepared() {
    local clip="$work/$1"
    hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/times.json" \
        -n "qelt play --dither floyd-steinberg" "${virtual[*]} $qelt play $clip --fps 10000 --dither floyd-steinberg" \
        -n "qelt play --dither bayer" "${virtual[*]} $qelt play $clip --fps 10000 --dither bayer" \
        -n "qelt_floor_video (decode alone)" "$floor $clip" \
        -n "qelt_floor_video luma (decode, scale the luma)" "$floor $clip luma" \
        -n "ffmpeg -threads 1 -vf scale=128:64 -f null" "ffmpeg -loglevel error -threads 1 -i $clip -vf scale=128:64 -f null -" \
        >/dev/null
    python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ffmpeg = results[-1]["median"]
decode = results[2]["median"]
print("| command | median | per frame | share of the 33.3 ms frame time | against ffmpeg | against the decode alone |")
print("|---|---:|---:|---:|---:|---:|")
for r in results:
    per = r["median"] / 300 * 1000
    print(f"| `{r['command']}` | {r['median']:.2f} s | {per:.2f} ms | {per / (1000 / 30):.1%} "
          f"| {r['median'] / ffmpeg:.2f} x | {r['median'] / decode:.2f} x |")
PY
}
echo
echo "### A 1080p H.264 clip of testsrc2 (10 s, 300 frames): decode, scale, dither on one core"
echo
prepared clip1080.mp4
echo
echo "### A 1080p H.264 clip of flat shapes moving (10 s, 300 frames)"
echo
prepared shapes1080.mp4
echo
echo "### Memory: peak resident set"
echo
peak() {
    /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null
    echo "$(($(cat "$work/rss") / 1024)) MB"
}
echo "| what | 4K clip (3 s, 90 frames) | 320 x 240 clip |"
echo "|---|---:|---:|"
echo "| qelt play --dither bayer | $(peak "${virtual[@]}" "$qelt" play "$work/clip4k.mp4" --fps 10000 --dither bayer) | $(peak "${virtual[@]}" "$qelt" play "$work/clip30.mp4" --fps 10000 --dither bayer) |"
echo "| qelt_floor_video (decode alone, one thread) | $(peak "$floor" "$work/clip4k.mp4") | $(peak "$floor" "$work/clip30.mp4") |"
echo "| ffmpeg -threads 1 -vf scale=128:64 -f null | $(peak ffmpeg -loglevel error -threads 1 -i "$work/clip4k.mp4" -vf scale=128:64 -f null -) | $(peak ffmpeg -loglevel error -threads 1 -i "$work/clip30.mp4" -vf scale=128:64 -f null -) |"
