// TIFF files made with libtiff for the decoder's tests: every layout the decoder reads, with samples
// that run through every value the layout can hold.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qelt::image::testing {

// Builds TIFF files whose samples follow a formula, so a test can work out the expected pixels
// without reading the file back. A TiffLayout describes the file; WriteTiff turns it into tags and
// packed strips or tiles, asking SampleValue for each sample inside the picture. DirectoryFirst
// then works on the finished bytes alone, moving the directory ahead of the pixels and correcting
// the offsets that the move makes stale.
struct TiffLayout {
    const char* Name = "";
    std::uint16_t Photometric = PHOTOMETRIC_RGB;
    std::uint16_t Bits = 8;
    std::uint16_t Samples = 3;
    std::uint16_t Extra = 0;  // 0: no extra sample, else the EXTRASAMPLE_ kind of the last sample
    std::uint16_t Compression = COMPRESSION_NONE;
    bool Tiled = false;
    bool Separate = false;
    std::uint16_t Predictor = 1;
    // One more than 256, so x runs through all 8-bit values. Neither side is a multiple of the
    // 32-pixel tile, so tiled files have partly filled tiles at the right and bottom.
    std::uint32_t Width = 257;
    std::uint32_t Height = 259;
    std::uint32_t RowsPerStrip = 7;
    std::uint16_t Orientation = 1;
    bool Big = false;  // BigTIFF
};

// Sample c of pixel (x, y): the first sample runs along x and the last along y, so together they take
// every pair of values; the others are scrambled.
inline std::uint32_t SampleValue(const TiffLayout& layout, std::uint32_t x, std::uint32_t y, int c, int page) {
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. For 8 bits the mask is
    // 255.
    const std::uint32_t max = layout.Bits >= 32 ? 0xFFFFFFFFu : (1u << layout.Bits) - 1;
    std::uint32_t v;
    if (c == 0 && layout.Samples > 1)
        v = layout.Bits == 16 ? x * 251 + y * 3 : x;
    else if (c == layout.Samples - 1 && layout.Samples > 1)
        v = layout.Bits == 16 ? y * 257 + x : y;
    else
        v = (x * 2654435761u) ^ (y * 40503u) ^ (static_cast<std::uint32_t>(c) * 977u) ^
            (static_cast<std::uint32_t>(page) * 7919u);
    // Replaces the scrambled value for 16-bit single-sample pictures: columns and rows 0 to 255
    // give each value from 0 to 65535 once.
    if (layout.Samples == 1 && layout.Bits == 16) v = y * 256 + x;
    // Masking comes before the alpha limit so that two values in range are compared. At x = 100, y
    // = 10 with 16 bits, the first sample is 25130 and alpha is 2670, so the sample drops to 2670.
    // The nested call asks for the last sample, which skips this step, so it goes one level deep.
    v &= max;
    // Premultiplied colours are no brighter than their alpha.
    if (layout.Extra == EXTRASAMPLE_ASSOCALPHA && layout.Bits == 16 && c < layout.Samples - 1)
        v = std::min(v, SampleValue(layout, x, y, layout.Samples - 1, page));
    return v;
}

// Writes `pages` pages of `layout` to `path`; page p is p * 3 pixels narrower. False when libtiff refuses.
inline bool WriteTiff(const std::string& path, const TiffLayout& layout, int pages = 1) {
    TIFF* tiff = TIFFOpen(path.c_str(), layout.Big ? "w8" : "w");
    if (tiff == nullptr) return false;
    bool ok = true;
    for (int page = 0; page < pages && ok; ++page) {
        // Unsigned arithmetic, so page * 3 has to stay below the layout's width. With 257, page 2
        // is 251 wide and page 85 is 2 wide.
        const std::uint32_t width = layout.Width - static_cast<std::uint32_t>(page) * 3;
        // Tags are set again for each page because TIFFWriteDirectory starts the next one with an
        // empty directory.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.Height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.Bits);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.Samples);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.Photometric);
        // Has to precede the predictor and the JPEG quality: libtiff knows those tags just once
        // the codec they belong to is chosen.
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.Compression);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.Separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, layout.Orientation);
        if (layout.Predictor != 1) TIFFSetField(tiff, TIFFTAG_PREDICTOR, layout.Predictor);
        if (layout.Compression == COMPRESSION_JPEG) TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90);
        if (layout.Extra != 0) {
            const std::uint16_t kinds[1] = {layout.Extra};
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, kinds);
        }
        std::vector<std::uint16_t> map[3];
        if (layout.Photometric == PHOTOMETRIC_PALETTE) {
            // A colour map has one entry for each possible sample value, 16 for 4 bits. libtiff
            // takes the array length from the bits per sample, which must therefore be set
            // already.
            const std::size_t entries = std::size_t{1} << layout.Bits;
            for (int c = 0; c < 3; ++c) {
                map[c].resize(entries);
                for (std::size_t i = 0; i < entries; ++i)
                    map[c][i] = static_cast<std::uint16_t>(
                        (i * 40503u + static_cast<std::size_t>(c) * 21011u) * 2654435761u >> 7);
            }
            TIFFSetField(tiff, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
        }
        if (pages > 1) {
            TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, pages);
        }
        // Separate planes hold one sample per pixel each, while a contiguous file has one plane
        // with all of them. RGB gives 3 planes of 1 or 1 plane of 3.
        const int planes = layout.Separate ? layout.Samples : 1;
        const int perPlane = layout.Separate ? 1 : layout.Samples;
        // Packs the samples of columns [x0, x0 + count) of row y, plane p, as the file stores them.
        const auto pack = [&](std::uint32_t y, std::uint32_t x0, std::uint32_t count, int p, std::uint8_t* out,
                              std::size_t bytes) {
            // The branch for other depths just sets one bits, so the row must start as zeros; this
            // also clears the padding bits at its end.
            std::memset(out, 0, bytes);
            std::size_t bit = 0;
            for (std::uint32_t i = 0; i < count; ++i)
                for (int s = 0; s < perPlane; ++s) {
                    const int c = layout.Separate ? p : s;
                    const std::uint32_t x = x0 + i;
                    // Tiles at the right edge reach past the picture and get zeros there. At width
                    // 257 the last tile starts at column 256 and has one real column and 31 empty
                    // ones.
                    const std::uint32_t v = x < width ? SampleValue(layout, x, y, c, page) : 0;
                    if (layout.Bits == 16) {
                        // Copied in the machine's own byte order, which is what libtiff expects
                        // from its caller.
                        const std::uint16_t w = static_cast<std::uint16_t>(v);
                        std::memcpy(out + bit / 8, &w, 2);
                    } else if (layout.Bits == 8) {
                        out[bit / 8] = static_cast<std::uint8_t>(v);
                    } else {
                        // The highest bit goes first: the 4-bit samples 0xA and 0x3 become the
                        // byte 0xA3.
                        for (int b = layout.Bits - 1; b >= 0; --b, ++bit)
                            if ((v >> b) & 1)
                                out[bit / 8] = static_cast<std::uint8_t>(out[bit / 8] | (0x80 >> (bit % 8)));
                        // The loop above has already moved the position on, and the addition below
                        // would count the sample twice.
                        continue;
                    }
                    bit += layout.Bits;
                }
        };
        if (layout.Tiled) {
            const std::uint32_t tile = 32;
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
            // Rounded up to whole bytes: 96 for 8-bit RGB and 4 for a single 1-bit sample.
            const std::size_t rowBytes = (tile * static_cast<std::size_t>(perPlane) * layout.Bits + 7) / 8;
            std::vector<std::uint8_t> buffer(rowBytes * tile);
            for (int p = 0; p < planes && ok; ++p)
                for (std::uint32_t ty = 0; ty < layout.Height && ok; ty += tile)
                    for (std::uint32_t tx = 0; tx < width && ok; tx += tile) {
                        // The buffer is reused, so rows below the picture must be cleared or they
                        // would repeat the tile before. At height 259 the last tiles have 3 real
                        // rows and 29 empty ones.
                        for (std::uint32_t r = 0; r < tile; ++r) {
                            const std::uint32_t y = ty + r;
                            if (y < layout.Height)
                                pack(y, tx, tile, p, buffer.data() + r * rowBytes, rowBytes);
                            else
                                std::memset(buffer.data() + r * rowBytes, 0, rowBytes);
                        }
                        ok = TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, tx, ty, 0, static_cast<std::uint16_t>(p)),
                                                  buffer.data(), static_cast<tmsize_t>(buffer.size())) >= 0;
                    }
        } else {
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.RowsPerStrip);
            const std::size_t rowBytes = (width * static_cast<std::size_t>(perPlane) * layout.Bits + 7) / 8;
            std::vector<std::uint8_t> row(rowBytes);
            // Planes are the outer loop so that the rows of a strip are written one after another,
            // as compressed scanline output requires.
            for (int p = 0; p < planes && ok; ++p)
                for (std::uint32_t y = 0; y < layout.Height && ok; ++y) {
                    pack(y, 0, width, p, row.data(), rowBytes);
                    ok = TIFFWriteScanline(tiff, row.data(), y, static_cast<std::uint16_t>(p)) >= 0;
                }
        }
        // After a failed write the page's directory is not written, but the handle is still closed
        // below.
        ok = ok && TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return ok;
}

// The same one-page little-endian file with its directory moved in front of the pixel data, as
// many writers lay it out: a cut then leaves the directory whole and takes data away.
inline std::string DirectoryFirst(const std::string& file) {
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[at]) | static_cast<std::uint8_t>(file[at + 1])
                                                                                    << 8);
    };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    const std::uint32_t ifd = u32(4);
    // Pixel data moves back by this much, while the directory's outside values move forward by ifd
    // - 8. In a file of 2000 bytes with its directory at 1808, a strip at 8 moves to 200 and a
    // value at 1950 to 150.
    const std::uint32_t tail = static_cast<std::uint32_t>(file.size()) - ifd;  // the directory and its values
    std::string out = file.substr(0, 8) + file.substr(ifd) + file.substr(8, ifd - 8);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    put32(4, 8);
    const std::uint32_t entries = u16(ifd);
    // Bytes per value, indexed by TIFF field type: 2 for SHORT (3), 4 for LONG (4), 8 for RATIONAL
    // (5).
    const std::uint32_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    for (std::uint32_t e = 0; e < entries; ++e) {
        const std::size_t at = ifd + 2 + 12 * e;  // in the old file
        const std::size_t now = 8 + 2 + 12 * e;   // in the new one
        const std::uint32_t tag = u16(at), type = u16(at + 2), count = u32(at + 4);
        const std::uint32_t size = (type < 13 ? sizes[type] : 1) * count;
        std::size_t values = now + 8;
        // Up to four bytes are stored in the entry itself; anything larger leaves an offset there.
        // Such values must lie behind the directory's start, or the subtraction would wrap.
        if (size > 4) {
            const std::uint32_t moved = u32(at + 8) - ifd + 8;
            put32(now + 8, moved);
            values = moved;
        }
        // These values are themselves file positions, so they need correcting wherever they are
        // stored. They are read from the new buffer, where the copy has already placed them
        // unchanged.
        if (tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_TILEOFFSETS) {
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::size_t v = values + (type == TIFF_SHORT ? 2 : 4) * i;
                if (type == TIFF_SHORT) {
                    const std::uint32_t shifted =
                        static_cast<std::uint32_t>(static_cast<std::uint8_t>(out[v]) |
                                                   static_cast<std::uint8_t>(out[v + 1]) << 8) +
                        tail;
                    out[v] = static_cast<char>(shifted);
                    out[v + 1] = static_cast<char>(shifted >> 8);
                } else {
                    std::uint32_t old = 0;
                    for (int i2 = 3; i2 >= 0; --i2)
                        old = old << 8 | static_cast<std::uint8_t>(out[v + static_cast<std::size_t>(i2)]);
                    put32(v, old + tail);
                }
            }
        }
    }
    // Ends the chain of directories, as the file has a single page.
    put32(8 + 2 + 12 * entries, 0);
    return out;
}

}  // namespace qelt::image::testing
