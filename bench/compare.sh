#!/usr/bin/env bash
# Whole-process timings with hyperfine: `qelt convert` side by side with the floor of each format
# (its library doing the least any decoder of the file must do) and with the fastest peers
# (vipsthumbnail, GraphicsMagick, Pillow, netpbm, ImageMagick) reducing the same file to 128 x 64,
# on generated pictures from 128 x 64 to 100 megapixels; the peak memory of each; the preparation
# options against the default conversion; the start of a process against a static hello world; the
# window's start against a bare Qt window; a choice in the window's preview menu on a 24-megapixel
# JPEG against qelt convert with the same option.
# Prints Markdown on stdout (progress and hyperfine's warnings go to stderr).
# QELT_BENCH_BUILD names the build folder (default build-bench), QELT_BENCH_RUNS the least runs of
# a command (default 5; hyperfine also runs each for at least 3 s), QELT_BENCH_ROUNDS how many
# times each picture's side-by-side run is made (default 1; each command's figure is then the median
# of its rounds' means, which a machine that slows down for a while spoils less), QELT_BENCH_PICTURES
# an extended regular expression that picks pictures by name (default all), QELT_BENCH_MAX_RUNS the
# most runs of a command in one round (default none: hyperfine's 3 s decide).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QELT_BENCH_BUILD:-$root/build-bench}"
runs="${QELT_BENCH_RUNS:-5}"
rounds="${QELT_BENCH_ROUNDS:-1}"
only="${QELT_BENCH_PICTURES:-.}"
most=()
if [ -n "${QELT_BENCH_MAX_RUNS:-}" ]; then
    most=(--max-runs "$QELT_BENCH_MAX_RUNS")
    [ "$runs" -le "$QELT_BENCH_MAX_RUNS" ] || runs="$QELT_BENCH_MAX_RUNS"
fi
magick=/usr/bin/convert     # the real ImageMagick; /usr/local/bin may hold a stand-in of the same name
python=/usr/bin/python3     # Debian's, which has python3-pil; another python3 may come first on PATH

say() { echo "compare.sh: $*" >&2; }

. "$root/scripts/packages.sh"
# shellcheck disable=SC2086 # the list is words
if ! qelt_install_missing $qelt_bench_packages; then
    say "could not install every benchmark package; what is missing is reported as missing"
fi
for tool in hyperfine /usr/bin/time; do
    command -v "$tool" >/dev/null || { say "$tool is needed; install: $qelt_bench_packages"; exit 1; }
done

# The bench preset's Release build (configured again, so that libraries installed since are found).
if ! (cd "$root" && cmake --preset bench -B "$build" >/dev/null) ||
   ! cmake --build "$build" -j 6 --target qelt qelt_bench_scene qelt_floor_read qelt_floor_hello >/dev/null; then
    say "the bench build failed in $build: run cmake --build $build to see why"
    exit 1
fi
qelt="$build/cli/qelt"
bench="$build/bench"
# Built only where the library's headers are: without them the floor is reported as missing.
for floor in qelt_floor_png qelt_floor_gif qelt_floor_tiff; do
    cmake --build "$build" -j 6 --target "$floor" >/dev/null 2>&1 || say "$floor not built (libpng, giflib or libtiff headers missing)"
done

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"  # the window reads and writes its settings file here
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work"

# ---- The pictures: the same bytes every run, from fixed seeds.
# Each line of pictures.txt: name, megapixels, format, file.
make_pictures() {
    local d="$work/pictures"
    mkdir -p "$d"
    # The seed follows from the size: the 4:4:4 and 4:2:0 JPEGs of a size hold the same scene.
    scene() { "$bench/qelt_bench_scene" "$1" "$2" "$(($1 * 7919 + $2))" "${@:3}"; }
    add() { echo "$1 $(awk -v w="$2" -v h="$3" 'BEGIN { printf "%.3g", w * h / 1e6 }') $4 $5" >>"$work/pictures.txt"; }
    local w h sampling
    scene 128 64 | ppmtobmp -bpp=24 >"$d/bmp-128x64.bmp" 2>/dev/null
    add bmp-128x64 128 64 bmp "$d/bmp-128x64.bmp"
    for size in 1920x1080 6000x4000; do
        w=${size%x*} h=${size#*x}
        scene "$w" "$h" | pnmtopng >"$d/png-$size.png" 2>/dev/null
        add "png-$size" "$w" "$h" png "$d/png-$size.png"
    done
    # RGBA at the 120-megapixel limit: the alpha the scene's grey.
    scene 10954 10954 >"$d/scene.ppm"
    ppmtopgm "$d/scene.ppm" >"$d/alpha.pgm"
    pnmtopng -alpha="$d/alpha.pgm" "$d/scene.ppm" >"$d/png-10954x10954-rgba.png" 2>/dev/null
    rm -f "$d/scene.ppm" "$d/alpha.pgm"
    add png-10954x10954-rgba 10954 10954 png "$d/png-10954x10954-rgba.png"
    # Six levels a channel, ordered-dithered: a GIF's 256 colours with the noise kept as dither.
    scene 4000 3000 6 6 | pamtogif >"$d/gif-4000x3000.gif" 2>/dev/null
    add gif-4000x3000 4000 3000 gif "$d/gif-4000x3000.gif"
    # Lossless WebP: libwebp holds the whole picture while it decodes, so it stops at 12 MP here.
    for size in 1920x1080 4000x3000; do
        w=${size%x*} h=${size#*x}
        scene "$w" "$h" >"$d/scene.ppm"
        cwebp -quiet -lossless -z 2 "$d/scene.ppm" -o "$d/webp-lossless-$size.webp"
        add "webp-lossless-$size" "$w" "$h" webp "$d/webp-lossless-$size.webp"
    done
    # TIFF in strips of about 8 KB (pnmtotiff's choice), LZW and deflate.
    for size in 6000x4000 8000x6000 12500x8000; do
        w=${size%x*} h=${size#*x}
        scene "$w" "$h" >"$d/scene.ppm"
        for compression in lzw deflate; do
            local flag=-lzw
            [ "$compression" = deflate ] && flag=-flate
            pnmtotiff "$flag" "$d/scene.ppm" >"$d/tiff-$size-$compression.tif" 2>/dev/null
            add "tiff-$size-$compression" "$w" "$h" tiff "$d/tiff-$size-$compression.tif"
        done
    done
    rm -f "$d/scene.ppm"
    # Progressive 4:4:4, whose coefficients are held whole until the last scan: 6 bytes a pixel.
    for size in 4000x3000 8000x6000 12500x8000; do
        w=${size%x*} h=${size#*x}
        scene "$w" "$h" | cjpeg -quality 90 -sample 1x1 -progressive >"$d/jpeg-$size-444-progressive.jpg"
        add "jpeg-$size-444-progressive" "$w" "$h" jpeg "$d/jpeg-$size-444-progressive.jpg"
    done
    for size in 1152x864 2304x1728 4000x3000 6000x4000 8000x6000 12500x8000; do
        w=${size%x*} h=${size#*x}
        for sampling in 444 420; do
            case "$size:$sampling" in 8000x6000:444 | 12500x8000:444) continue ;; esac
            local factors=1x1
            [ "$sampling" = 420 ] && factors=2x2
            scene "$w" "$h" | cjpeg -quality 90 -sample "$factors" >"$d/jpeg-$size-$sampling.jpg"
            add "jpeg-$size-$sampling" "$w" "$h" jpeg "$d/jpeg-$size-$sampling.jpg"
        done
    done
    # A phone's portrait shot: stored on its side, EXIF orientation 6 to turn it upright.
    scene 4032 3024 | cjpeg -quality 90 >"$d/plain.jpg"
    "$python" - "$d/plain.jpg" "$d/jpeg-4032x3024-portrait.jpg" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
# One IFD with one tag, Orientation (0x0112, SHORT) = 6, little-endian.
tiff = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", 1) + struct.pack("<HHIHH", 0x0112, 3, 1, 6, 0) + struct.pack("<I", 0)
payload = b"Exif\0\0" + tiff
segment = b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload
# After SOI and the JFIF segment, where cameras' readers look for it.
at = 2
if data[2:4] == b"\xff\xe0":
    at = 4 + struct.unpack(">H", data[4:6])[0]
open(sys.argv[2], "wb").write(data[:at] + segment + data[at:])
PY
    rm "$d/plain.jpg"
    add jpeg-4032x3024-portrait 4032 3024 jpeg "$d/jpeg-4032x3024-portrait.jpg"
}
for tool in ppmtobmp ppmtopgm pnmtopng pamtogif pnmtotiff cjpeg cwebp; do
    command -v "$tool" >/dev/null || { say "$tool is needed to make the pictures; install netpbm, libjpeg-turbo-progs and webp"; exit 1; }
done
say "making the pictures"
: >"$work/pictures.txt"
make_pictures
grep -E "^($only)" "$work/pictures.txt" >"$work/chosen.txt" || { say "no picture matches QELT_BENCH_PICTURES=$only"; exit 1; }

# Pillow the fastest way it has: draft lets the JPEG decoder reduce by up to 8 while decoding.
cat >"$work/pillow-reduce.py" <<'PY'
import sys
from PIL import Image, ImageOps
Image.MAX_IMAGE_PIXELS = None
picture = Image.open(sys.argv[1])
picture.draft("RGB", (128, 64))
picture = ImageOps.exif_transpose(picture)
picture.resize((128, 64), Image.NEAREST).convert("L").tobytes()
PY
pillow_ok=no
"$python" -c "import PIL" 2>/dev/null && pillow_ok=yes

# ---- The commands. command_for NAME FORMAT FILE prints the command line (hyperfine's words),
# or nothing when the tool is missing.
peers="vipsthumbnail gm Pillow netpbm ImageMagick"
command_for() {
    local name="$1" format="$2" file="$3"
    case "$name" in
    qelt) echo "$qelt convert $file --format bin" ;;
    dither) echo "$qelt convert $file --format bin --dither floyd-steinberg" ;;
    floor)
        case "$format" in
        jpeg)
            # djpeg at the scale qelt decodes the JPEG at: the largest of 1/8, 1/4, 1/2 that keeps
            # twice the preview's 337 x 167 pixels each way as shown (ReducedJpegDivisor in
            # image/decode/PictureLimits.h); libjpeg's other scales that keep them (3/8, 5/8 ...) are
            # no faster (docs/performance.md). The size comes from the picture's name.
            command -v djpeg >/dev/null || return 0
            local size="${name_of_picture#jpeg-}" w h d
            size="${size%%-*}" w="${size%x*}" h="${size#*x}"
            case "$name_of_picture" in *-portrait) read -r w h <<<"$h $w" ;; esac
            for d in 8 4 2 1; do [ $((w / d)) -ge 674 ] && [ $((h / d)) -ge 334 ] && break; done
            if [ "$d" = 1 ]; then echo "djpeg $file"; else echo "djpeg -scale 1/$d $file"; fi ;;
        png) [ -x "$bench/qelt_floor_png" ] && echo "$bench/qelt_floor_png $file" ;;
        gif) [ -x "$bench/qelt_floor_gif" ] && echo "$bench/qelt_floor_gif $file" ;;
        tiff) [ -x "$bench/qelt_floor_tiff" ] && echo "$bench/qelt_floor_tiff $file" ;;
        webp)
            # libwebp's decode with its scaling, to the size qelt decodes at (ReducedWebpSize in
            # image/decode/webp/WebpScale.h): the largest whole divisor keeping twice the preview.
            command -v dwebp >/dev/null || return 0
            local size="${name_of_picture##*-}" w h d
            w="${size%x*}" h="${size#*x}" d=$((w / 674 < h / 334 ? w / 674 : h / 334))
            [ "$d" -ge 1 ] || d=1
            echo "dwebp -quiet $file -scale $((w / d)) $((h / d)) -ppm -o /dev/null" ;;
        bmp) echo "$bench/qelt_floor_read $file" ;;
        esac ;;
    vipsthumbnail) command -v vipsthumbnail >/dev/null && echo "vipsthumbnail $file -s 128x64! -o $work/out/vips.v" ;;
    gm) command -v gm >/dev/null && echo "gm convert -size 128x64 $file -auto-orient -sample 128x64! ppm:-" ;;
    Pillow) [ "$pillow_ok" = yes ] && echo "$python $work/pillow-reduce.py $file" ;;
    netpbm)
        local reader=""
        case "$format" in jpeg) reader=jpegtopnm ;; png) reader=pngtopam ;; gif) reader=giftopnm ;; bmp) reader=bmptopnm ;; tiff) reader=tifftopnm ;; esac
        command -v "$reader" >/dev/null && command -v pamscale >/dev/null &&
            echo "sh -c \"$reader $file 2>/dev/null | pamscale -width 128 -height 64\"" ;;
    ImageMagick)
        "$magick" -version 2>/dev/null | grep -q ImageMagick &&
            echo "$magick -define jpeg:size=128x64 $file -auto-orient -sample 128x64! ppm:-" ;;
    esac
    return 0
}
mkdir -p "$work/out"

middle() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }
megabytes() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
cell() { echo "${1//|/\\|}"; }  # a text that may hold | made safe for a table cell

# One line per picture and command in results.txt: picture, command, state (ok, missing or
# failed), mean seconds, peak kilobytes, and for a failure its message.
: >"$work/results.txt"
columns="qelt dither floor $peers"
while read -r name megapixels format file; do
    say "measuring $name"
    name_of_picture="$name"
    args=()
    declare -A state=() peak=() why=()
    for c in $columns; do
        line="$(command_for "$c" "$format" "$file")"
        if [ -z "$line" ]; then
            state[$c]=missing
            continue
        fi
        # One run under GNU time: does it work, and its peak memory (maximum resident set).
        if eval "/usr/bin/time -f %M -o $work/peak $line" >/dev/null 2>"$work/err"; then
            state[$c]=ok
            peak[$c]="$(tail -n 1 "$work/peak")"
            args+=(-n "$c" "$line")
        else
            state[$c]=failed
            why[$c]="$(grep -v -e '^Command exited' -e '^Command terminated' "$work/err" | head -n 1 | cut -c 1-100)"
            [ -n "${why[$c]}" ] || why[$c]="$(head -n 1 "$work/peak")"
        fi
    done
    [ "$name" = bmp-128x64 ] && [ "${state[qelt]}" = ok ] && args+=(-n version "$qelt --version" -n hello "$bench/qelt_floor_hello")
    side_by_side() {
        [ ${#args[@]} -gt 0 ] || return 0
        local round
        for round in $(seq "$rounds"); do
            hyperfine -N --style none --warmup 1 --min-runs "$runs" "${most[@]}" --export-csv "$work/$name-$round.csv" "${args[@]}" \
                >/dev/null 2>>"$work/hyperfine.log" || return 1
        done
    }
    if ! side_by_side; then
        # hyperfine does not say whose run failed: each is tried alone, and the rest measured again.
        say "a command failed in a timed run on $name; trying each alone"
        kept=()
        for ((i = 0; i < ${#args[@]}; i += 3)); do
            c="${args[i + 1]}"
            if hyperfine -N --style none --runs 5 "${args[i + 2]}" >/dev/null 2>&1; then
                kept+=("${args[@]:i:3}")
            else
                state[$c]=failed why[$c]="failed in a timed run"
            fi
        done
        args=("${kept[@]}")
        if ! side_by_side; then
            for c in $columns; do [ "${state[$c]}" = ok ] && state[$c]=failed why[$c]="failed in a timed run"; done
        fi
    fi
    for c in $columns version hello; do
        case "$c" in version | hello) grep -q "^$c," "$work/$name-1.csv" 2>/dev/null || continue ;; esac
        s="${state[$c]:-ok}"
        mean=""
        [ "$s" = ok ] && mean="$(for round in $(seq "$rounds"); do
            awk -F, -v n="$c" '$1 == n { print $2 }' "$work/$name-$round.csv"
        done | middle)"
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$megapixels" "$c" "$s" "$mean" "${peak[$c]:-}" "${why[$c]:-}" >>"$work/results.txt"
    done
    unset state peak why
done <"$work/chosen.txt"

# field PICTURE COMMAND N: the Nth field of the command's line (4 state, 5 mean, 6 peak, 7 why).
field() { awk -F'\t' -v p="$1" -v c="$2" -v n="$3" '$1 == p && $3 == c { print $n }' "$work/results.txt"; }
shown() {  # the cell of a time or a peak: the figure, or why there is none
    local s
    s="$(field "$1" "$2" 4)"
    case "$s" in
    ok) if [ "$3" = time ]; then ms "$(field "$1" "$2" 5)"; else megabytes "$(field "$1" "$2" 6)"; fi ;;
    missing) echo "missing" ;;
    none) echo "" ;;
    *) echo "failed: $(cell "$(field "$1" "$2" 7)")" ;;
    esac
}

# mean_in PICTURE COMMAND ROUND: the command's mean in one round's run.
mean_in() { awk -F, -v n="$2" '$1 == n { print $2 }' "$work/$1-$3.csv" 2>/dev/null; }
# The fastest peer of one round, as "name mean".
best_peer_in() {
    local c m best="" bm=""
    for c in $peers; do
        [ "$(field "$1" "$c" 4)" = ok ] || continue
        m="$(mean_in "$1" "$c" "$2")"
        [ -n "$m" ] || continue
        if [ -z "$bm" ] || below "$m" "$bm"; then best="$c" bm="$m"; fi
    done
    [ -n "$best" ] && echo "$best $bm"
}
# spread PICTURE A B: A's mean over B's (B may be "peer", the fastest peer of each round) in each
# round; prints the median, then the lowest and highest ("-" when a round lacks one of them).
spread() {
    local round a b values=""
    for round in $(seq "$rounds"); do
        a="$(mean_in "$1" "$2" "$round")"
        if [ "$3" = peer ]; then b="$(best_peer_in "$1" "$round" | cut -d ' ' -f 2)"; else b="$(mean_in "$1" "$3" "$round")"; fi
        [ -n "$a" ] && [ -n "$b" ] || { echo "-"; return; }
        values+="$(ratio "$a" "$b")"$'\n'
    done
    local m lo hi
    m="$(printf '%s' "$values" | middle)"
    lo="$(printf '%s' "$values" | sort -g | head -n 1)" hi="$(printf '%s' "$values" | sort -g | tail -n 1)"
    if [ "$rounds" -gt 1 ]; then printf '%.2f (%s–%s)\n' "$m" "$lo" "$hi"; else printf '%.2f\n' "$m"; fi
}
median_of() { echo "$1" | cut -d ' ' -f 1; }
# Formats whose default path reads only the rows it samples, where the preparation, reading every
# row, is held to the peers instead of to the default path.
skips_rows() { case "$1" in bmp | tiff) return 0 ;; *) return 1 ;; esac; }

commit="$(git -C "$root" rev-parse --short HEAD)"
git -C "$root" diff --quiet HEAD 2>/dev/null || commit+=" with changes not committed"
echo "qelt $commit, $(nproc) cores ($(lscpu | sed -n 's/^Model name: *//p' | head -n 1)), load $(cut -d ' ' -f 1-3 /proc/loadavg);" \
     "means of one hyperfine run per picture, at least $runs runs$([ ${#most[@]} -gt 0 ] && echo " and at most ${most[1]}") and 3 s a command$([ "$rounds" -gt 1 ] && echo ", the median of $rounds such runs")"
echo
echo "| picture | MP | qelt convert | with --dither | floor | vipsthumbnail | gm | Pillow | netpbm | ImageMagick |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
while read -r name megapixels _ _; do
    row="| $name | $megapixels |"
    for c in $columns; do row+=" $(shown "$name" "$c" time) |"; done
    echo "$row"
done <"$work/chosen.txt"

# The goals, every ratio shown whether met or not, each with its spread over the rounds.
echo
echo "Each path's time over the floor's and over the fastest peer's, the median of the rounds' ratios with the lowest and" \
     "highest in brackets. Goals: the default path at most 1.10 x the floor from 12 MP up and 1.30 below (the 128 x 64" \
     "BMP at most 2 ms over reading its file); every path below every peer; --dither at most 1.25 x the default path" \
     "where the default reads every row, and at most 0.90 x the fastest peer where it does not (BMP, TIFF strips)."
echo
echo "| picture | qelt / floor | floor goal | / fastest peer | --dither / default | --dither / fastest peer | --dither goal | ahead of every peer, both paths |"
echo "|---|---:|---|---:|---:|---:|---|---|"
met_floor=0 missed_floor=0 met_peers=0 missed_peers=0 met_memory=0 missed_memory=0 met_dither=0 missed_dither=0
while read -r name megapixels format _; do
    if [ "$(field "$name" qelt 4)" != ok ]; then
        echo "| $name | qelt $(shown "$name" qelt time) | | | | | | |"
        missed_floor=$((missed_floor + 1)) missed_peers=$((missed_peers + 1)) missed_dither=$((missed_dither + 1))
        continue
    fi
    q="$(field "$name" qelt 5)"
    row="| $name |"
    if [ "$(field "$name" floor 4)" = ok ]; then
        f="$(field "$name" floor 5)"
        r="$(spread "$name" qelt floor)"
        if [ "$name" = bmp-128x64 ]; then
            over="$(awk -v q="$q" -v f="$f" 'BEGIN { printf "%.1f", (q - f) * 1000 }')"
            if at_most "$over" 2; then verdict="yes: $over ms over (<= 2 ms)"; else verdict="NO: $over ms over (<= 2 ms)"; fi
        else
            goal=1.30
            at_most 12 "$megapixels" && goal=1.10
            if at_most "$(median_of "$r")" "$goal"; then verdict="yes (<= $goal)"; else verdict="NO (<= $goal)"; fi
        fi
        case "$verdict" in yes*) met_floor=$((met_floor + 1)) ;; *) missed_floor=$((missed_floor + 1)) ;; esac
        row+=" $r | $verdict |"
    else
        row+=" floor $(field "$name" floor 4) | |"
    fi
    ahead=yes
    best="$(best_peer_in "$name" 1 | cut -d ' ' -f 1)"
    if [ -n "$best" ]; then
        r="$(spread "$name" qelt peer)"
        below "$(median_of "$r")" 1 || ahead=NO
        row+=" $r ($best) |"
    else
        row+=" no peer |"
    fi
    if [ "$(field "$name" dither 4)" = ok ]; then
        rd="$(spread "$name" dither qelt)"
        rp="-"
        if [ -n "$best" ]; then
            rp="$(spread "$name" dither peer)"
            below "$(median_of "$rp")" 1 || ahead=NO
        fi
        if skips_rows "$format"; then
            if [ "$rp" != - ] && at_most "$(median_of "$rp")" 0.90; then verdict="yes (/ peer <= 0.90)"; else verdict="NO (/ peer <= 0.90)"; fi
        elif at_most "$(median_of "$rd")" 1.25; then verdict="yes (/ default <= 1.25)"; else verdict="NO (/ default <= 1.25)"; fi
        case "$verdict" in yes*) met_dither=$((met_dither + 1)) ;; *) missed_dither=$((missed_dither + 1)) ;; esac
        row+=" $rd | $rp | $verdict |"
    else
        row+=" dither $(shown "$name" dither time) | | NO |"
        missed_dither=$((missed_dither + 1)) ahead=NO
    fi
    [ "$ahead" = yes ] && met_peers=$((met_peers + 1)) || missed_peers=$((missed_peers + 1))
    echo "$row $ahead |"
done <"$work/chosen.txt"

echo
echo "qelt's time over each peer's, the medians of the rounds (every one below 1.00 is the goal)"
echo
echo "| picture | path | / vipsthumbnail | / gm | / Pillow | / netpbm | / ImageMagick |"
echo "|---|---|---:|---:|---:|---:|---:|"
while read -r name _ _ _; do
    for path in qelt dither; do
        [ "$(field "$name" "$path" 4)" = ok ] || continue
        row="| $name | $([ "$path" = qelt ] && echo default || echo --dither) |"
        for c in $peers; do
            if [ "$(field "$name" "$c" 4)" = ok ]; then row+=" $(ratio "$(field "$name" "$path" 5)" "$(field "$name" "$c" 5)") |"; else row+=" $(field "$name" "$c" 4) |"; fi
        done
        echo "$row"
    done
done <"$work/chosen.txt"

echo
echo "Peak memory, the maximum resident set of one run (goal for qelt: under 32 MB on every picture, both paths;" \
     "netpbm's is the larger of its two processes)"
echo
echo "| picture | qelt convert | with --dither | under 32 MB | floor | vipsthumbnail | gm | Pillow | netpbm | ImageMagick |"
echo "|---|---:|---:|---|---:|---:|---:|---:|---:|---:|"
while read -r name _ _ _; do
    row="| $name | $(shown "$name" qelt peak) | $(shown "$name" dither peak) |"
    if [ "$(field "$name" qelt 4)" = ok ] && [ "$(field "$name" dither 4)" = ok ] &&
        below "$(field "$name" qelt 6)" $((32 * 1024)) && below "$(field "$name" dither 6)" $((32 * 1024)); then
        row+=" yes |"
        met_memory=$((met_memory + 1))
    else
        row+=" NO |"
        missed_memory=$((missed_memory + 1))
    fi
    for c in floor $peers; do row+=" $(shown "$name" "$c" peak) |"; done
    echo "$row"
done <"$work/chosen.txt"

echo
echo "| goal | pictures that meet it | that miss it |"
echo "|---|---:|---:|"
echo "| within its floor's goal | $met_floor | $missed_floor |"
echo "| ahead of every peer, both paths | $met_peers | $missed_peers |"
echo "| --dither within its goal | $met_dither | $missed_dither |"
echo "| peak memory under 32 MB, both paths | $met_memory | $missed_memory |"

# ---- The start of a process: qelt --version over a static hello world, and the BMP over reading it.
if grep -q '^bmp-128x64.*version.*ok' "$work/results.txt" && grep -q '^bmp-128x64.*hello.*ok' "$work/results.txt"; then
    echo
    echo "The start of a process (the 128 x 64 BMP's run): the medians of the rounds, each difference's lowest and highest in brackets"
    echo
    echo "| measured | against | time | reference | over it (goal <= 2 ms) |"
    echo "|---|---|---:|---:|---:|"
    over_spread() {
        local round a b values=""
        for round in $(seq "$rounds"); do
            a="$(mean_in bmp-128x64 "$1" "$round")" b="$(mean_in bmp-128x64 "$2" "$round")"
            values+="$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", (a - b) * 1000 }')"$'\n'
        done
        printf '%.2f ms (%s–%s)' "$(printf '%s' "$values" | middle)" "$(printf '%s' "$values" | sort -g | head -n 1)" "$(printf '%s' "$values" | sort -g | tail -n 1)"
    }
    echo "| \`qelt --version\` | a static hello world | $(ms "$(field bmp-128x64 version 5)") | $(ms "$(field bmp-128x64 hello 5)") | $(over_spread version hello) |"
    echo "| \`qelt convert\` of the BMP | reading its file | $(ms "$(field bmp-128x64 qelt 5)") | $(ms "$(field bmp-128x64 floor 5)") | $(over_spread qelt floor) |"
fi
# ---- Other preparation options against the default conversion of the same file, side by side
# (--dither is in every picture's run above).
echo
echo "qelt convert with other preparation options against the default conversion of the same picture"
echo
echo "| picture | options | default | with the options | ratio |"
echo "|---|---|---:|---:|---:|"
while read -r name _ _ file; do
    case "$name" in jpeg-8000x6000-420 | png-1920x1080) ;; *) continue ;; esac
    [ "$(field "$name" qelt 4)" = ok ] || continue
    for options in "--threshold auto --fit contain --rotate 90"; do
        csv="$work/$name-prepared.csv"
        if ! hyperfine -N --style none --warmup 1 --min-runs "$runs" "${most[@]}" --export-csv "$csv" \
            -n default "$qelt convert $file --format bin" -n prepared "$qelt convert $file --format bin $options" \
            >/dev/null 2>>"$work/hyperfine.log"; then
            echo "| $name | \`$options\` | failed | | |"
            continue
        fi
        d="$(awk -F, '$1 == "default" { print $2 }' "$csv")" p="$(awk -F, '$1 == "prepared" { print $2 }' "$csv")"
        echo "| $name | \`$options\` | $(ms "$d") | $(ms "$p") | $(ratio "$p" "$d") |"
    done
done <"$work/chosen.txt"

# ---- The window's start, on an X server when one can be had, else on Qt's offscreen platform.
echo
if ! cmake --build "$build" -j 6 --target qelt_window_start qelt_floor_window >/dev/null 2>&1; then
    echo "The window's start was not measured: qelt_window_start or qelt_floor_window did not build."
    exit 0
fi
if command -v Xvfb >/dev/null; then
    display=99
    while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
    export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
fi
csv="$work/window.csv"
echo "| start-up | time | floor | ratio |"
echo "|---|---:|---:|---:|"
if hyperfine -N --style none --warmup 2 --min-runs "$runs" "${most[@]}" --export-csv "$csv" -n window "$bench/qelt_window_start" \
    -n floor "$bench/qelt_floor_window" -n empty "$bench/qelt_floor_window --empty" >/dev/null 2>>"$work/hyperfine.log"; then
    mean() { awk -F, -v n="$1" '$1 == n { print $2 }' "$csv"; }
    wf="$(ratio "$(mean window)" "$(mean floor)")"
    verdict=NO
    at_most "$wf" 1.1 && verdict=yes
    echo "| window start to shown ($QT_QPA_PLATFORM) against a bare Qt window with the same controls |" \
         "$(ms "$(mean window)") | $(ms "$(mean floor)") | $wf $verdict (goal <= 1.1) |"
    echo "| the same against an empty Qt window, which loads no font |" \
         "$(ms "$(mean window)") | $(ms "$(mean empty)") | $(ratio "$(mean window)" "$(mean empty)") |"
else
    echo "| window start | failed | | |"
fi

# ---- A choice in the preview's menu on a 24-megapixel JPEG, from the click to the window painted,
# against qelt convert with the same option as a whole process, in alternate rounds (goal <= 1.5).
echo
if cmake --build "$build" -j 6 --target qelt_menu_choice >/dev/null 2>&1; then
    "$bench/qelt_menu_choice" "$qelt" "$work/pictures/jpeg-6000x4000-420.jpg" "$runs" 2>>"$work/hyperfine.log" ||
        echo "| menu choice | failed | | |"
else
    echo "The menu choice was not measured: qelt_menu_choice did not build."
fi
