/*
 * Builds firmware source as strings: labelled byte lines for an assembler, or a C header of macros
 * and arrays. Both builders put the same wording about the shape into a wrapped comment, then add
 * the pictures in the order given. The header builder collects definitions apart from
 * declarations, so they can go inside the include guard or after it.
 */
#include "image/output/FirmwareText.h"

#include "support/HexText.h"

#include <cctype>

namespace qelt::image {

namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Words filled into lines of at most 100 characters, the first line already `column` long and
// each later one begun with `lead`.
std::string Wrapped(const std::string& words, std::size_t column, const std::string& lead) {
    constexpr std::size_t Width = 100;
    std::string text;
    bool lineStart = true;
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string::npos) end = words.size();
        const std::size_t length = end - start;
        // The 1 is the space before the word: from column 95 a word of 4 characters ends at 100
        // and stays, one of 5 moves down. The first word of a line is placed whatever its length,
        // so an overlong one runs past the limit.
        if (!lineStart && column + 1 + length > Width) {
            text += "\n" + lead;
            column = lead.size();
            lineStart = true;
        }
        if (!lineStart) {
            text += ' ';
            ++column;
        }
        text.append(words, start, length);
        column += length;
        lineStart = false;
        start = end + 1;
    }
    return text;
}

std::string SizeWords(const ImageShape& shape) {
    return std::to_string(shape.Size.Width) + " x " + std::to_string(shape.Size.Height) + " dots, " +
           std::to_string(ByteCount(shape.Size, shape.Layout)) + " bytes in " + LayoutName(shape.Layout) +
           " order: " + LayoutDescription(shape.Layout) + "; a set bit is a dot that is on.";
}

std::string AssemblerComment(const std::string& words, bool gnu) {
    // The starting columns 3 and 2 are the lengths of the opening marks. A ; comment ends with its
    // line, so each continuation needs the mark again, while the block form only indents.
    if (gnu) return "/* " + Wrapped(words, 3, "   ") + " */\n";
    return "; " + Wrapped(words, 2, "; ") + "\n";
}

std::string ByteLines(const std::vector<std::uint8_t>& bytes, const std::string& directive) {
    constexpr std::size_t PerLine = 32;
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += PerLine) {
        text += "        " + directive + " ";
        for (std::size_t j = i; j < bytes.size() && j < i + PerLine; ++j) {
            text += j == i ? "0x" : ",0x";
            support::AppendHexByte(text, bytes[j]);
        }
        text += '\n';
    }
    return text;
}

std::string ArrayBody(const std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t PerLine = 16;
    std::string text = " = {\n";
    for (std::size_t i = 0; i < bytes.size(); i += PerLine) {
        text += "   ";
        for (std::size_t j = i; j < bytes.size() && j < i + PerLine; ++j) {
            // Every byte is followed by a comma, the last included, which a C initializer allows,
            // so no byte needs a case of its own.
            text += " 0x";
            support::AppendHexByte(text, bytes[j]);
            text += ",";
        }
        text += '\n';
    }
    return text + "};\n";
}

std::string Macros(const std::string& macro, const ImageShape& shape) {
    const bool pages = shape.Layout == ByteLayout::PageLsb || shape.Layout == ByteLayout::PageMsb;
    const std::size_t bytes = ByteCount(shape.Size, shape.Layout);
    std::string text = "#define " + macro + "_WIDTH " + std::to_string(shape.Size.Width) + "\n#define " + macro +
                       "_HEIGHT " + std::to_string(shape.Size.Height) + "\n";
    // Both counts round up to whole groups of 8 dots: a height of 20 gives 27 / 8 = 3 pages, a
    // width of 122 gives 129 / 8 = 16 row bytes.
    if (pages)
        text += "#define " + macro + "_PAGES " + std::to_string((shape.Size.Height + 7) / 8) + "\n";
    else
        text += "#define " + macro + "_ROW_BYTES " + std::to_string((shape.Size.Width + 7) / 8) + "\n";
    text += "#define " + macro + "_BYTES " + std::to_string(bytes) + "\n";
    text += "#define " + macro + "_LAYOUT_" + Upper(LayoutName(shape.Layout)) + " 1\n";
    // A hyphen cannot stand in a macro name, so the whole text is swept once at the end. The
    // macros CHeader builds itself do not pass through here, so its name must already be an
    // identifier.
    for (char& c : text)
        if (c == '-') c = '_';
    return text;
}

}  // namespace

std::string AssemblerText(const std::vector<NamedImage>& images, const ImageShape& shape, const std::string& directive,
                          bool set) {
    const bool gnu = directive == ".byte";
    std::string words = set ? std::to_string(images.size()) + " pictures, each " : "";
    std::string text = AssemblerComment(words + SizeWords(shape), gnu);
    for (const NamedImage& image : images) {
        if (!image.Name.empty()) text += image.Name + ":\n";
        text += ByteLines(image.Bytes, directive);
    }
    return text;
}

std::string ProgmemMacro() {
    // The outer test lets several such headers meet in one source file and keeps a definition made
    // beforehand. AVR is tested before PROGMEM because there the macro comes from pgmspace.h,
    // which must be included first.
    return "#ifndef QELT_PROGMEM\n"
           "#if defined(__AVR__)\n"
           "#include <avr/pgmspace.h>\n"
           "#define QELT_PROGMEM PROGMEM\n"
           "#elif defined(PROGMEM)\n"
           "#define QELT_PROGMEM PROGMEM\n"
           "#else\n"
           "#define QELT_PROGMEM\n"
           "#endif\n"
           "#endif\n";
}

std::string CHeader(const std::vector<NamedImage>& images, const ImageShape& shape, const CTextOptions& options,
                    bool set) {
    const std::string macro = Upper(options.Name);
    const bool external = options.Kind == Storage::Extern;
    // The length comes from the shape, not from the picture's bytes, so the two must agree: C
    // fills a short initializer with zeros and rejects one that is too long.
    const std::string size = "[" + std::to_string(ByteCount(shape.Size, shape.Layout)) + "]";
    const std::string flash = options.Progmem ? " QELT_PROGMEM" : "";

    std::string about = options.Name + ": " +
                        (set ? std::to_string(images.size()) + " pictures for a monochrome display, each "
                             : "a picture for a monochrome display, ") +
                        SizeWords(shape);
    if (options.Progmem)
        about +=
            " QELT_PROGMEM puts the bytes in an AVR's flash (read them with pgm_read_byte) and is PROGMEM where an "
            "Arduino core defines it, nothing elsewhere.";
    if (external)
        about += " Define " + macro +
                 "_IMPLEMENTATION in one source file of the program before it includes this header; that file holds "
                 "the bytes.";
    const std::string guard = macro + "_PAGE_IMAGE_H";
    std::string text =
        "/* " + Wrapped(about, 3, "   ") + " */\n#ifndef " + guard + "\n#define " + guard + "\n\n#include <stdint.h>\n";
    if (options.Progmem) text += ProgmemMacro();
    text += "\n" + Macros(macro, shape);
    if (set) text += "#define " + macro + "_COUNT " + std::to_string(images.size()) + "\n";
    text += "\n";

    // The table carries no QELT_PROGMEM even when the arrays do, so its pointers are read as
    // ordinary data and only the bytes behind them need pgm_read_byte.
    const std::string table = "const uint8_t *const " + options.Name + "[" + std::to_string(images.size()) + "]";
    std::string definitions;
    for (const NamedImage& image : images) {
        const std::string array = "const uint8_t " + image.Name + size + flash;
        // In C++ this declaration also gives the later definition external linkage; a const array
        // is otherwise local to its file.
        if (external) text += "extern " + array + ";\n";
        definitions += (external ? "" : "static ") + array + ArrayBody(image.Bytes) + "\n";
    }
    if (set) {
        std::string pointers = "= {";
        for (std::size_t i = 0; i < images.size(); ++i) pointers += (i == 0 ? "" : ", ") + images[i].Name;
        pointers += "};";
        if (external) text += "extern " + table + ";\n";
        const std::string start = (external ? "" : "static ") + table + " ";
        definitions += start + Wrapped(pointers, start.size(), "    ") + "\n";
    }
    if (!external) return text + definitions + "#endif\n";
    const std::string implementation = macro + "_IMPLEMENTATION";
    // The definitions stand after the end of the include guard, so a file that has already
    // included the header can define the IMPLEMENTATION macro and include it again to get them.
    // The IMPLEMENTED macro keeps a further inclusion from defining the arrays twice.
    return text + "\n#endif\n\n#if defined(" + implementation + ") && !defined(" + macro + "_IMPLEMENTED)\n#define " +
           macro + "_IMPLEMENTED\n\n" + definitions + "#endif\n";
}

}  // namespace qelt::image
