// Fuzzes TextToNumber with any text and checks it against NumberToText where a reference exists.
#include "app/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "number_fuzzer: %s for \"%.*s\"\n", what,
                 static_cast<int>(std::min<std::size_t>(text.size(), 200)), text.data());
    std::abort();
}

// A plain integer: an optional minus sign and 1 to 15 digits, nothing else. Exact in a double.
bool PlainInteger(std::string_view text, double& value) {
    bool negative = !text.empty() && text[0] == '-';
    std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 15) return false;
    std::int64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    value = static_cast<double>(negative ? -n : n);
    return true;
}

// The shape NumberToText promises: sign position, then digits with at most one full stop.
bool WellShaped(const std::string& text) {
    if (text.size() < 2 || (text[0] != ' ' && text[0] != '-')) return false;
    if (text[1] < '0' || text[1] > '9') return false;
    int points = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '.')
            ++points;
        else if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return points <= 1 && text.back() != '.';
}

void CheckRoundTrip(double value, std::string_view input) {
    if (!std::isfinite(value)) return;
    const std::string text = qelt::NumberToText(value);
    if (!WellShaped(text)) Fail("NumberToText gave a malformed text", text);
    const auto back = qelt::TextToNumber(text);
    if (!back || *back != value) Fail("NumberToText did not read back", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = qelt::TextToNumber(text);
    if (value) {
        if (!std::isfinite(*value)) Fail("TextToNumber gave a value that is not finite", text);
        CheckRoundTrip(*value, text);
    }

    // Blanks, tabs and line feeds never change the value, wherever they stand.
    std::string spaceless;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') spaceless += c;
    const auto same = qelt::TextToNumber(spaceless);
    if (same.has_value() != value.has_value() || (value && std::memcmp(&*same, &*value, sizeof(double)) != 0))
        Fail("removing blanks changed the value", text);

    double integer = 0;
    if (PlainInteger(text, integer)) {
        if (!value || *value != integer) Fail("a plain integer read wrong", text);
        const std::string expected =
            (integer < 0 ? "-" : " ") + std::to_string(static_cast<std::int64_t>(std::fabs(integer)));
        if (qelt::NumberToText(integer) != expected) Fail("NumberToText of a whole number", text);
    }

    // The same bytes as a double: any finite value must survive the round trip.
    if (size >= sizeof(double)) {
        double raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        CheckRoundTrip(raw, text);
    }
    return 0;
}
