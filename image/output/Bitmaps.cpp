#include "image/output/Bitmaps.h"

#include "image/output/ByteLayout.h"
#include "image/output/FirmwareText.h"
#include "support/HexText.h"

namespace qelt::image {

std::string PortableBitmap(const Dots& dots) {
    const std::vector<std::uint8_t> rows = PackBytes(dots, ByteLayout::RowsMsb);
    return "P4\n" + std::to_string(dots.Width()) + " " + std::to_string(dots.Height()) + "\n" +
           std::string(rows.begin(), rows.end());
}

std::string XBitmap(const Dots& dots, const std::string& name, bool progmem) {
    const std::vector<std::uint8_t> rows = PackBytes(dots, ByteLayout::RowsLsb);
    // The two sizes come first: readers take them from the first two lines.
    std::string file = "#define " + name + "_width " + std::to_string(dots.Width()) + "\n#define " + name + "_height " +
                       std::to_string(dots.Height()) + "\n";
    // X11's and ImageMagick's readers take only "static unsigned char" or "static char": the
    // const array in flash is for firmware.
    if (progmem)
        file += ProgmemMacro() + "static const unsigned char " + name + "_bits[] QELT_PROGMEM = {\n";
    else
        file += "static unsigned char " + name + "_bits[] = {\n";
    for (std::size_t n = 0; n < rows.size(); ++n) {
        file += (n % 16 == 0 ? "   " : "") + std::string(" 0x");
        support::AppendHexByte(file, rows[n]);
        file += n + 1 == rows.size() ? "};\n" : (n % 16 == 15 ? ",\n" : ",");
    }
    return file;
}

}  // namespace qelt::image
