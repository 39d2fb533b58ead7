// qelt convert: the page image of a picture, digitized as the window's Open does unless
// preparation options ask otherwise, in the format firmware or image tools want.
#include "cli/ArrayName.h"
#include "cli/DotsPng.h"
#include "cli/Cli.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/PageImage.h"
#include "cli/PictureOptions.h"
#include "cli/SystemPictureDecoder.h"
#include "cli/UsageError.h"
#include "image/output/Bitmaps.h"
#include "image/preview/Digitizer.h"
#include "image/output/FirmwareText.h"
#include "support/ListText.h"

#include <ostream>

namespace qelt::cli {

namespace {

// In the order of FormatChoices.
enum class Format { Hex, Bin, Asm, Listing, C, Pbm, Xbm, Png };

struct ConvertOptions {
    std::string Picture;
    PictureChoice Choice;
    Format OutputFormat = Format::Hex;
    std::string Directive = "DB";
    std::string Name;
    bool Progmem = false;
    int Zoom = 1;
    std::string Output;  // empty or "-": standard output
};

// Options that only one format uses, so that a mistyped format is not silently ignored.
struct FormatOption {
    const char* Option;
    std::initializer_list<Format> Formats;
    const char* Names;
};

std::string Parse(const Args& args, ConvertOptions& options, bool& help) {
    ParsedArgs parsed;
    if (std::string complaint = ParseArgs(args, CommandConvert, parsed); !complaint.empty()) return complaint;
    help = parsed.Help;
    if (help) return {};
    if (parsed.Words.empty()) return "no picture given; qelt convert --help lists the options";
    if (parsed.Words.size() > 1) return "unexpected extra argument '" + parsed.Words[1] + "'";
    options.Picture = parsed.Words[0];
    if (std::string complaint = ReadPictureOptions(parsed, options.Choice); !complaint.empty()) return complaint;

    if (const std::string* value = parsed.Last("--format")) {
        const int index = support::ListIndex(FormatChoices, *value);
        if (index < 0) return "unknown format '" + *value + "': use " + FormatChoices;
        options.OutputFormat = static_cast<Format>(index);
    }
    const FormatOption onlyFor[] = {{"--directive", {Format::Asm}, "asm"},
                                    {"--progmem", {Format::C, Format::Xbm}, "c and xbm"},
                                    {"--name", {Format::C, Format::Xbm}, "c and xbm"},
                                    {"--zoom", {Format::Png}, "png"}};
    for (const FormatOption& o : onlyFor) {
        if (!parsed.Has(o.Option)) continue;
        bool fits = false;
        for (Format f : o.Formats) fits = fits || f == options.OutputFormat;
        if (!fits) return std::string(o.Option) + " is for --format " + o.Names;
    }
    if (const std::string* value = parsed.Last("--directive")) {
        if (*value != "DB" && *value != "db" && *value != ".db" && *value != ".byte" && *value != "dt")
            return "unknown value '" + *value + "' for --directive: use DB|db|.db|.byte|dt";
        options.Directive = *value;
    }
    options.Name = ArrayName(options.Picture);
    if (const std::string* value = parsed.Last("--name")) {
        if (!IsArrayName(*value)) return "--name takes a C identifier (letters, digits, _), not '" + *value + "'";
        options.Name = *value;
    }
    options.Progmem = parsed.Has("--progmem");
    if (std::string complaint = ReadZoom(parsed, options.Zoom); !complaint.empty()) return complaint;
    if (const std::string* value = parsed.Last("--output")) options.Output = *value;
    return OutputNamesInput(options.Output, options.Picture);
}

std::vector<std::uint8_t> PageBytes(const image::DisplayBuffer& buffer) {
    return {buffer.begin() + 1, buffer.begin() + 1 + image::ImageBytes};
}

// The bytes of the chosen format; empty with `error` set when they cannot be made.
std::string Render(const image::DisplayBuffer& buffer, const ConvertOptions& options, std::string& error) {
    switch (options.OutputFormat) {
    case Format::Hex:
        return image::BuildHexView(buffer) + "\n";
    case Format::Bin:
        return std::string(reinterpret_cast<const char*>(&buffer[1]), image::ImageBytes);
    case Format::Asm:
        return image::AssemblerText({{options.Name, PageBytes(buffer)}}, {}, options.Directive, false);
    case Format::Listing:
        return image::BuildListing(buffer);
    case Format::C:
        return image::CHeader({{options.Name, PageBytes(buffer)}}, {}, {options.Name, options.Progmem}, false);
    case Format::Pbm:
        return image::PortableBitmap(image::UnpackDots(buffer));
    case Format::Xbm:
        return image::XBitmap(image::UnpackDots(buffer), options.Name, options.Progmem);
    case Format::Png:
        break;
    }
    return DotsPng(image::UnpackDots(buffer), options.Zoom, error);
}

}  // namespace

int RunConvert(const Args& args, std::ostream& out, std::ostream& err) {
    ConvertOptions options;
    bool help = false;
    if (const std::string complaint = Parse(args, options, help); !complaint.empty())
        return UsageError("convert", complaint, err);
    if (help) {
        out << CommandUsage(CommandConvert);
        return ExitOk;
    }

    const std::unique_ptr<image::PictureDecoder> decoder = SystemPictureDecoder();
    const int frame = options.Choice.Page.Frame;
    const image::PreparedPage made = MakePageImage(*decoder, options.Picture, frame, options.Choice);
    const std::string shownName = options.Picture == "-" ? "on standard input" : options.Picture;
    if (made.NoSuchFrame) return UsageError("convert", "--frame " + std::to_string(frame) + ": " + made.Error, err);
    if (!made.Loaded) {
        err << "qelt convert: the picture " << shownName << " cannot be loaded: " << made.Error << '\n';
        return ExitFailure;
    }
    if (made.Frames > 1 && !options.Choice.FrameGiven)
        err << "qelt convert: the picture " << shownName << " has " << made.Frames
            << " frames; frame 0 was converted (--frame N takes another)\n";

    std::string error;
    const std::string bytes = Render(made.Buffer, options, error);
    if (bytes.empty()) {
        err << "qelt convert: cannot make the PNG file: " << error << '\n';
        return ExitFailure;
    }
    return WriteOutput(options.Output, bytes, out, err, "convert");
}

}  // namespace qelt::cli
