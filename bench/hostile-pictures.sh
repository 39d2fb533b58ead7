#!/usr/bin/env bash
# Times `qelt convert` on hostile pictures: headers that claim enormous sizes, and files cut short.
# Prints per picture the exit status, the wall time and the peak memory (maximum resident set).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
qelt_install_missing time python3 imagemagick gawk
cmake --preset default >/dev/null
cmake --build --preset default --target qelt >/dev/null
qelt="$PWD/build/cli/qelt"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import struct, sys, zlib, os
d = sys.argv[1]
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
# PNG whose header claims 100000 x 100000 RGBA pixels, with a little compressed data behind it.
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 100000, 100000, 8, 6, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(b"\0" * 4096)) + chunk(b"IEND", b"")
open(os.path.join(d, "claims-100000x100000.png"), "wb").write(png)
# BMP whose header claims 100000 x 100000 at 24 bits, with no pixel data.
bmp = b"BM" + struct.pack("<IHHI", 54, 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, 100000, 100000, 1, 24, 0, 0, 2835, 2835, 0, 0)
open(os.path.join(d, "claims-100000x100000.bmp"), "wb").write(bmp)
# GIF whose screen and image claim 65535 x 65535 (the format's largest).
gif = b"GIF89a" + struct.pack("<HHBBB", 65535, 65535, 0, 0, 0) + b"," + struct.pack("<HHHHB", 0, 0, 65535, 65535, 0) \
    + b"\x02\x02\x44\x01\x00;"
open(os.path.join(d, "claims-65535x65535.gif"), "wb").write(gif)
PY
# A JPEG claiming 65535 x 65535: a real small JPEG with its frame header's size rewritten.
/usr/bin/convert -size 64x64 gradient:white-black "$work/small.jpg"
python3 - "$work" <<'PY'
import sys, os
d = sys.argv[1]
b = bytearray(open(os.path.join(d, "small.jpg"), "rb").read())
i = 2
while i < len(b):
    marker, length = b[i + 1], int.from_bytes(b[i + 2:i + 4], "big")
    if marker in (0xC0, 0xC1, 0xC2):
        b[i + 5:i + 9] = (65535).to_bytes(2, "big") * 2
        break
    i += 2 + length
open(os.path.join(d, "claims-65535x65535.jpg"), "wb").write(bytes(b))
os.remove(os.path.join(d, "small.jpg"))
PY
# Ordinary camera-sized pictures, cut in half.
for ext in bmp png jpg gif ico tif webp; do
    size=1600x1200
    [ "$ext" = ico ] && size=256x256
    /usr/bin/convert -size "$size" plasma:fractal -depth 8 "$work/whole.$ext" 2>/dev/null || continue
    bytes=$(stat -c %s "$work/whole.$ext")
    head -c $((bytes / 2)) "$work/whole.$ext" > "$work/truncated.$ext"
    rm "$work/whole.$ext"
done

printf '%-28s %6s %10s %12s\n' picture exit seconds "peak MB"
for f in "$work"/claims-* "$work"/truncated.*; do
    set +e
    /usr/bin/time -f '%e %M' -o "$work/time" "$qelt" convert "$f" >/dev/null 2>"$work/err"
    status=$?
    set -e
    # time(1) puts "Command exited with non-zero status" before its figures.
    read -r seconds kb < <(tail -n 1 "$work/time")
    printf '%-28s %6s %10s %12s\n' "$(basename "$f")" "$status" "$seconds" "$(awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }')"
done
