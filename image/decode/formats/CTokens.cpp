/*
 * Splits C source text into tokens, one for each call of Next. White space and comments are passed
 * over first, then the first character left decides between a name, a number and a mark. A token
 * ends only when the character after it has been read, so that one is handed back through Unget
 * for the next call. The end of the data gives an End token.
 */
#include "image/decode/formats/CTokens.h"

#include <algorithm>

namespace qelt::image::formats {

namespace {

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsNameStart(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
int HexDigit(int c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

CToken CTokens::Next() {
    int c = Get();
    for (;;) {
        while (IsSpace(c)) c = Get();
        if (c != '/') break;
        const int d = Get();
        if (d == '*') {
            int previous = 0;
            for (c = Get(); c >= 0 && !(previous == '*' && c == '/'); c = Get()) previous = c;
            if (c < 0) return {CToken::Bad, "an unclosed comment"};
            c = Get();
        } else if (d == '/') {
            while (c >= 0 && c != '\n') c = Get();
        } else {
            Unget(d);
            return {CToken::Mark, "/"};
        }
    }
    if (c < 0) return {};
    CToken token;
    if (IsNameStart(c)) {
        token.Type = CToken::Name;
        for (; IsNameStart(c) || IsDigit(c); c = Get()) token.Text += static_cast<char>(c);
        Unget(c);
        return token;
    }
    if (IsDigit(c)) {
        token.Type = CToken::Number;
        int base = 10;
        // A leading 0 picks the base: 0x1F is 31 and 017 is 15. A lone 0 keeps the value 0.
        if (c == '0') {
            c = Get();
            if (c == 'x' || c == 'X') {
                base = 16;
                c = Get();
                if (HexDigit(c) < 0) return {CToken::Bad, "0x without digits"};
            } else {
                base = 8;
            }
        }
        // The cap also prevents wrapping: 2^32 times 16 plus 15 fits in 64 bits, and a capped
        // value stays capped.
        for (int digit; (digit = HexDigit(c)) >= 0 && digit < base; c = Get())
            token.Value = std::min<std::uint64_t>(
                token.Value * static_cast<unsigned>(base) + static_cast<unsigned>(digit), std::uint64_t{1} << 32);
        // A digit too large for the base stops the loop above and is caught here, so 08 is
        // malformed.
        if (IsNameStart(c) || IsDigit(c)) {
            // A suffix (u, L) is allowed; anything else joined to the number is not.
            while (c == 'u' || c == 'U' || c == 'l' || c == 'L') c = Get();
            if (IsNameStart(c) || IsDigit(c)) return {CToken::Bad, "a malformed number"};
        }
        Unget(c);
        return token;
    }
    return {CToken::Mark, std::string(1, static_cast<char>(c))};
}

}  // namespace qelt::image::formats
