/*
 * Reads the rows of a TIFF that a caller wants and hands them over one at a time, with the samples
 * of each pixel side by side. ReadSampleRows picks one of three readers by how the file is laid
 * out: contiguous strips, strips with a plane per sample, or tiles. They share one pattern: claim
 * the buffers from the memory share, walk the picture from the top in bands of a strip's or tile's
 * height, skip bands without a wanted row, check that the data lies within the file, decode it,
 * and call `take`. The row buffer is reused, so `take` must use or copy the samples before it
 * returns. Rows handed over before a failure are not taken back.
 */
#include "image/decode/tiff/SampleRows.h"

#include "image/decode/PictureLimits.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qelt::image::tiff {

namespace {

// The last row in [first, end) that is wanted, or -1.
int LastWanted(int first, int end, const std::function<bool(int)>& wants) {
    // The readers ask `wants` here, from the bottom up, and again before handing a row over, so it
    // has to give the same answer both times.
    for (int y = end - 1; y >= first; --y)
        if (wants(y)) return y;
    return -1;
}

// What `file` has recorded goes before the caller's own text, since it tells more closely what
// failed. The result is false so that callers can return it directly.
bool Refuse(TiffFile& file, std::string& error, const std::string& fallback) {
    error = TruncatedText(file.Error().empty() ? fallback : file.Error());
    return false;
}

bool Allocate(std::vector<std::uint8_t>& buffer, std::uint64_t bytes, MemoryShare& share, std::string& error) {
    // The share is asked before the buffer grows, so a picture with huge claimed sizes is turned
    // down before its memory is allocated.
    if (!share.Take(bytes, error)) return false;
    buffer.assign(static_cast<std::size_t>(bytes), 0);
    return true;
}

// Plane p's samples of `width` pixels put into every `samples`-th place of `row`.
void Interleave(const std::uint8_t* plane, int p, int samples, int bits, std::uint32_t width, std::uint8_t* row) {
    // Works in whole bytes, so samples must have 8 or 16 bits. With three 16-bit samples, plane 1
    // of pixel 2 lands at byte (2 * 3 + 1) * 2 = 14.
    const std::size_t bytes = static_cast<std::size_t>(bits / 8);
    for (std::uint32_t x = 0; x < width; ++x)
        std::memcpy(row + (static_cast<std::size_t>(x) * samples + p) * bytes, plane + x * bytes, bytes);
}

// Decodes row by row through one scanline buffer, so memory stays at a single row however tall the
// strips are.
bool ReadStripsContig(TiffFile& file, const SampleShape& shape, const std::function<bool(int)>& wants,
                      const std::function<void(int, const std::uint8_t*)>& take, MemoryShare& share,
                      std::string& error) {
    TIFF* tiff = file.Handle();
    std::vector<std::uint8_t> row;
    // The receiver may read SampleRowBytes from the buffer, so a shorter scanline from libtiff is
    // refused before anything is decoded.
    const tmsize_t scanline = TIFFScanlineSize(tiff);
    if (scanline <= 0 || static_cast<std::uint64_t>(scanline) < SampleRowBytes(shape))
        return Refuse(file, error, "bad row size");
    if (!Allocate(row, static_cast<std::uint64_t>(scanline), share, error)) return false;
    std::uint32_t perStrip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &perStrip);
    // A file without the tag gets libtiff's default, the largest 32-bit number, which becomes one
    // strip of the whole height; a 0 becomes 1, without which the loop would never move on.
    perStrip = std::clamp<std::uint32_t>(perStrip, 1, shape.Height);
    const int height = static_cast<int>(shape.Height);
    for (int first = 0; first < height;) {
        // Added in 64 bits, so a large strip height cannot overflow. 100 rows in strips of 64 give
        // the bands [0, 64) and [64, 100).
        const int end =
            static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(first) + perStrip, shape.Height));
        // Rows after the last wanted one are not decoded: if only rows 2 and 5 of an 8-row strip
        // are wanted, rows 0 to 5 are read and 6 and 7 left.
        const int last = LastWanted(first, end, wants);
        if (last >= 0) {
            if (!StrileInFile(file, TIFFComputeStrip(tiff, static_cast<std::uint32_t>(first), 0), error)) return false;
            // Rows in a compressed strip come one after another: those before a wanted one are read too.
            for (int y = first; y <= last; ++y) {
                // An error recorded on `file` counts as a failure even when the call itself
                // reports success.
                if (TIFFReadScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0 || !file.Error().empty())
                    return Refuse(file, error, "row " + std::to_string(y) + " could not be read");
                if (wants(y)) take(y, row.data());
            }
        }
        first = end;
    }
    return true;
}

// Decodes the strips of all planes for one band into memory, as a row can be put together only
// when every plane's samples for it are there.
bool ReadStripsSeparate(TiffFile& file, const SampleShape& shape, const std::function<bool(int)>& wants,
                        const std::function<void(int, const std::uint8_t*)>& take, MemoryShare& share,
                        std::string& error) {
    TIFF* tiff = file.Handle();
    std::uint32_t perStrip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &perStrip);
    perStrip = std::clamp<std::uint32_t>(perStrip, 1, shape.Height);
    const std::uint64_t planeRow = static_cast<std::uint64_t>(shape.Width) * static_cast<std::uint64_t>(shape.Bits / 8);
    const std::uint64_t stripBytes = planeRow * perStrip;
    std::vector<std::uint8_t> strips;
    std::vector<std::uint8_t> row;
    // Each plane gets a slot of a full strip, so plane p starts at p * stripBytes in the last,
    // shorter band too.
    if (!Allocate(strips, stripBytes * static_cast<std::uint64_t>(shape.Samples), share, error) ||
        !Allocate(row, SampleRowBytes(shape), share, error))
        return false;
    const int height = static_cast<int>(shape.Height);
    for (int first = 0; first < height;) {
        const int end =
            static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(first) + perStrip, shape.Height));
        if (LastWanted(first, end, wants) >= 0) {
            // The last strip need only hold the rows left in the picture: with 100 rows in strips
            // of 64, its 36 rows are enough, though the buffer offers room for 64.
            const tmsize_t need = static_cast<tmsize_t>(planeRow * static_cast<std::uint64_t>(end - first));
            for (int p = 0; p < shape.Samples; ++p) {
                const std::uint32_t strip =
                    TIFFComputeStrip(tiff, static_cast<std::uint32_t>(first), static_cast<std::uint16_t>(p));
                if (!StrileInFile(file, strip, error)) return false;
                std::uint8_t* plane =
                    strips.data() + static_cast<std::size_t>(stripBytes) * static_cast<std::size_t>(p);
                if (TIFFReadEncodedStrip(tiff, strip, plane, static_cast<tmsize_t>(stripBytes)) < need ||
                    !file.Error().empty())
                    return Refuse(file, error, "strip " + std::to_string(strip) + " is short");
            }
            for (int y = first; y < end; ++y) {
                if (!wants(y)) continue;
                // Each pass fills one sample of every pixel, so the row is complete only after the
                // last plane, and `take` has to come after this loop.
                for (int p = 0; p < shape.Samples; ++p)
                    Interleave(strips.data() + static_cast<std::size_t>(stripBytes) * static_cast<std::size_t>(p) +
                                   static_cast<std::size_t>(planeRow) * static_cast<std::size_t>(y - first),
                               p, shape.Samples, shape.Bits, shape.Width, row.data());
                take(y, row.data());
            }
        }
        first = end;
    }
    return true;
}

// Handles both layouts: contiguous tiles count as one plane holding all samples, separate ones as
// a plane for each sample. A whole band of tiles is decoded before its rows are cut out, since a
// picture row runs through all tiles across.
bool ReadTiles(TiffFile& file, const SampleShape& shape, const std::function<bool(int)>& wants,
               const std::function<void(int, const std::uint8_t*)>& take, MemoryShare& share, std::string& error) {
    TIFF* tiff = file.Handle();
    std::uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    // Tiles beyond 16384 pixels each way are no real picture's, and their sizes could overflow below.
    if (tileWidth == 0 || tileHeight == 0 || tileWidth > 16384 || tileHeight > 16384)
        return Refuse(file, error,
                      "tiles of " + std::to_string(tileWidth) + " x " + std::to_string(tileHeight) + " pixels");
    // Rounded up, so that a partly used tile at the right edge counts: 100 pixels in tiles of 32
    // make 4.
    const std::uint64_t across = (shape.Width + static_cast<std::uint64_t>(tileWidth) - 1) / tileWidth;
    const int planes = shape.Separate ? shape.Samples : 1;
    const int planeSamples = shape.Separate ? 1 : shape.Samples;
    // Bits of one stored pixel in a tile, and the bytes of a tile's row and of a whole tile.
    const std::uint64_t pixelBits = static_cast<std::uint64_t>(planeSamples) * static_cast<std::uint64_t>(shape.Bits);
    const std::uint64_t tileRow = (tileWidth * pixelBits + 7) / 8;
    const std::uint64_t tileBytes = tileRow * tileHeight;
    // Tiles of one band for every plane, and a plane's row across the picture when planes are apart.
    std::vector<std::uint8_t> band;
    // Holds the full width of the tiles, padding at the right edge included: 4 tiles of 32 pixels
    // with three 8-bit samples take 384 bytes, of which a 100-pixel picture uses 300.
    std::vector<std::uint8_t> planeRow;
    std::vector<std::uint8_t> row;
    if (!Allocate(band, tileBytes * across * static_cast<std::uint64_t>(planes), share, error) ||
        !Allocate(planeRow, (across * tileWidth * pixelBits + 7) / 8, share, error) ||
        !Allocate(row, SampleRowBytes(shape), share, error))
        return false;
    const int height = static_cast<int>(shape.Height);
    for (int first = 0; first < height;) {
        const int end =
            static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(first) + tileHeight, shape.Height));
        if (LastWanted(first, end, wants) >= 0) {
            for (int p = 0; p < planes; ++p)
                for (std::uint64_t tx = 0; tx < across; ++tx) {
                    // libtiff finds the tile from a pixel position, hence tx * tileWidth and not
                    // tx. In the buffer the tiles lie plane by plane, left to right, at p * across
                    // + tx.
                    const std::uint32_t tile =
                        TIFFComputeTile(tiff, static_cast<std::uint32_t>(tx * tileWidth),
                                        static_cast<std::uint32_t>(first), 0, static_cast<std::uint16_t>(p));
                    if (!StrileInFile(file, tile, error)) return false;
                    std::uint8_t* at = band.data() + static_cast<std::size_t>(
                                                         tileBytes * (static_cast<std::uint64_t>(p) * across + tx));
                    // Tiles are stored at full size even where they reach past the picture's edge,
                    // so the last band must fill whole tiles too, unlike a last strip.
                    if (TIFFReadEncodedTile(tiff, tile, at, static_cast<tmsize_t>(tileBytes)) <
                            static_cast<tmsize_t>(tileBytes) ||
                        !file.Error().empty())
                        return Refuse(file, error, "tile " + std::to_string(tile) + " is short");
                }
            for (int y = first; y < end; ++y) {
                if (!wants(y)) continue;
                // Rows of a tile follow one another in the buffer, so the same offset finds row y
                // in each tile of the band.
                const std::size_t inTile = static_cast<std::size_t>(tileRow) * static_cast<std::size_t>(y - first);
                for (int p = 0; p < planes; ++p) {
                    // Tile widths are multiples of 16 pixels, so every tile's row starts on a byte.
                    for (std::uint64_t tx = 0; tx < across; ++tx)
                        std::memcpy(
                            planeRow.data() + tx * tileRow,
                            band.data() +
                                static_cast<std::size_t>(tileBytes * (static_cast<std::uint64_t>(p) * across + tx)) +
                                inTile,
                            static_cast<std::size_t>(tileRow));
                    if (shape.Separate)
                        Interleave(planeRow.data(), p, shape.Samples, shape.Bits, shape.Width, row.data());
                    else
                        std::memcpy(row.data(), planeRow.data(), row.size());
                }
                take(y, row.data());
            }
        }
        first = end;
    }
    return true;
}

}  // namespace

// Rounded up to whole bytes: 5 pixels of three 4-bit samples are 60 bits, so 8 bytes. The product
// is taken in 64 bits because width times samples times bits can pass 32.
std::uint64_t SampleRowBytes(const SampleShape& shape) {
    return (static_cast<std::uint64_t>(shape.Width) * static_cast<std::uint64_t>(shape.Samples) *
                static_cast<std::uint64_t>(shape.Bits) +
            7) /
           8;
}

// ReadSampleRows does not ask this itself, so callers should do so first. Several separate planes
// are joined in whole bytes, so three planes of 12 bits are refused, while contiguous 12-bit
// samples are accepted.
bool SampleRowsReadable(const SampleShape& shape) {
    if (shape.Bits < 1 || shape.Bits > 16 || shape.Samples < 1) return false;
    return !shape.Separate || shape.Samples == 1 || shape.Bits == 8 || shape.Bits == 16;
}

bool StrileInFile(TiffFile& file, std::uint32_t index, std::string& error) {
    TIFF* tiff = file.Handle();
    int failed = 0;
    const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, index, &failed);
    const std::uint64_t bytes = failed ? 0 : TIFFGetStrileByteCountWithErr(tiff, index, &failed);
    // Testing the byte count first keeps the subtraction from wrapping below zero, and offset +
    // bytes, which could overflow, is never formed. In a file of 1000 bytes, 300 bytes at offset
    // 700 pass and at 701 do not.
    if (failed || bytes > file.Size() || offset > file.Size() - bytes) {
        error = TruncatedText("the data of " + std::string(TIFFIsTiled(tiff) ? "tile " : "strip ") +
                              std::to_string(index) + " runs past the end of the file");
        return false;
    }
    return true;
}

bool ReadSampleRows(TiffFile& file, const SampleShape& shape, const std::function<bool(int)>& wants,
                    const std::function<void(int, const std::uint8_t*)>& take, MemoryShare& share, std::string& error) {
    // Tiles are asked about first because ReadTiles deals with separate planes itself. For strips,
    // a single separate plane is laid out just like contiguous samples and takes the cheaper
    // row-by-row way.
    if (TIFFIsTiled(file.Handle())) return ReadTiles(file, shape, wants, take, share, error);
    if (shape.Separate && shape.Samples > 1) return ReadStripsSeparate(file, shape, wants, take, share, error);
    return ReadStripsContig(file, shape, wants, take, share, error);
}

}  // namespace qelt::image::tiff
