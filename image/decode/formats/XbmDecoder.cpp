#include "image/decode/formats/XbmDecoder.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/formats/CTokens.h"
#include "image/decode/formats/FileBytes.h"

#include <algorithm>
#include <vector>

namespace qelt::image::formats {

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Broken(const CToken& token, const char* where) {
    if (token.Type == CToken::End) return TruncatedText(std::string("the XBM ends ") + where);
    if (token.Type == CToken::Bad) return TruncatedText("the XBM holds " + token.Text + " " + where);
    return TruncatedText("the XBM holds '" + token.Text + "' where it should not, " + where);
}

}  // namespace

bool XbmDecoder::Claims(const std::uint8_t* head, std::size_t length) const {
    const std::string text(reinterpret_cast<const char*>(head), length);
    if (text.rfind("/* XPM */", 0) == 0) return false;  // the pixmap format, also C source
    std::size_t i = 0;
    for (;;) {
        i = text.find_first_not_of(" \t\r\n", i);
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

    // The defines, then the declaration up to its opening brace.
    std::uint64_t width = 0, height = 0;
    bool haveWidth = false, haveHeight = false, declared = false;
    CToken token = tokens.Next();
    for (; !(token.Type == CToken::Mark && token.Text == "{"); token = tokens.Next()) {
        if (token.Type == CToken::End || token.Type == CToken::Bad) return DecodeOutcome::Refused(Broken(token, "before its bits"));
        if (token.Type == CToken::Mark && token.Text == "#") {
            const CToken directive = tokens.Next();
            const CToken name = tokens.Next();
            const CToken value = tokens.Next();
            if (directive.Text != "define" || name.Type != CToken::Name || value.Type != CToken::Number)
                return DecodeOutcome::Refused(Broken(value.Type == CToken::End ? value : name, "in a #define"));
            if (name.Text == "width" || EndsWith(name.Text, "_width")) {
                width = value.Value;
                haveWidth = true;
            } else if (name.Text == "height" || EndsWith(name.Text, "_height")) {
                height = value.Value;
                haveHeight = true;
            }
            continue;
        }
        if (token.Type == CToken::Name && token.Text == "short")
            return DecodeOutcome::Refused("an X10 bitmap of 16-bit words cannot be read; save it as an X11 bitmap or a PNG");
        if (token.Type == CToken::Name && token.Text == "char") declared = true;
    }
    if (!haveWidth || !haveHeight) return DecodeOutcome::Refused("not an XBM picture: it does not define its width and height");
    if (!declared) return DecodeOutcome::Refused("not an XBM picture: its bits are not an array of char");
    if (width == 0 || height == 0) return DecodeOutcome::Refused("the picture claims a size of " + PictureSizeText(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height)));
    if (width > std::uint64_t{MaxPicturePixels} || height > std::uint64_t{MaxPicturePixels} ||
        static_cast<std::int64_t>(width * height) > MaxPicturePixels)
        return DecodeOutcome::Refused(TooManyPixelsText(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height)));

    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const std::size_t rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
    const std::uint64_t needed = rowBytes * height;
    // Each byte takes two characters at least (a digit and a comma or the brace): a file shorter
    // than that is refused before the row is allocated.
    if (in.Left() < 2 * needed)
        return DecodeOutcome::Refused(TruncatedText("the XBM holds fewer than its " + std::to_string(needed) + " bytes"));
    MemoryShare memory;
    std::string error;
    if (!memory.Take(rowBytes + 4 * static_cast<std::uint64_t>(w), error)) return DecodeOutcome::Refused(error);
    std::vector<std::uint8_t> bits(rowBytes);
    std::vector<std::uint8_t> rgba(4 * static_cast<std::size_t>(w));

    sink.Begin({w, h, turn});
    std::uint64_t got = 0;
    for (;;) {
        token = tokens.Next();
        if (token.Type == CToken::Mark && token.Text == "}") break;
        if (token.Type != CToken::Number) return DecodeOutcome::Refused(Broken(token, "among its bits"));
        if (token.Value > 255) return DecodeOutcome::Refused(TruncatedText("an XBM byte of " + std::to_string(token.Value) + " is above 255"));
        if (got < needed) {
            bits[got % rowBytes] = static_cast<std::uint8_t>(token.Value);
            if (++got % rowBytes == 0) {
                const int y = static_cast<int>(got / rowBytes) - 1;
                if (sink.Wants(y)) {
                    // The first pixel in the lowest bit; a set bit is black.
                    for (int x = 0; x < w; ++x) {
                        const std::uint8_t v = (bits[static_cast<std::size_t>(x / 8)] >> (x % 8)) & 1 ? 0 : 255;
                        std::uint8_t* to = &rgba[4 * static_cast<std::size_t>(x)];
                        to[0] = to[1] = to[2] = v;
                        to[3] = 255;
                    }
                    sink.Take(y, rgba.data());
                }
            }
        }
        token = tokens.Next();
        if (token.Type == CToken::Mark && token.Text == "}") break;
        if (!(token.Type == CToken::Mark && token.Text == ",")) return DecodeOutcome::Refused(Broken(token, "among its bits"));
    }
    if (got < needed)
        return DecodeOutcome::Refused(TruncatedText("the XBM holds " + std::to_string(got) + " of its " + std::to_string(needed) + " bytes"));
    token = tokens.Next();
    if (!(token.Type == CToken::Mark && token.Text == ";")) return DecodeOutcome::Refused(Broken(token, "after its bits"));
    return DecodeOutcome::Decoded();
}

}  // namespace qelt::image::formats
