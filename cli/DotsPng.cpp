/*
 * Passes the dots to the PNG drawing through a callback that counts any nonzero dot as on, then
 * encodes it.
 */
#include "cli/DotsPng.h"

#include "support/png/PngFile.h"

namespace qelt::cli {

std::string DotsPng(const image::Dots& dots, int zoom, std::string& error) {
    const auto on = [&](int x, int y) { return image::DotAt(dots, x, y) != 0; };
    return support::EncodePng(support::DrawDotGrid(dots.Width(), dots.Height(), zoom, on), error);
}

}  // namespace qelt::cli
