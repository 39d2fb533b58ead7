#include "app/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace qelt {

namespace {

bool IsRemovedSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Walks the text with the blanks, tabs and line feeds already gone, without copying it.
class SpacelessReader {
public:
    explicit SpacelessReader(std::string_view text) : text_(text) { SkipSpace(); }

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return text_[pos_]; }
    void Next() {
        ++pos_;
        SkipSpace();
    }

private:
    void SkipSpace() {
        while (pos_ < text_.size() && IsRemovedSpace(text_[pos_])) ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Clamp for exponents written with absurd digit counts; far beyond any double either way.
constexpr std::int64_t ExponentClamp = 1'000'000'000'000;

// Significant digits kept: more than the 767 that can matter for rounding to a double.
constexpr std::size_t KeptDigits = 800;

}  // namespace

std::string NumberToText(double value) {
    if (std::isnan(value)) return " nan";
    std::string text(1, value < 0 ? '-' : ' ');  // -0 takes the blank like 0
    // Fixed notation, shortest digits that read back as the same value; never locale-dependent.
    char digits[400];
    auto result = std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed);
    if (result.ec != std::errc()) return text + "0";
    return text.append(digits, result.ptr);
}

std::optional<double> TextToNumber(std::string_view text) {
    SpacelessReader in(text);
    bool negative = false;
    if (!in.AtEnd() && (in.Peek() == '+' || in.Peek() == '-')) {
        negative = in.Peek() == '-';
        in.Next();
    }
    const double zero = negative ? -0.0 : 0.0;

    // Keep the significant digits only, up to what decides the rounding of a double, and the
    // decimal exponent of the first of them: texts of any length then cost one pass.
    std::string significant;
    bool sticky = false;             // a non-zero digit was dropped beyond KeptDigits
    std::int64_t leadExponent = -1;  // decimal exponent of the first significant digit
    bool anyDigit = false;
    auto take = [&](char digit) {
        if (significant.empty() && digit == '0') return false;
        if (significant.size() < KeptDigits)
            significant += digit;
        else if (digit != '0')
            sticky = true;
        return true;
    };
    for (; !in.AtEnd() && IsDigit(in.Peek()); in.Next()) {
        anyDigit = true;
        if (take(in.Peek())) ++leadExponent;
    }
    if (!in.AtEnd() && in.Peek() == '.') {
        in.Next();
        for (; !in.AtEnd() && IsDigit(in.Peek()); in.Next()) {
            anyDigit = true;
            if (!take(in.Peek())) --leadExponent;  // a zero before the first significant digit
        }
    }
    if (!anyDigit || significant.empty()) return zero;

    if (!in.AtEnd() && (in.Peek() == 'E' || in.Peek() == 'e')) {
        in.Next();
        bool negativeExponent = false;
        if (!in.AtEnd() && (in.Peek() == '+' || in.Peek() == '-')) {
            negativeExponent = in.Peek() == '-';
            in.Next();
        }
        // Without digits after it the E is not part of the number: the mantissa stands alone.
        std::int64_t exponent = 0;
        for (; !in.AtEnd() && IsDigit(in.Peek()); in.Next())
            exponent = std::min<std::int64_t>(exponent * 10 + (in.Peek() - '0'), ExponentClamp);
        leadExponent += negativeExponent ? -exponent : exponent;
    }
    if (leadExponent > 400) return std::nullopt;  // far above the largest double
    if (leadExponent < -400) return zero;         // far below the smallest

    std::string number = negative ? "-" : "";
    number += significant[0];
    number += '.';
    number.append(significant, 1);
    if (sticky) number += '1';
    number += 'e';
    number += std::to_string(leadExponent);

    double value = 0;
    auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        if (leadExponent >= 0) return std::nullopt;  // too large for a double
        return zero;                                 // too small: it reads as zero
    }
    if (result.ec != std::errc()) return zero;
    return value;
}

}  // namespace qelt
