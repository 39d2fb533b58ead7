#include "image/output/Bitmaps.h"

#include "image/preview/Digitizer.h"
#include "support/HexText.h"

namespace qelt::image {

using protocol::DisplayHeight;
using protocol::DisplayWidth;

namespace {

// Eight dots of row `y` from column `x`, the first at bit `first` and going the other way.
std::uint8_t EightDots(const Dots& dots, int x, int y, bool firstHigh) {
    unsigned value = 0;
    for (int k = 0; k < 8; ++k)
        if (DotAt(dots, x + k, y) != 0) value |= 1u << (firstHigh ? 7 - k : k);
    return static_cast<std::uint8_t>(value);
}

}  // namespace

std::string PortableBitmap(const Dots& dots) {
    std::string file = "P4\n128 64\n";
    for (int y = 0; y < DisplayHeight; ++y)
        for (int x = 0; x < DisplayWidth; x += 8) file += static_cast<char>(EightDots(dots, x, y, true));
    return file;
}

std::string XBitmap(const Dots& dots, const std::string& name) {
    std::string file = "#define " + name + "_width 128\n#define " + name + "_height 64\nstatic unsigned char " + name +
                       "_bits[] = {\n";
    int n = 0;
    for (int y = 0; y < DisplayHeight; ++y)
        for (int x = 0; x < DisplayWidth; x += 8) {
            file += (n % 16 == 0 ? "   " : "") + std::string(" 0x") + support::HexByte(EightDots(dots, x, y, false));
            file += ++n == DotCount / 8 ? "};\n" : (n % 16 == 0 ? ",\n" : ",");
        }
    return file;
}

}  // namespace qelt::image
