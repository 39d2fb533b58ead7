/*
 * Measures what a TIFF asks for before its pixels are decoded. CountTiffPages follows the chain of
 * directories with plain reads of the stream, without libtiff, and rewinds the stream when done.
 * PageWorkRefusal reads the tags of the handle's current directory, so the wanted page must be
 * selected first; it returns the text of the first limit the page breaks, or an empty string.
 */
#include "image/decode/tiff/TiffLimits.h"

#include "image/decode/PictureWork.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace qelt::image::tiff {

namespace {

// A short read counts as a failure, and the stream is left wherever the read ended.
bool ReadAt(std::FILE* stream, std::uint64_t offset, std::uint8_t* into, std::size_t count) {
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(into, 1, count, stream) == count;
}

}  // namespace

int CountTiffPages(const PictureFile& file) {
    std::uint8_t head[16] = {};
    // Big TIFF has a 16-byte header and classic TIFF one of 8, so a tiny classic file gets a
    // second try.
    const bool read = ReadAt(file.Stream, 0, head, sizeof head) || ReadAt(file.Stream, 0, head, 8);
    std::rewind(file.Stream);
    if (!read) return 0;
    const bool little = head[0] == 'I';
    const bool big = (little ? head[2] : head[3]) == 43;
    // Puts an integer together in the file's byte order: big-endian 00 2A takes p[1] first and
    // then p[0] << 8, giving 42.
    const auto value = [little](const std::uint8_t* p, int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= std::uint64_t{p[little ? i : bytes - 1 - i]} << (8 * i);
        return v;
    };
    const int countBytes = big ? 8 : 2, linkBytes = big ? 8 : 4, entryBytes = big ? 20 : 12;
    std::uint64_t directory = big ? value(head + 8, 8) : value(head + 4, 4);
    std::unordered_set<std::uint64_t> seen;
    int pages = 0;
    std::uint8_t field[8];
    // The set ends a chain that loops back, and <= lets the count reach MaxTiffPages + 1, by which
    // the caller knows there are too many.
    while (directory != 0 && pages <= MaxTiffPages && seen.insert(directory).second) {
        if (directory >= file.Size || !ReadAt(file.Stream, directory, field, static_cast<std::size_t>(countBytes)))
            break;
        const std::uint64_t entries = value(field, countBytes);
        // The link follows the entries: a classic directory at 8 with 10 entries has it at 8 + 2 +
        // 120 = 130.
        const std::uint64_t link =
            directory + static_cast<std::uint64_t>(countBytes) + entries * static_cast<std::uint64_t>(entryBytes);
        // The entry count is tested by itself because a huge one could wrap the sum above back
        // into the file.
        if (entries > file.Size || link >= file.Size ||
            !ReadAt(file.Stream, link, field, static_cast<std::size_t>(linkBytes))) {
            ++pages;  // its entries were there to read; the chain ends with it
            break;
        }
        ++pages;
        directory = value(field, linkBytes);
    }
    std::rewind(file.Stream);
    return pages;
}

std::string PageWorkRefusal(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::uint64_t fileBytes) {
    if (width > MaxPictureSide || height > MaxPictureSide) return SideTooLongText("TIFF", width, height);
    std::uint16_t bits = 1, samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // Rows are rounded up to whole bytes: 100 pixels of 3 one-bit samples take 307 / 8 = 38.
    const std::uint64_t rowBytes = (std::uint64_t{width} * samples * bits + 7) / 8;
    if (rowBytes * height > MaxInflatedBytes)
        return TooManyInflatedBytesText("TIFF", rowBytes * height) + "; saved with 8 bits a sample it opens";
    // Every block of a JPEG's first component takes a DC code of at least one bit, as in a JPEG
    // file: strips that share their data decode a picture from nothing (10954 x 10954 from 27 KB
    // took a second).
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    // Blocks are 8 x 8 pixels, with partial ones counted whole. A side of 10954 gives 1370, so the
    // square has 1876900 blocks and needs at least 234612 bytes.
    const std::uint64_t blocks = (std::uint64_t{width} + 7) / 8 * ((std::uint64_t{height} + 7) / 8);
    if ((compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG) && fileBytes < blocks / 8)
        return TruncatedText("a JPEG-compressed TIFF of " + PictureSizeText(width, height) + " needs at least " +
                             std::to_string(blocks / 8) + " bytes; the file has " + std::to_string(fileBytes));
    const bool tiled = TIFFIsTiled(tiff) != 0;
    const std::uint64_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    if (pieces > MaxTiffPieces)
        return TooManyText(tiled ? "tiles in a page" : "strips in a page", MaxTiffPieces,
                           tiled ? "saved with larger tiles it opens" : "saved with larger strips it opens");
    if (tiled) {
        std::uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
        // A page side of 1500 allows tiles up to 1504, its size rounded up to 16; a side of 300
        // still allows 1024.
        const auto fits = [](std::uint32_t tile, std::uint32_t side) {
            return tile <= std::max<std::uint64_t>(PlainTileSide, (std::uint64_t{side} + 15) / 16 * 16);
        };
        // libtiff decodes a tile whole: one far larger than the page is memory for pixels that are not there.
        if (!fits(tileWidth, width) || !fits(tileHeight, height))
            return "the TIFF's tiles of " + PictureSizeText(tileWidth, tileHeight) + " are far larger than its " +
                   PictureSizeText(width, height) + "; saved with smaller tiles it opens";
    }
    return {};
}

}  // namespace qelt::image::tiff
