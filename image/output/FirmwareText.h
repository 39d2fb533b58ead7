// Page images as source text for firmware: assembler byte lines and C headers, one picture or a set.
#pragma once

#include "image/output/ByteLayout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qelt::image {

// One picture of a text: its name, a C identifier, and its bytes.
struct NamedImage {
    std::string Name;
    std::vector<std::uint8_t> Bytes;
};

// What every picture of one text shares.
struct ImageShape {
    DotSize Size;
    ByteLayout Layout = ByteLayout::PageLsb;
};

// A comment naming the size and layout, then lines of 32 bytes, "        DB 0x0A,0x0D,..." with
// `directive` in place of DB (dt makes a PIC's RETLW table), LF line ends. Each picture's block
// is labelled with its name, in order; a picture without one gets no label. No comma comes before the first byte, so assemblers
// take it; the comment is ";" but for .byte, GNU as's "/* */".
std::string AssemblerText(const std::vector<NamedImage>& images, const ImageShape& shape, const std::string& directive,
                          bool set);

enum class Storage {
    Static,  // the arrays defined static in the header: a copy in each file that uses them
    Extern,  // declared in the header, defined where NAME_IMPLEMENTATION is defined before it
};

struct CTextOptions {
    std::string Name;      // the picture's, or the set's table of pointers; a C identifier
    bool Progmem = false;  // in flash where the compiler has PROGMEM (AVR, Arduino cores)
    Storage Kind = Storage::Static;
};

// A header with the size and layout as macros and `const uint8_t` arrays; a set adds NAME_COUNT
// and the table NAME of pointers to its pictures.
std::string CHeader(const std::vector<NamedImage>& images, const ImageShape& shape, const CTextOptions& options,
                    bool set);

// The lines that define QELT_PROGMEM: PROGMEM from <avr/pgmspace.h> on AVR or from an Arduino
// core that defines it, else nothing, so that one header compiles everywhere.
std::string ProgmemMacro();

}  // namespace qelt::image
