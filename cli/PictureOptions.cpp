#include "cli/PictureOptions.h"

#include "image/preview/Digitizer.h"
#include "image/preview/PictureOpen.h"
#include "image/prepare/PreparePicture.h"
#include "image/preview/Preview.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>

namespace qelt::cli {

namespace {

std::optional<double> Number(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> WholeNumber(const std::string& text, int low, int high) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || stop != end || value < low || value > high) return std::nullopt;
    return value;
}

std::string UnknownValue(const std::string& option, const std::string& value, const char* choices) {
    return "unknown value '" + value + "' for " + option + ": use " + choices;
}

std::string OutOfRange(const std::string& option, const std::string& value, const char* range) {
    return option + " takes " + range + ", not '" + value + "'";
}

// "name|name|...": the position of `value` among the choices, or -1.
int ChoiceIndex(const std::string& value, const std::string& choices) {
    int index = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = choices.find('|', start);
        if (choices.compare(start, bar == std::string::npos ? std::string::npos : bar - start, value) == 0) return index;
        if (bar == std::string::npos) return -1;
        start = bar + 1;
        ++index;
    }
}

// Reads one option that picks from a list; false with a complaint when the value is none of them.
bool Choose(const ParsedArgs& parsed, const char* option, const char* choices, int& index, std::string& complaint) {
    const std::string* value = parsed.Last(option);
    if (value == nullptr) return true;
    index = ChoiceIndex(*value, choices);
    if (index < 0) complaint = UnknownValue(option, *value, choices);
    return index >= 0;
}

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
    const bool percent = !value.empty() && value.back() == '%';
    const std::optional<double> number = Number(percent ? value.substr(0, value.size() - 1) : value);
    if (!number || *number < 0 || *number > (percent ? 100 : 255))
        return OutOfRange("--threshold", value, "0 to 255, 0% to 100% or auto");
    tone.Threshold = percent ? *number * 255 / 100 : *number;
    return {};
}

// What standard input held, kept in a file of its own so that every decoder can open it by name.
class StandardInputFile {
public:
    ~StandardInputFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    const std::string& Path(std::string& error) {
        if (!path_.empty() || !error_.empty()) {
            error = error_;
            return path_;
        }
        const std::string bytes(std::istreambuf_iterator<char>(std::cin), {});
        std::random_device random;
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
        for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
            const std::string candidate = (folder / ("qelt-stdin-" + std::to_string(random()))).string();
            std::FILE* file = std::fopen(candidate.c_str(), "wbx");
            if (file == nullptr) continue;
            const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
            if (std::fclose(file) == 0 && written) path_ = candidate;
            else std::remove(candidate.c_str());
        }
        if (path_.empty()) error_ = "cannot keep standard input in a temporary file";
        error = error_;
        return path_;
    }

private:
    std::string path_;
    std::string error_;
};

StandardInputFile& StandardInput() {
    static StandardInputFile file;
    return file;
}

}  // namespace

std::string ReadPictureOptions(const ParsedArgs& parsed, PictureChoice& choice) {
    image::Preparation& p = choice.Preparation;
    image::Tone& tone = p.Levels;
    image::Geometry& shape = p.Shape;
    choice.Inverse = parsed.Has("--inverse");
    std::string complaint;

    if (const std::string* value = parsed.Last("--threshold")) {
        if (complaint = ReadThreshold(*value, tone); !complaint.empty()) return complaint;
    }
    int index = 0;
    if (!Choose(parsed, "--dither", "floyd-steinberg|atkinson|bayer", index, complaint)) return complaint;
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
        const std::size_t comma = value->find(',');
        const std::optional<int> x = WholeNumber(value->substr(0, comma), -4096, 4096);
        const std::optional<int> y =
            comma == std::string::npos ? std::nullopt : WholeNumber(value->substr(comma + 1), -4096, 4096);
        if (!x || !y) return OutOfRange("--offset", *value, "X,Y in whole dots (such as 10,-4)");
        shape.OffsetX = *x;
        shape.OffsetY = *y;
        geometry = true;
    }
    if (!Choose(parsed, "--rotate", "0|90|180|270", index, complaint)) return complaint;
    if (parsed.Has("--rotate")) {
        shape.Rotate = 90 * index;
        geometry = true;
    }
    for (const auto& [name, value] : parsed.Given) {
        if (name != "--flip") continue;
        const int flip = ChoiceIndex(value, "h|v");
        if (flip < 0) return UnknownValue("--flip", value, "h|v");
        (flip == 0 ? shape.FlipH : shape.FlipV) ^= true;
        geometry = true;
    }
    if (!Choose(parsed, "--background", "white|black", index, complaint)) return complaint;
    if (parsed.Has("--background")) {
        shape.BlackBackground = index == 1;
        geometry = true;
    }
    p.GeometryGiven = geometry;

    if (const std::string* value = parsed.Last("--frame")) {
        choice.Frame = WholeNumber(*value, 0, 1'000'000);
        if (!choice.Frame) return OutOfRange("--frame", *value, "a whole number from 0");
    }
    return {};
}

PageImageResult MakePageImage(image::PictureDecoder& decoder, const std::string& path, int frame,
                              const PictureChoice& choice) {
    PageImageResult made;
    std::string file = path;
    if (path == "-") {
        file = StandardInput().Path(made.Error);
        if (file.empty()) return made;
    }
    // Decoded straight into what the page image needs: the dots, or the window's preview.
    image::DecodeOutcome decoded;
    bool complete = false;
    std::string refusal;
    if (choice.Preparation.Given()) {
        image::PreparedDots prepared(choice.Preparation, choice.Inverse);
        decoded = decoder.Decode(file, frame, prepared);
        complete = prepared.Complete();
        refusal = prepared.Refusal();
        if (decoded.Ok && complete) image::PackDots(prepared.Result(), made.Buffer);
    } else {
        // The window's way: stretched over the preview and read back dot by dot.
        image::Preview preview(image::Preview::DefaultBackColor);
        decoded = image::DecodeIntoPreview(decoder, file, frame, preview);
        complete = decoded.Ok;
        if (decoded.Ok) image::Digitize(preview, choice.Inverse, made.Buffer);
    }
    made.Frames = decoded.Frames;
    if (!decoded.Ok || !complete) {
        if (!decoded.Ok) {
            made.Error = decoded.Error.empty() ? "the picture cannot be loaded" : decoded.Error;
        } else {
            made.Error = refusal.empty() ? image::UndeliveredRowsText() : refusal;
        }
        // Past the last frame only if the picture itself loads: a broken file stays unreadable.
        if (frame > 0) {
            image::NoRows nothing;
            const image::DecodeOutcome first = decoder.Decode(file, 0, nothing);
            made.Frames = first.Frames;
            made.NoSuchFrame = first.Ok && frame >= first.Frames;
        }
        return made;
    }
    made.Loaded = true;
    return made;
}

}  // namespace qelt::cli
