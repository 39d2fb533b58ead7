/*
 * Reads an XBM picture by parsing it as the small piece of C source it is. ReadDeclaration
 * consumes tokens up to the opening brace and yields a checked size; ReadBits carries on from the
 * same token stream, gathering bytes into one row buffer and sending each finished row to the
 * sink. The functions share the position in CTokens, so they have to run in that order. Rows are
 * delivered while the list is still being parsed, so a refusal can follow rows the sink has
 * already taken.
 */
#include "image/decode/formats/XbmDecoder.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/formats/CTokens.h"
#include "image/decode/formats/FileBytes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qelt::image::formats {

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Words the refusal by the kind of token: the file's end, something the tokenizer could not
// accept, or a valid token in the wrong place. `where` finishes the sentence, so it has to read on
// from all three.
std::string Broken(const CToken& token, const char* where) {
    if (token.Type == CToken::End) return TruncatedText(std::string("the XBM ends ") + where);
    if (token.Type == CToken::Bad) return TruncatedText("the XBM holds " + token.Text + " " + where);
    return TruncatedText("the XBM holds '" + token.Text + "' where it should not, " + where);
}

bool IsMark(const CToken& token, const char* mark) { return token.Type == CToken::Mark && token.Text == mark; }

// The defines, then the declaration up to its opening brace: the size, checked.
bool ReadDeclaration(CTokens& tokens, std::uint64_t& width, std::uint64_t& height, std::string& error) {
    // The size and the char type may turn up in any order before the brace, so they are only noted
    // here and judged together after the loop.
    bool haveWidth = false, haveHeight = false, declared = false;
    for (CToken token = tokens.Next(); !IsMark(token, "{"); token = tokens.Next()) {
        // Without this test a file that has no opening brace would never satisfy the loop's
        // condition.
        if (token.Type == CToken::End || token.Type == CToken::Bad) {
            error = Broken(token, "before its bits");
            return false;
        }
        if (IsMark(token, "#")) {
            const CToken directive = tokens.Next();
            const CToken name = tokens.Next();
            const CToken value = tokens.Next();
            if (directive.Text != "define" || name.Type != CToken::Name || value.Type != CToken::Number) {
                error = Broken(value.Type == CToken::End ? value : name, "in a #define");
                return false;
            }
            // The prefix is free, so both "width" and "cat_width" set the width. A later define
            // replaces an earlier one, and numeric defines of other names are read and ignored.
            if (name.Text == "width" || EndsWith(name.Text, "_width")) {
                width = value.Value;
                haveWidth = true;
            } else if (name.Text == "height" || EndsWith(name.Text, "_height")) {
                height = value.Value;
                haveHeight = true;
            }
            continue;
        }
        if (token.Type == CToken::Name && token.Text == "short") {
            error = "an X10 bitmap of 16-bit words cannot be read; save it as an X11 bitmap or a PNG";
            return false;
        }
        // Other words and marks of the declaration, such as static, the array's name and its
        // brackets, pass through the loop unchecked.
        if (token.Type == CToken::Name && token.Text == "char") declared = true;
    }
    // The first failed test words the refusal. Each side is held to the pixel limit before the two
    // are multiplied, as the 64-bit product of unbounded values could wrap round to a small
    // number.
    if (!haveWidth || !haveHeight)
        error = "not an XBM picture: it does not define its width and height";
    else if (!declared)
        error = "not an XBM picture: its bits are not an array of char";
    else if (width == 0 || height == 0)
        error = "the picture claims a size of " +
                PictureSizeText(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height));
    else if (width > std::uint64_t{MaxPicturePixels} || height > std::uint64_t{MaxPicturePixels} ||
             static_cast<std::int64_t>(width * height) > MaxPicturePixels)
        error = TooManyPixelsText(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height));
    return error.empty();
}

// A row's bits as pixels: the first pixel in the lowest bit; a set bit is black.
void BitsRow(const std::uint8_t* bits, int w, std::uint8_t* rgba) {
    // A first byte of 0x05 makes pixels 0 and 2 black and the rest of its eight white; pixel 10 is
    // bit 2 of byte 1.
    for (int x = 0; x < w; ++x) {
        const std::uint8_t v = (bits[static_cast<std::size_t>(x / 8)] >> (x % 8)) & 1 ? 0 : 255;
        std::uint8_t* to = &rgba[4 * static_cast<std::size_t>(x)];
        to[0] = to[1] = to[2] = v;
        to[3] = 255;
    }
}

// The bytes up to the closing brace, counted in `got`; each row the sink wants goes to it as its
// last byte arrives. Bytes past the picture's `needed` are read and dropped.
bool ReadBits(CTokens& tokens, std::uint64_t needed, std::vector<std::uint8_t>& bits, std::vector<std::uint8_t>& rgba,
              RowSink& sink, std::uint64_t& got, std::string& error) {
    // The row's dimensions are taken from the buffers, so the caller must size both for exactly
    // one row. An empty `bits` would make the remainder below divide by zero.
    const std::size_t rowBytes = bits.size();
    const int w = static_cast<int>(rgba.size() / 4);
    for (;;) {
        CToken token = tokens.Next();
        // A brace is accepted here as well as after a number, which allows a trailing comma. It
        // also lets an empty list through with `got` at 0, for the caller's count to refuse.
        if (IsMark(token, "}")) return true;
        if (token.Type != CToken::Number) {
            error = Broken(token, "among its bits");
            return false;
        }
        if (token.Value > 255) {
            error = TruncatedText("an XBM byte of " + std::to_string(token.Value) + " is above 255");
            return false;
        }
        // Stopping `got` at `needed` keeps y below the height, however many bytes follow.
        if (got < needed) {
            bits[got % rowBytes] = static_cast<std::uint8_t>(token.Value);
            // With 2 bytes a row, the fourth byte brings `got` to 4, which completes row 4 / 2 - 1
            // = 1. The buffer is then overwritten from its start by the next row.
            if (++got % rowBytes == 0) {
                const int y = static_cast<int>(got / rowBytes) - 1;
                if (sink.Wants(y)) {
                    BitsRow(bits.data(), w, rgba.data());
                    sink.Take(y, rgba.data());
                }
            }
        }
        token = tokens.Next();
        if (IsMark(token, "}")) return true;
        if (!IsMark(token, ",")) {
            error = Broken(token, "among its bits");
            return false;
        }
    }
}

}  // namespace

bool XbmDecoder::Claims(const std::uint8_t* head, std::size_t length) const {
    const std::string text(reinterpret_cast<const char*>(head), length);
    if (text.rfind("/* XPM */", 0) == 0) return false;  // the pixmap format, also C source
    std::size_t i = 0;
    for (;;) {
        i = text.find_first_not_of(" \t\r\n", i);
        // The npos test has to come first, because compare throws when its position is past the
        // end of the text.
        if (i == std::string::npos || text.compare(i, 2, "/*") != 0) break;
        const std::size_t end = text.find("*/", i + 2);
        if (end == std::string::npos) return true;  // a leading comment longer than the head
        i = end + 2;
    }
    return i != std::string::npos && text.compare(i, 7, "#define") == 0;
}

DecodeOutcome XbmDecoder::DecodePicture(const PictureFile& file, Orientation turn, RowSink& sink) {
    FileBytes in(file);
    CTokens tokens(in);
    std::uint64_t width = 0, height = 0;
    std::string error;
    if (!ReadDeclaration(tokens, width, height, error)) return DecodeOutcome::Refused(error);

    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // Bits are rounded up to whole bytes for each row: a picture 10 wide and 3 high has 2 bytes a
    // row and needs 6.
    const std::size_t rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
    const std::uint64_t needed = rowBytes * height;
    // Each byte takes two characters at least (a digit and a comma or the brace): a file shorter
    // than that is refused before the row is allocated.
    if (in.Left() < 2 * needed)
        return DecodeOutcome::Refused(
            TruncatedText("the XBM holds fewer than its " + std::to_string(needed) + " bytes"));
    MemoryShare memory;
    if (!memory.Take(rowBytes + 4 * static_cast<std::uint64_t>(w), error)) return DecodeOutcome::Refused(error);
    std::vector<std::uint8_t> bits(rowBytes);
    std::vector<std::uint8_t> rgba(4 * static_cast<std::size_t>(w));

    sink.Begin({w, h, turn});
    std::uint64_t got = 0;
    if (!ReadBits(tokens, needed, bits, rgba, sink, got, error)) return DecodeOutcome::Refused(error);
    // A list that closes early is well formed to ReadBits, so the shortfall shows only in the
    // count.
    if (got < needed)
        return DecodeOutcome::Refused(
            TruncatedText("the XBM holds " + std::to_string(got) + " of its " + std::to_string(needed) + " bytes"));
    // The semicolon is required even when all the rows have arrived; whatever follows it is not
    // looked at.
    const CToken end = tokens.Next();
    if (!IsMark(end, ";")) return DecodeOutcome::Refused(Broken(end, "after its bits"));
    return DecodeOutcome::Decoded();
}

}  // namespace qelt::image::formats
