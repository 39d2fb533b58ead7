#!/usr/bin/env bash
# Times `qelt convert` on hostile pictures: tiny files that claim enormous sizes, chunk bombs,
# repeated scans, run-length data that ends at once, files cut short, and the files that ask for
# work their size does not (animation frames, clear codes, directories, strips and tiles, marker
# runs, standard input), each in the path it hurts (--frame, --dither, --fit). Prints a Markdown table:
# per picture qelt's exit status and message, the wall time and the peak memory (maximum resident
# set), held against the goal: refused or decoded within 1 s of CPU and 32 MB (the cut files
# refused); the wall time is shown beside the CPU time.
# QELT_HOSTILE_BUILD names the build folder (default build, the default preset's).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QELT_HOSTILE_BUILD:-$root/build}"
python=/usr/bin/python3  # Debian's, which has python3-pil; another python3 may come first on PATH
say() { echo "hostile-pictures.sh: $*" >&2; }

. "$root/scripts/packages.sh"
# shellcheck disable=SC2086 # the list is words
qelt_install_missing $qelt_bench_packages || say "could not install every benchmark package"
"$python" -c "import PIL" 2>/dev/null || { say "$python lacks Pillow (python3-pil), which writes the TIFF and WebP files"; exit 1; }
[ -x /usr/bin/time ] || { say "GNU time (/usr/bin/time) is needed: apt-get install time"; exit 1; }
if [ "$build" = "$root/build" ]; then
    (cd "$root" && cmake --preset default >/dev/null)
fi
cmake --build "$build" -j 6 --target qelt >/dev/null || { say "the build of qelt in $build failed"; exit 1; }
qelt="$build/cli/qelt"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
d="$work/pictures"
mkdir -p "$d"
# Each line of what.txt: a file's name and what it is.
"$python" - "$d" >"$work/what.txt" <<'PY'
import base64, os, struct, sys, zlib
from PIL import Image

d = sys.argv[1]

def write(name, data, what):
    open(os.path.join(d, name), "wb").write(data)
    print(name, what)

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

def png(width, height, depth, colour, idat, before_idat=b""):
    header = chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0))
    return b"\x89PNG\r\n\x1a\n" + header + before_idat + chunk(b"IDAT", idat) + chunk(b"IEND", b"")

def zero_rows(row_bytes, height, first=None):
    """Rows of zeros (filter byte included) compressed as one stream; `first` replaces the first."""
    z = zlib.compressobj(9)
    row = b"\0" * row_bytes
    parts = [z.compress(first if first is not None and y == 0 else row) for y in range(height)]
    return b"".join(parts) + z.flush()

side = 10954  # 119,990,116 pixels: just under the 120 megapixels that can be opened

# Headers that claim more than can be opened.
write("claims-100000x100000.png",
      png(100000, 100000, 8, 6, zlib.compress(b"\0" * 4096)), "PNG claiming 100000 x 100000 RGBA")
write("claims-100000x100000.bmp",
      b"BM" + struct.pack("<IHHI", 54, 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, 100000, 100000, 1, 24, 0, 0, 2835, 2835, 0, 0),
      "BMP claiming 100000 x 100000 at 24 bits, no pixel data")
write("claims-65535x65535.gif",
      b"GIF89a" + struct.pack("<HHBBB", 65535, 65535, 0, 0, 0) + b"," + struct.pack("<HHHHB", 0, 0, 65535, 65535, 0)
      + b"\x02\x02\x44\x01\x00;", "GIF whose screen and image claim 65535 x 65535")
write("gif-38-bytes-10000x12000.gif", base64.b64decode("R0lGODlh/yX/KwAAACwAAHxmEABhANAAACC6AQAAACcQArv+ADs="),
      "38-byte GIF claiming 10000 x 12000")

# Chunk bombs: an ordinary 8 x 8 picture behind text chunks that each inflate to 8 MiB of zeros.
pixels = zlib.compress(b"".join(b"\0" + b"".join(bytes((x * 32, y * 32, 128)) for x in range(8)) for y in range(8)))
bomb = chunk(b"zTXt", b"Comment\0\0" + zlib.compress(b"\0" * (8 << 20), 9))
for count in (25, 200):
    write(f"png-8x8-{count}-ztxt-bombs.png", png(8, 8, 8, 2, pixels, bomb * count),
          f"8 x 8 PNG behind {count} zTXt chunks of {len(bomb) // 1024} KB, each 8 MiB inflated")

# Small files that claim about 120 MP within the limit, so they are decoded, not refused.
write(f"png-16bit-rgba-{side}x{side}.png", png(side, side, 16, 6, zero_rows(1 + side * 8, side, b"\0" + b"\xff" * (side * 8))),
      f"16-bit RGBA PNG of {side} x {side}, a white first row over zeros")
one_bit = png(side, side, 1, 0, zero_rows(1 + (side + 7) // 8, side))
write(f"png-1bit-{side}x{side}.png", one_bit, f"1-bit grey PNG of {side} x {side}, all black")
# An icon whose one entry (256 x 256 as its directory says) holds that PNG.
ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(one_bit), 22) + one_bit
write(f"ico-1bit-{side}x{side}.ico", ico, f"ICO holding the 1-bit PNG of {side} x {side}")
Image.new("1", (side, side), 1).save(os.path.join(d, "tiff.tif"), compression="group4")
os.rename(os.path.join(d, "tiff.tif"), os.path.join(d, f"tiff-1bit-g4-{side}x{side}.tif"))
print(f"tiff-1bit-g4-{side}x{side}.tif", f"1-bit CCITT G4 TIFF of {side} x {side}, all white")
Image.new("RGB", (side, side), (255, 255, 255)).save(os.path.join(d, "webp.webp"), lossless=True, method=0)
os.rename(os.path.join(d, "webp.webp"), os.path.join(d, f"webp-lossless-{side}x{side}.webp"))
print(f"webp-lossless-{side}x{side}.webp", f"lossless WebP of {side} x {side}, all white")
# A BMP of 14 + 40 header bytes and 256 colours whose RLE8 data is only "end of bitmap".
bmp = (b"BM" + struct.pack("<IHHI", 1080, 0, 0, 1078)
       + struct.pack("<IiiHHIIiiII", 40, side, side, 1, 8, 1, 2, 2835, 2835, 256, 0)
       + b"".join(bytes((i, i, i, 0)) for i in range(256)) + b"\x00\x01")
write(f"bmp-rle8-end-of-bitmap-{side}x{side}.bmp", bmp, f"1080-byte RLE8 BMP of {side} x {side} whose data ends at once")

# A progressive JPEG whose second scan (the first AC scan of Y) is repeated 1000 times.
import io
plain = io.BytesIO()
Image.new("RGB", (8000, 6000), (120, 130, 140)).save(plain, "JPEG", quality=90, progressive=True)
data = plain.getvalue()
out, i, scan = bytearray(data[:2]), 2, 0
while i < len(data):
    marker = data[i + 1]
    if marker == 0xD9:
        out += data[i:]
        break
    end = i + 2 + struct.unpack(">H", data[i + 2:i + 4])[0]
    if marker == 0xDA:
        # The scan's entropy-coded data runs to the next marker that is not a stuffed byte or a restart.
        while not (data[end] == 0xFF and data[end + 1] != 0 and not 0xD0 <= data[end + 1] <= 0xD7):
            end += 1
        scan += 1
    out += data[i:end] * (1000 if marker == 0xDA and scan == 2 else 1)
    i = end
write("jpeg-progressive-8000x6000-scan-1000-times.jpg", bytes(out), "progressive 8000 x 6000 JPEG, one scan repeated 1000 times")
PY

# A JPEG claiming 65535 x 65535: a real small JPEG with its frame header's size rewritten.
"$python" - "$d" >>"$work/what.txt" <<'PY'
import io, os, sys
from PIL import Image
plain = io.BytesIO()
Image.new("RGB", (64, 64), (90, 90, 90)).save(plain, "JPEG")
b = bytearray(plain.getvalue())
i = 2
while i < len(b):
    marker, length = b[i + 1], int.from_bytes(b[i + 2:i + 4], "big")
    if marker in (0xC0, 0xC1, 0xC2):
        b[i + 5:i + 9] = (65535).to_bytes(2, "big") * 2
        break
    i += 2 + length
open(os.path.join(sys.argv[1], "claims-65535x65535.jpg"), "wb").write(bytes(b))
print("claims-65535x65535.jpg", "64 x 64 JPEG whose frame header claims 65535 x 65535")
PY
# Files that ask for work their size does not: one line of options.txt each where they are
# converted with options (--frame, --dither, --fit, or stdin to come through standard input).
"$python" - "$d" >>"$work/what.txt" <<'PY'
import io, os, struct, sys, zlib
from PIL import Image

d = sys.argv[1]
options = open(os.path.join(d, "options.txt"), "a")

def write(name, data, what, opts=""):
    open(os.path.join(d, name), "wb").write(data)
    print(name, what)
    if opts:
        print(name, opts, file=options)

def le(v, n):
    return v.to_bytes(n, "little")

def deflated(row, rows):
    z = zlib.compressobj(9)
    return b"".join(z.compress(row) for _ in range(rows)) + z.flush()

side = 10954

# WebP: many small frames on a big canvas, and more frames than any animation has.
def riff_chunk(tag, payload):
    return tag + le(len(payload), 4) + payload + (b"\0" if len(payload) % 2 else b"")
tiny = io.BytesIO()
Image.new("RGBA", (2, 2), (10, 20, 30, 128)).save(tiny, "WEBP", lossless=True)
vp8l = tiny.getvalue()[12:]
def animation(width, height, frames):
    body = riff_chunk(b"VP8X", b"\x12\0\0\0" + le(width - 1, 3) + le(height - 1, 3)) + riff_chunk(b"ANIM", le(0, 6))
    body += riff_chunk(b"ANMF", le(0, 6) + le(1, 3) + le(1, 3) + le(100, 3) + b"\0" + vp8l) * frames
    return b"RIFF" + le(len(body) + 4, 4) + b"WEBP" + body
write("webp-1000-frames-4096x4096.webp", animation(4096, 4096, 1000), "1000 frames of 2 x 2 on a 4096 x 4096 canvas, the last asked", "--frame 999")
write("webp-300000-frames.webp", animation(2, 2, 300000), "300 000 frames of 2 x 2")
write("webp-1000-frames-4096x4096-every.webp", animation(4096, 4096, 1000), "the same 1000 frames, every frame prepared", "--all-frames --dither atkinson")

# GIF: LZW data of clear codes (3-bit codes), then one pixel; and a frame of no pixels on a huge screen.
def pack(codes):
    bits = used = 0
    out = bytearray()
    for code in codes:
        bits |= code << used
        used += 3
        while used >= 8:
            out.append(bits & 255)
            bits >>= 8
            used -= 8
    if used:
        out.append(bits & 255)
    return bytes(out)
def clear_codes(clears):
    # Eight 3-bit codes fill three bytes, so the run repeats whole bytes.
    out = pack([4] * 8) * (clears // 8) + pack([4] * (clears % 8) + [1, 5])
    blocks = bytearray(b"\x02")
    for i in range(0, len(out), 255):
        blocks += bytes([len(out[i:i + 255])]) + out[i:i + 255]
    return bytes(blocks) + b"\0"
def gif(width, height, frame_width, frame_height, data):
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff" + b","
            + struct.pack("<HHHHB", 0, 0, frame_width, frame_height, 0) + data + b";")
write("gif-1x1-617KB-of-clear-codes.gif", gif(1, 1, 1, 1, clear_codes(1640000)), "valid 1 x 1 GIF whose pixel follows 617 KB of clear codes")
write("gif-8MB-of-clear-codes.gif", gif(8000, 8000, 8000, 8000, clear_codes(22000000)), "8000 x 8000 GIF whose data is 8 MB of clear codes")
# Frames of 2 x 2 walking down a 4096 x 4096 screen, each let go to the background.
def tiny_frames(frames):
    pixels = b"\x02\x03" + pack([4, 1, 1, 1, 1, 5]) + b"\0"
    out = b"GIF89a" + struct.pack("<HHBBB", 4096, 4096, 0x80, 0, 0) + b"\xff\xff\xff\0\0\0"
    for i in range(frames):
        out += b"!\xf9\x04\x09" + struct.pack("<H", 5) + b"\0\0"
        out += b"," + struct.pack("<HHHHB", i * 4 % 4000, i * 4 % 4000, 2, 2, 0) + pixels
    return out + b";"
write("gif-4000-frames-4096x4096.gif", tiny_frames(4000), "4000 frames of 2 x 2 on a 4096 x 4096 screen, every frame prepared", "--all-frames --dither atkinson")
write("gif-zero-width-frame-65535x1831.gif", gif(65535, 1831, 0, 0, b"\x02\x02\x4c\x01\0"), "26-byte GIF: a 0 x 0 frame on a 65535 x 1831 screen", "--dither atkinson")

# TIFF: little-endian, entries (tag, type, count, value) sorted by tag.
def ifd(entries, next_at=0):
    out = le(len(entries), 2)
    for tag, kind, count, value in sorted(entries):
        out += le(tag, 2) + le(kind, 2) + le(count, 4) + (le(value, 2) + b"\0\0" if kind == 3 and count == 1 else le(value, 4))
    return out + le(next_at, 4)
SHORT, LONG = 3, 4
def grey_entries(width, height, bits, samples, compression, offset, count, rows):
    photometric = 2 if samples >= 3 else 1
    e = [(256, LONG, 1, width), (257, LONG, 1, height), (258, SHORT, 1, bits), (259, SHORT, 1, compression),
         (262, SHORT, 1, photometric), (273, LONG, 1, offset), (277, SHORT, 1, samples), (278, LONG, 1, rows),
         (279, LONG, 1, count)]
    if samples == 4:
        e.append((338, SHORT, 1, 2))
    return e
def one_strip_tiff(width, height, bits, samples, compression, data):
    return b"II*\0" + le(8 + len(data) + len(data) % 2, 4) + data + b"\0" * (len(data) % 2) + ifd(grey_entries(width, height, bits, samples, compression, 8, len(data), height))
rgba16 = deflated(b"\0" * (side * 8), side)
write(f"tiff-16bit-rgba-deflate-{side}x{side}.tif", one_strip_tiff(side, side, 16, 4, 8, rgba16), f"16-bit RGBA TIFF of {side} x {side}, one deflated strip of zeros")
write("tiff-1x120000000-deflate.tif", one_strip_tiff(1, 120000000, 8, 1, 8, deflated(b"\0" * 1000000, 120)), "1 x 120 000 000 grey TIFF, one deflated strip")
# A million directories: a real first page, then directories of one entry each.
first = grey_entries(1, 1, 8, 1, 1, 8, 1, 1)
pages = 1000000
start = 10
out = bytearray(b"II*\0" + le(start, 4) + b"\x80\0")
at = start + 2 + 12 * len(first) + 4
out += ifd(first, at)
for i in range(1, pages):
    at += 18
    out += ifd([(256, LONG, 1, 1)], at if i + 1 < pages else 0)
write("tiff-1000000-pages.tif", bytes(out), "TIFF chain of a million directories")
# A 1 x 1 page in one tile of 16384 x 16384 one-bit pixels.
tile = zlib.compress(b"\0" * (16384 * 16384 // 8), 9)
entries = [(256, LONG, 1, 1), (257, LONG, 1, 1), (258, SHORT, 1, 1), (259, SHORT, 1, 8), (262, SHORT, 1, 1),
           (322, LONG, 1, 16384), (323, LONG, 1, 16384), (324, LONG, 1, 8), (325, LONG, 1, len(tile))]
write("tiff-1x1-in-a-16384-tile.tif", b"II*\0" + le(8 + len(tile) + len(tile) % 2, 4) + tile + b"\0" * (len(tile) % 2) + ifd(entries),
      "1 x 1 one-bit TIFF in a deflated tile of 16384 x 16384")
# Old-style JPEG with YCbCr planes apart: one sequential scan a component (cjpeg), cut at its restart
# markers into strips of 16 rows, which libtiff puts back. The real file, and a 10954 x 10954 one whose
# strips after each plane's first share the second's data (the header's height raised to match).
import subprocess
def old_jpeg_planes(width, height, rows, shared_height=0, tiled=False):
    scans = os.path.join(d, "scans.txt")
    open(scans, "w").write("0;\n1;\n2;\n")
    flat = b"P6 %d %d 255\n" % (width, height) + bytes((120, 130, 140)) * (width * height)
    jpg = bytearray(subprocess.run(["cjpeg", "-sample", "1x1", "-scans", scans, "-restart", str(rows // 8)],
                                   input=flat, stdout=subprocess.PIPE, check=True).stdout)
    os.remove(scans)
    if shared_height:
        sof = jpg.index(b"\xff\xc0")
        jpg[sof + 5:sof + 7] = shared_height.to_bytes(2, "big")
    segment = lambda i: 2 + int.from_bytes(jpg[i + 2:i + 4], "big")
    i = 2
    while jpg[i + 1] != 0xDA:
        i += segment(i)
    i += segment(i)
    header, at = i, 8
    offsets, counts = [at + i], []
    while i + 1 < len(jpg):
        if jpg[i] != 0xFF or jpg[i + 1] in (0, 0xFF):
            i += 1
            continue
        counts.append(at + i - offsets[-1])
        if jpg[i + 1] == 0xD9:
            break
        if 0xD0 <= jpg[i + 1] <= 0xD7:
            i += 2
            offsets.append(at + i)
            continue
        offsets.append(at + i)  # the next component's tables and SOS open its plane
        while jpg[i + 1] != 0xDA:
            i += segment(i)
        i += segment(i)
    if shared_height:
        per, strips = len(offsets) // 3, (shared_height + rows - 1) // rows
        offsets = [o for p in range(3) for o in [offsets[p * per]] + [offsets[p * per + 1]] * (strips - 1)]
        counts = [c for p in range(3) for c in [counts[p * per]] + [counts[p * per + 1]] * (strips - 1)]
        height = shared_height
    data = bytes(jpg) + b"\0" * (len(jpg) % 2)
    directory = 8 + len(data)
    # Strips, or tiles as wide as the picture and as tall as a strip.
    pieces = [(322, LONG, [width]), (323, LONG, [rows]), (324, LONG, offsets), (325, LONG, counts)] if tiled else \
        [(273, LONG, offsets), (278, LONG, [rows]), (279, LONG, counts)]
    entries = sorted([(256, LONG, [width]), (257, LONG, [height]), (258, SHORT, [8] * 3), (259, SHORT, [6]), (262, SHORT, [6]),
                      (277, SHORT, [3]), (284, SHORT, [2]), (513, LONG, [at]), (514, LONG, [header]),
                      (515, SHORT, [(width + 7) // 8 * (rows // 8)]), (530, SHORT, [1, 1])] + pieces)
    values = directory + 2 + 12 * len(entries) + 4
    out, extra = bytearray(le(len(entries), 2)), bytearray()
    for tag, kind, items in entries:
        raw = b"".join(le(v, 2 if kind == SHORT else 4) for v in items)
        out += le(tag, 2) + le(kind, 2) + le(len(items), 4)
        out += raw.ljust(4, b"\0") if len(raw) <= 4 else le(values + len(extra), 4)
        if len(raw) > 4:
            extra += raw
    return b"II*\0" + le(directory, 4) + data + bytes(out) + le(0, 4) + bytes(extra)
planes_apart = old_jpeg_planes(4000, 4000, 16)
write("tiff-old-jpeg-planes-apart-4000x4000.tif", planes_apart, "old-style JPEG TIFF of 4000 x 4000, YCbCr planes apart in strips of 16 rows")
write("tiff-old-jpeg-planes-apart-4000x4000-dither.tif", planes_apart, "the same, with --dither", "--dither atkinson")
write("tiff-old-jpeg-planes-apart-4000x4000-frame.tif", planes_apart, "the same, with --frame 0", "--frame 0")
tiled_planes = old_jpeg_planes(4000, 4000, 16, tiled=True)
write("tiff-old-jpeg-planes-apart-4000x4000-tiles.tif", tiled_planes, "old-style JPEG TIFF of 4000 x 4000, YCbCr planes apart in tiles of 4000 x 16")
write("tiff-old-jpeg-planes-apart-4000x4000-tiles-dither.tif", tiled_planes, "the same, with --dither", "--dither atkinson")
write(f"tiff-old-jpeg-planes-apart-{side}x{side}-shared.tif", old_jpeg_planes(side, 32, 16, side),
      f"old-style JPEG TIFF of {side} x {side}, planes apart, 2055 strips sharing their data", "--dither atkinson")

# JPEG: a million empty APP segments before a small picture; a progressive file far too small for its claim.
small = io.BytesIO()
Image.new("RGB", (64, 64), (90, 90, 90)).save(small, "JPEG")
plain = small.getvalue()
write("jpeg-1000000-empty-segments.jpg", plain[:2] + b"\xff\xe2\x00\x02" * 1000000 + plain[2:], "64 x 64 JPEG behind a million empty APP2 segments")
grey = io.BytesIO()
Image.new("L", (8, 8), 128).save(grey, "JPEG", progressive=True)
b = bytearray(grey.getvalue())
i = 2
while i < len(b):
    if b[i + 1] in (0xC0, 0xC1, 0xC2):
        b[i + 5:i + 9] = side.to_bytes(2, "big") * 2
        break
    i += 2 + int.from_bytes(b[i + 2:i + 4], "big")
write(f"jpeg-progressive-{len(b)}-bytes-claiming-{side}x{side}.jpg", bytes(b), f"progressive grey JPEG of {len(b)} bytes claiming {side} x {side}",
      "--dither atkinson")
cmyk = io.BytesIO()
Image.new("CMYK", (8, 8), (10, 20, 30, 40)).save(cmyk, "JPEG")
b = bytearray(cmyk.getvalue())
i = 2
while i < len(b):
    if b[i + 1] in (0xC0, 0xC1):
        b[i + 5:i + 9] = (1785).to_bytes(2, "big") + (65288).to_bytes(2, "big")
        break
    i += 2 + int.from_bytes(b[i + 2:i + 4], "big")
write(f"jpeg-cmyk-{len(b)}-bytes-claiming-65288x1785.jpg", bytes(b), f"baseline CMYK JPEG of {len(b)} bytes claiming 65288 x 1785", "--dither atkinson")

# Large valid pictures in the preparation's paths: 120 MP RGBA, and 1 x 5 000 000.
z = zlib.compressobj(6)
row = b"\0" + bytes((x * 7) & 255 if x % 4 != 3 else 255 for x in range(side * 4))
rgba = z.compress(row * 64)
rgba = b"".join([rgba] + [z.compress(row * 64) for _ in range(side // 64 - 1)] + [z.compress(row * (side % 64)), z.flush()])
def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
big = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)) + png_chunk(b"IDAT", rgba) + png_chunk(b"IEND", b"")
write(f"png-rgba-{side}x{side}.png", big, f"8-bit RGBA PNG of {side} x {side}, the window's path")
write(f"png-rgba-{side}x{side}-dither.png", big, "the same, with --dither", "--dither floyd-steinberg")
write("pgm-1x5000000.pgm", b"P5 1 5000000 255\n" + bytes(5000000), "1 x 5 000 000 PGM, placed with --fit contain", "--fit contain")

# Standard input: 1 GB of zeros, and a PNG header before endless zeros (cut at 1.1 GB here).
options.close()
PY
truncate -s 1G "$d/stdin-1GB-of-zeros"
echo "stdin-1GB-of-zeros 1 GB of zeros on standard input" >>"$work/what.txt"
echo "stdin-1GB-of-zeros stdin" >>"$d/options.txt"
printf '\211PNG\r\n\032\n' >"$d/stdin-png-signature-then-1.1GB"
truncate -s 1100M "$d/stdin-png-signature-then-1.1GB"
echo "stdin-png-signature-then-1.1GB a PNG signature and 1.1 GB of zeros on standard input" >>"$work/what.txt"
echo "stdin-png-signature-then-1.1GB stdin" >>"$d/options.txt"
# The honest limit case: a valid IHDR (1 x 1 grey) passes the first bytes' check, so the 1 GiB is read.
printf '\211PNG\r\n\032\n\0\0\0\015IHDR\0\0\0\001\0\0\0\001\010\0\0\0\0\072\176\233\125' >"$d/stdin-png-ihdr-then-1.1GB"
truncate -s 1100M "$d/stdin-png-ihdr-then-1.1GB"
echo "stdin-png-ihdr-then-1.1GB a PNG signature and IHDR, then 1.1 GB of zeros on standard input" >>"$work/what.txt"
echo "stdin-png-ihdr-then-1.1GB stdin" >>"$d/options.txt"
# Ordinary camera-sized pictures, cut in half.
for ext in bmp png jpg gif ico tif webp; do
    size=1600x1200
    [ "$ext" = ico ] && size=256x256
    if ! /usr/bin/convert -size "$size" -seed 7 plasma:fractal -depth 8 "$work/whole.$ext" 2>/dev/null; then
        say "ImageMagick could not write a .$ext file: its cut file is left out"
        continue
    fi
    bytes=$(stat -c %s "$work/whole.$ext")
    head -c $((bytes / 2)) "$work/whole.$ext" >"$d/truncated.$ext"
    rm "$work/whole.$ext"
    echo "truncated.$ext $size .$ext cut after half its $bytes bytes" >>"$work/what.txt"
done

echo "qelt $(git -C "$root" rev-parse --short HEAD)$(git -C "$root" diff --quiet HEAD 2>/dev/null || echo ' with changes not committed');" \
     "goal: refused or decoded within 1 s of CPU (user and system) and 32 MB (a cut file refused); each run stopped after 30 s"
echo
echo "| file | what it is | bytes | exit | qelt's message | seconds | CPU s | peak MB | goal met |"
echo "|---|---|---:|---:|---|---:|---:|---:|---|"
met=0 missed=0
while read -r name what; do
    f="$d/$name"
    # options.txt: a file's name and the options it is converted with; "stdin" reads it from there.
    options=$(sed -n "s|^$name ||p" "$d/options.txt" 2>/dev/null | head -n 1)
    input=/dev/null picture="$f"
    case " $options " in *" stdin "*) input="$f" picture=- options="${options/stdin/}" ;; esac
    set +e
    # Standard input comes through a pipe, as from another program.
    # shellcheck disable=SC2086 # the options are words
    cat "$input" | /usr/bin/time -f '%e %U %S %M' -o "$work/time" timeout 30 "$qelt" convert "$picture" --format bin $options \
        >/dev/null 2>"$work/err"
    status=${PIPESTATUS[1]}
    set -e
    # time(1) puts "Command exited with non-zero status" before its figures.
    read -r seconds user system kb < <(tail -n 1 "$work/time")
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
    megabytes=$(awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }')
    # qelt's own line, without the part that names the file; else the first line (a library's).
    message=$( (grep -m 1 '^qelt' "$work/err" || head -n 1 "$work/err") |
        sed -e "s|^qelt convert: the picture $f cannot be loaded: ||" -e "s|^qelt convert: the picture on standard input cannot be loaded: ||" \
            -e "s|$d/||g" -e 's/|/\\|/g' | cut -c 1-200)
    case "$status" in
    0) outcome=decoded ;;
    124) outcome="stopped after 30 s" message="${message:-(none)}" ;;
    12[5-9] | 1[3-9][0-9] | 2[0-9][0-9]) outcome="crashed" ;;
    *) outcome=refused ;;
    esac
    verdict=yes
    awk -v s="$cpu" -v k="$kb" 'BEGIN { exit !(s <= 1 && k <= 32 * 1024) }' || verdict=NO
    case "$outcome" in decoded | refused) ;; *) verdict=NO ;; esac
    case "$name:$outcome" in truncated.*:decoded) verdict="NO (a cut file decoded)" ;; esac
    case "$verdict" in yes) met=$((met + 1)) ;; *) missed=$((missed + 1)) ;; esac
    echo "| $name${options:+ \`$options\`} | $what | $(stat -c %s "$f") | $status $outcome | $message | $seconds | $cpu | $megabytes | $verdict |"
done <"$work/what.txt"
echo
echo "$met files meet the goal, $missed miss it."
