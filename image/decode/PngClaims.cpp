/*
 * Tests a PNG header's claims from plain size to unpacked bytes and returns the first refusal that
 * applies.
 */
#include "image/decode/PngClaims.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureWork.h"

namespace qelt::image {

std::string PngClaimProblem(std::uint32_t width, std::uint32_t height, unsigned bitDepth, unsigned colourType) {
    if (width == 0 || height == 0) return "the picture claims a size of " + PictureSizeText(width, height);
    if (std::uint64_t{width} * height > static_cast<std::uint64_t>(MaxPicturePixels))
        return TooManyPixelsText(width, height);
    if (width > MaxPictureSide || height > MaxPictureSide) return SideTooLongText("PNG", width, height);
    // Grey and palette pixels, like unknown types, count as one channel.
    const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // Bits round up to whole bytes: 10 one-bit grey pixels take 2, plus the filter byte, so 3 a
    // row.
    const std::uint64_t rowBytes = (std::uint64_t{width} * channels * bitDepth + 7) / 8 + 1;  // and its filter byte
    if (rowBytes * height > MaxInflatedBytes)
        return "the picture's rows hold " + Megabytes(rowBytes * height) + " of samples, more than the " +
               Megabytes(MaxInflatedBytes) +
               " a PNG may hold to be shown without a long wait; saved with 8 bits a sample it opens";
    return {};
}

}  // namespace qelt::image
