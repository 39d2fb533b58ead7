#include "image/decode/wic/CodecMemory.h"

#include "image/decode/GifData.h"
#include "image/decode/PictureWork.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <set>

namespace qelt::image::wic {

namespace {

constexpr std::array<unsigned char, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG chunks before the image data walked before giving up on a header.
constexpr int MaxWalk = 10'000;

bool ReadAt(std::istream& file, std::uint64_t offset, unsigned char* into, std::size_t count) {
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count));
    return file.gcount() == static_cast<std::streamsize>(count);
}

std::uint32_t Be(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

std::uint32_t Le(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

std::uint64_t RowBytes(std::uint64_t width, std::uint64_t bitsPerPixel) { return (width * bitsPerPixel + 7) / 8; }

// A PNG at `at`, decoded whole in the pixel format Wine's codec keeps: palette and grey as stored,
// RGB with a tRNS chunk and grey with alpha widened to RGBA.
CodecHold PngAt(std::istream& file, std::uint64_t at) {
    unsigned char h[33] = {};
    if (!ReadAt(file, at, h, sizeof h) || !std::equal(PngSignature.begin(), PngSignature.end(), h) ||
        std::memcmp(h + 12, "IHDR", 4) != 0)
        return {};
    const std::uint64_t width = Be(h + 16, 4), height = Be(h + 20, 4);
    const unsigned depth = h[24], colour = h[25];
    // Past so many chunks before the data, a tRNS among the rest is taken for granted.
    bool transparency = true;
    std::uint64_t chunk = at + 33;
    for (int i = 0; i < MaxWalk; ++i) {
        unsigned char c[8];
        if (!ReadAt(file, chunk, c, sizeof c) || std::memcmp(c + 4, "IDAT", 4) == 0 ||
            std::memcmp(c + 4, "IEND", 4) == 0) {
            transparency = false;
            break;
        }
        if (std::memcmp(c + 4, "tRNS", 4) == 0) break;
        chunk += 12 + std::uint64_t{Be(c, 4)};
    }
    const unsigned channels = colour == 2 ? (transparency ? 4 : 3) : colour == 4 || colour == 6 ? 4 : 1;
    return {width, height, RowBytes(width, std::uint64_t{channels} * depth) * height};
}

// A BMP's info header at `at`: the stored rows, or BGRA for run-length data.
CodecHold BitmapInfoAt(std::istream& file, std::uint64_t at, bool icon) {
    unsigned char h[20] = {};
    if (!ReadAt(file, at, h, sizeof h)) return {};
    const std::uint32_t size = Le(h, 4);
    std::uint64_t width = 0, height = 0, bits = 0, compression = 0;
    if (size == 12) {
        width = Le(h + 4, 2), height = Le(h + 6, 2), bits = Le(h + 10, 2);
    } else if (size >= 40) {
        width = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(Le(h + 4, 4))));
        height = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(Le(h + 8, 4))));
        bits = Le(h + 14, 2), compression = Le(h + 16, 4);
    } else {
        return {};
    }
    if (icon) height /= 2;  // the colour rows, then the mask's
    const std::uint64_t stored = (width * bits + 31) / 32 * 4 * height;
    const std::uint64_t bgra = width * height * 4;
    // An icon's image is copied to BGRA beside the rows its codec reads.
    if (icon) return {width, height, stored + bgra};
    return {width, height, compression == 1 || compression == 2 ? bgra : stored};
}

// The larger of two holds, with the more samples of the two.
CodecHold Larger(const CodecHold& a, const CodecHold& b) {
    CodecHold larger = b.Bytes > a.Bytes ? b : a;
    larger.TiffSamples = std::max(a.TiffSamples, b.TiffSamples);
    const CodecHold& more = b.TiffPieces > a.TiffPieces ? b : a;
    larger.TiffPieces = more.TiffPieces;
    larger.TiffTiled = more.TiffTiled;
    return larger;
}

CodecHold IconEntry(std::istream& file, int frame) {
    unsigned char head[6] = {}, entry[16] = {};
    if (!ReadAt(file, 0, head, sizeof head)) return {};
    const int entries = static_cast<int>(Le(head + 4, 2));
    if (frame == EveryFrame) {
        CodecHold largest;
        for (int i = 0; i < entries; ++i) largest = Larger(largest, IconEntry(file, i));
        return largest;
    }
    if (frame >= entries || !ReadAt(file, 6 + 16 * static_cast<std::uint64_t>(frame), entry, sizeof entry)) return {};
    const std::uint64_t at = Le(entry + 12, 4);
    unsigned char start[8] = {};
    if (!ReadAt(file, at, start, sizeof start)) return {};
    if (!std::equal(PngSignature.begin(), PngSignature.end(), start)) return BitmapInfoAt(file, at, true);
    CodecHold png = PngAt(file, at);
    png.Bytes += png.Width * png.Height * 4;
    return png;
}

// Every frame of a GIF, a byte a pixel; the size is frame `frame`'s. The frames' data is held to
// what their pixels need on the way, as the GIF decoder of the other builds holds it.
CodecHold GifFrames(std::istream& file, int frame) {
    CodecHold hold;
    int frames = 0;
    hold.Refusal = WalkGifFrames(file, [&](std::uint64_t width, std::uint64_t height) {
        if (frames++ == frame || (frame == EveryFrame && width * height > hold.Width * hold.Height))
            hold.Width = width, hold.Height = height;
        hold.Bytes += width * height;
    });
    return hold;
}

// A JPEG's frame header: a byte a component, four for CMYK.
CodecHold JpegFrame(std::istream& file) {
    file.clear();
    file.seekg(2);
    // Every segment up to the frame header, however many: one buffered pass over the file at most.
    while (file.good()) {
        int marker = file.get();
        if (marker != 0xFF) return {};
        while (marker == 0xFF) marker = file.get();
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        unsigned char length[2] = {};
        file.read(reinterpret_cast<char*>(length), 2);
        const std::uint32_t bytes = Be(length, 2);
        if (!file.good() || bytes < 2 || marker == 0xDA || marker == 0xD9) return {};
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            unsigned char f[6] = {};
            file.read(reinterpret_cast<char*>(f), sizeof f);
            if (!file.good()) return {};
            const std::uint64_t height = Be(f + 1, 2), width = Be(f + 3, 2), components = f[5];
            return {width, height, width * height * (components == 1 ? 1 : components == 4 ? 4 : 3)};
        }
        file.ignore(bytes - 2);
    }
    return {};
}

// A TIFF's directory at `directory`: one strip or one tile of its samples.
CodecHold TiffDirectory(std::istream& file, std::uint64_t directory, bool little) {
    const auto value = [little](const unsigned char* p, int bytes) { return little ? Le(p, bytes) : Be(p, bytes); };
    unsigned char count[2] = {};
    if (!ReadAt(file, directory, count, 2)) return {};
    std::uint64_t width = 0, height = 0, bits = 1, samples = 1, rows = 0, tileWidth = 0, tileHeight = 0;
    std::uint64_t strips = 0, tiles = 0;
    for (std::uint32_t i = 0, entries = value(count, 2); i < entries; ++i) {
        unsigned char e[12] = {};
        if (!ReadAt(file, directory + 2 + 12 * std::uint64_t{i}, e, sizeof e)) return {};
        const std::uint32_t tag = value(e, 2), type = value(e + 2, 2), n = value(e + 4, 4);
        // A short or long value kept in the entry; for bits a sample, the first of the samples'.
        std::uint64_t v = type == 3 ? value(e + 8, 2) : value(e + 8, 4);
        if (tag == 258 && type == 3 && n > 2) {
            unsigned char first[2] = {};
            if (!ReadAt(file, value(e + 8, 4), first, 2)) return {};
            v = value(first, 2);
        }
        if (tag == 256) width = v;
        if (tag == 257) height = v;
        if (tag == 258) bits = v;
        if (tag == 277) samples = v;
        if (tag == 278) rows = v;
        if (tag == 322) tileWidth = v;
        if (tag == 323) tileHeight = v;
        // The offsets' count is the strips' or the tiles'.
        if (tag == 273) strips = n;
        if (tag == 324) tiles = n;
    }
    const std::uint64_t pixelBits = bits * samples;
    const std::uint64_t piece = tileWidth != 0 && tileHeight != 0
                                    ? RowBytes(tileWidth, pixelBits) * tileHeight
                                    : RowBytes(width, pixelBits) * (rows == 0 ? height : std::min(rows, height));
    CodecHold hold{width, height, piece, RowBytes(width, pixelBits) * height};
    hold.TiffTiled = tiles != 0;
    hold.TiffPieces = hold.TiffTiled ? tiles : strips;
    return hold;
}

// Page `frame` of a TIFF, or the largest of its pages.
CodecHold TiffPage(std::istream& file, int frame) {
    unsigned char h[8] = {};
    if (!ReadAt(file, 0, h, sizeof h)) return {};
    const bool little = h[0] == 'I';
    const auto value = [little](const unsigned char* p, int bytes) { return little ? Le(p, bytes) : Be(p, bytes); };
    if (value(h + 2, 2) != 42) return {};  // BigTIFF: left to the codec
    CodecHold hold;
    std::uint64_t directory = value(h + 4, 4);
    // Every page is counted, to one past the limit, as the TIFF decoder counts them: up to a link
    // that leads nowhere or back to a page already counted.
    int pages = 0;
    std::set<std::uint64_t> seen;
    for (; directory != 0 && pages <= MaxTiffPages && seen.insert(directory).second; ++pages) {
        if (frame == EveryFrame) hold = Larger(hold, TiffDirectory(file, directory, little));
        if (pages == frame) hold = TiffDirectory(file, directory, little);
        unsigned char count[2] = {}, link[4] = {};
        if (!ReadAt(file, directory, count, 2) ||
            !ReadAt(file, directory + 2 + 12 * std::uint64_t{value(count, 2)}, link, 4))
            break;
        directory = value(link, 4);
    }
    hold.TiffPages = pages;
    return hold;
}

}  // namespace

CodecHold CodecHoldOf(std::istream& file, int frame) {
    unsigned char h[8] = {};
    if ((frame < 0 && frame != EveryFrame) || !ReadAt(file, 0, h, sizeof h)) return {};
    CodecHold hold;
    if (std::equal(PngSignature.begin(), PngSignature.end(), h))
        hold = PngAt(file, 0);
    else if (h[0] == 'B' && h[1] == 'M')
        hold = BitmapInfoAt(file, 14, false);
    else if (std::memcmp(h, "GIF8", 4) == 0)
        hold = GifFrames(file, frame);
    else if (h[0] == 0xFF && h[1] == 0xD8)
        hold = JpegFrame(file);
    else if (Le(h, 2) == 0 && Le(h + 2, 2) == 1)
        hold = IconEntry(file, frame);
    else if ((h[0] == 'I' && h[1] == 'I') || (h[0] == 'M' && h[1] == 'M'))
        hold = TiffPage(file, frame);
    file.clear();
    file.seekg(0);
    return hold;
}

}  // namespace qelt::image::wic
