/*
 * Decides from the parsed header alone whether a bitmap can be read, and words the reason when it
 * cannot. BmpKindProblem tests depth, planes, compression and size in that order and returns the
 * first problem found. CompressionName only supplies a word for the refusal message.
 */
#include "image/decode/formats/BmpCheck.h"

#include "image/decode/PictureLimits.h"

namespace qelt::image::formats {

namespace {

const char* CompressionName(std::uint32_t compression) {
    switch (compression) {
        case 1:
            return "RLE8";
        case 2:
            return "RLE4";
        case 3:
            return "bit fields";
        case 4:
            return "JPEG";
        case 5:
            return "PNG";
        case 6:
            return "alpha bit fields";
        default:
            return nullptr;
    }
}

}  // namespace

std::string BmpKindProblem(const BmpInfo& info, std::int64_t height) {
    const int bits = info.Bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return "a BMP of " + std::to_string(bits) + " bits a pixel cannot be read; save it as a 24-bit BMP or a PNG";
    if (info.Planes != 1)
        return TruncatedText("the BMP header gives " + std::to_string(info.Planes) + " planes instead of 1");
    const std::uint32_t c = info.Compression;
    // Depth and compression must match as a pair: 24 bits with bit fields is refused, though each
    // is accepted in another pairing.
    const bool fits = c == BmpRgb || (c == BmpRle8 && bits == 8) || (c == BmpRle4 && bits == 4) ||
                      (c == BmpBitfields && (bits == 16 || bits == 32));
    if (!fits) {
        const char* name = CompressionName(c);
        return std::string("a BMP of ") + std::to_string(bits) + " bits a pixel with " +
               (name != nullptr ? std::string(name) : "compression " + std::to_string(c)) +
               " cannot be read; save it as an uncompressed BMP or a PNG";
    }
    if (info.Width <= 0 || height == 0) return "the picture claims a size of " + PictureSizeText(info.Width, height);
    // Width is positive by now, and BmpDecoder passes both factors from fields of at most 32 bits,
    // so the 64-bit product cannot overflow.
    if (info.Width * height > MaxPicturePixels) return TooManyPixelsText(info.Width, height);
    return {};
}

}  // namespace qelt::image::formats
