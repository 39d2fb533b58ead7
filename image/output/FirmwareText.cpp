#include "image/output/FirmwareText.h"

#include "image/preview/Digitizer.h"
#include "support/HexText.h"

#include <cctype>

namespace qelt::image {

std::string AssemblerLines(const DisplayBuffer& buffer, const std::string& directive) {
    constexpr int PerLine = 32;
    std::string text;
    for (int i = 1; i <= ImageBytes; i += PerLine) {
        text += "        " + directive + " ";
        for (int j = 0; j < PerLine; ++j) text += (j == 0 ? "0x" : ",0x") + support::HexByte(buffer[static_cast<std::size_t>(i + j)]);
        text += '\n';
    }
    return text;
}

std::string CArray(const DisplayBuffer& buffer, const std::string& name, bool progmem) {
    std::string macro = name;
    for (char& c : macro) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string guard = macro + "_PAGE_IMAGE_H";
    std::string text =
        "/* A page image for a 128 x 64 dot display: 8 pages of 8 dot rows from the top, each page\n"
        "   128 bytes for the columns from the left; bit 0 of a byte is the top dot of its 8, and a\n"
        "   set bit is a dot that is on. */\n"
        "#ifndef " + guard + "\n#define " + guard + "\n\n#include <stdint.h>\n";
    if (progmem) text += "#include <avr/pgmspace.h>\n";
    text += "\n#define " + macro + "_WIDTH 128\n#define " + macro + "_HEIGHT 64\n#define " + macro +
            "_PAGES 8\n\nstatic const uint8_t " + name + "[" + std::to_string(ImageBytes) + "]" +
            (progmem ? " PROGMEM" : "") + " = {\n";
    constexpr int PerLine = 16;
    for (int i = 1; i <= ImageBytes; i += PerLine) {
        text += "   ";
        for (int j = 0; j < PerLine; ++j) text += " 0x" + support::HexByte(buffer[static_cast<std::size_t>(i + j)]) + ",";
        text += '\n';
    }
    text += "};\n\n#endif\n";
    return text;
}

}  // namespace qelt::image
