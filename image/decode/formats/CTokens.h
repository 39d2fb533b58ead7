// The tokens of a C source file as an XBM holds it: names, numbers and single marks.
#pragma once

#include "image/decode/formats/FileBytes.h"

#include <cstdint>
#include <string>

namespace qelt::image::formats {

struct CToken {
    enum Kind { End, Name, Number, Mark, Bad } Type = End;
    std::string Text;         // a name, or the mark
    std::uint64_t Value = 0;  // a number's value, capped at 2^32
};

// Reads tokens, passing over white space and comments (/* */ and //).
class CTokens {
public:
    explicit CTokens(FileBytes& in) : in_(in) {}
    CToken Next();

private:
    int Get() {
        if (back_ >= 0) {
            const int c = back_;
            back_ = -1;
            return c;
        }
        return in_.Next();
    }
    void Unget(int c) { back_ = c; }

    FileBytes& in_;
    int back_ = -1;
};

}  // namespace qelt::image::formats
