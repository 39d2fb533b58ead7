/*
 * Reads the picture options out of parsed arguments into the tone, geometry and frame settings of
 * a PictureChoice. ReadPictureOptions stops at the first complaint, by which time the choice may
 * be partly filled, so it is fit for use only after an empty result. Settings whose option is
 * absent keep the value the choice came with, except the inverse and geometry flags, which are set
 * afresh.
 */
#include "cli/PictureOptions.h"

#include "support/ListText.h"
#include "support/WholeNumber.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace qelt::cli {

namespace {

std::string OutOfRange(const std::string& option, const std::string& value, const char* range) {
    return option + " takes " + range + ", not '" + value + "'";
}

// An absent option is a success that leaves `out` alone, so the caller's default stands. Both
// limits are themselves allowed.
bool Ranged(const ParsedArgs& parsed, const char* option, double low, double high, const char* range, double& out,
            std::string& complaint) {
    const std::string* value = parsed.Last(option);
    if (value == nullptr) return true;
    const std::optional<double> number = Number(*value);
    if (!number || *number < low || *number > high) {
        complaint = OutOfRange(option, *value, range);
        return false;
    }
    out = *number;
    return true;
}

std::string ReadThreshold(const std::string& value, image::Tone& tone) {
    if (value == "auto") {
        tone.AutoThreshold = true;
        return {};
    }
    // The sign is cut off before the number is read, and the upper limit follows the unit: "50%"
    // becomes 127.5 and "100%" becomes 255, while a plain "300" is refused.
    const bool percent = !value.empty() && value.back() == '%';
    const std::optional<double> number = Number(percent ? value.substr(0, value.size() - 1) : value);
    if (!number || *number < 0 || *number > (percent ? 100 : 255))
        return OutOfRange("--threshold", value, "0 to 255, 0% to 100% or auto");
    tone.Threshold = percent ? *number * 255 / 100 : *number;
    return {};
}

}  // namespace

std::optional<double> Number(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    // from_chars may stop early, so the end is compared to refuse "1.5x", and it accepts "inf" and
    // "nan", which isfinite turns away. Empty text fails as well.
    if (ec != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string ReadPictureOptions(const ParsedArgs& parsed, PictureChoice& choice) {
    image::Preparation& p = choice.Page.Prepare;
    image::Tone& tone = p.Levels;
    image::Geometry& shape = p.Shape;
    choice.Page.Inverse = parsed.Has("--inverse");
    std::string complaint;

    if (const std::string* value = parsed.Last("--threshold")) {
        if (complaint = ReadThreshold(*value, tone); !complaint.empty()) return complaint;
    }
    int index = 0;
    if (!Choose(parsed, "--dither", "floyd-steinberg|atkinson|bayer", index, complaint)) return complaint;
    // The list has no entry for the enum's value 0, so the place moves up by one: bayer, at place
    // 2, becomes 3.
    if (parsed.Has("--dither")) tone.Method = static_cast<image::Dither>(index + 1);
    if (parsed.Has("--dither") && parsed.Has("--threshold")) return "--threshold and --dither cannot be used together";
    if (!Ranged(parsed, "--brightness", -100, 100, "a number from -100 to 100", tone.Brightness, complaint) ||
        !Ranged(parsed, "--contrast", -100, 100, "a number from -100 to 100", tone.Contrast, complaint) ||
        !Ranged(parsed, "--gamma", 0.1, 10, "a number from 0.1 to 10", tone.Gamma, complaint))
        return complaint;

    bool geometry = false;
    if (!Choose(parsed, "--fit", "stretch|contain|cover|none", index, complaint)) return complaint;
    if (parsed.Has("--fit")) {
        shape.Placement = static_cast<image::Fit>(index);
        geometry = true;
    }
    if (const std::string* value = parsed.Last("--offset")) {
        // Without a comma the whole text is read as X and Y stays empty, so "10" is refused, while
        // "10,-4" gives 10 and -4.
        const std::size_t comma = value->find(',');
        const std::optional<int> x = support::ReadWholeNumber(value->substr(0, comma), -4096, 4096);
        const std::optional<int> y =
            comma == std::string::npos ? std::nullopt : support::ReadWholeNumber(value->substr(comma + 1), -4096, 4096);
        if (!x || !y) return OutOfRange("--offset", *value, "X,Y in whole dots (such as 10,-4)");
        shape.OffsetX = *x;
        shape.OffsetY = *y;
        geometry = true;
    }
    if (!Choose(parsed, "--rotate", "0|90|180|270", index, complaint)) return complaint;
    if (parsed.Has("--rotate")) {
        // The choices rise in steps of 90, so the place gives the angle: "270" is at place 3.
        shape.Rotate = 90 * index;
        geometry = true;
    }
    // Goes through all the options given, because each --flip counts and not just the last. Each
    // toggles its axis: h then v flips both, and h twice cancels out.
    for (const auto& [name, value] : parsed.Given) {
        if (name != "--flip") continue;
        const int flip = support::ListIndex("h|v", value);
        if (flip < 0) return UnknownValue("--flip", value, "h|v");
        (flip == 0 ? shape.FlipH : shape.FlipV) ^= true;
        geometry = true;
    }
    if (!Choose(parsed, "--background", "white|black", index, complaint)) return complaint;
    if (parsed.Has("--background")) {
        shape.BlackBackground = index == 1;
        geometry = true;
    }
    // True once a geometry option was given, even with its default value; --size is read
    // afterwards and does not count.
    p.GeometryGiven = geometry;

    if (complaint = ReadSize(parsed, shape.Size); !complaint.empty()) return complaint;

    if (const std::string* value = parsed.Last("--frame")) {
        const std::optional<int> frame = support::ReadWholeNumber(*value, 0, 1'000'000);
        if (!frame) return OutOfRange("--frame", *value, "a whole number from 0");
        choice.Page.Frame = *frame;
        choice.FrameGiven = true;
    }
    return {};
}

}  // namespace qelt::cli
