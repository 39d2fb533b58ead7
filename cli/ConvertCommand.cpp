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
#include "support/HexText.h"
#include "support/ListText.h"

#include <ostream>

namespace qelt::cli {

namespace {

// In the order of FormatChoices.
enum class Format { Hex, Bin, Asm, Listing, C, Pbm, Xbm, Png };

// Parse fills this once and the later steps only read it. The initial values are what applies when
// an option is not given.
struct ConvertOptions {
    std::vector<std::string> Pictures;
    PictureChoice Choice;
    // Makes a set even of a picture with a single frame, so the array for logo.png is then named
    // logo_0 and not logo.
    bool AllFrames = false;
    Format OutputFormat = Format::Hex;
    image::ByteLayout Layout = image::ByteLayout::PageLsb;
    std::string Directive = "DB";
    std::string Name;  // --name's, empty when not given
    bool Progmem = false;
    image::Storage Kind = image::Storage::Static;
    int Zoom = 1;
    std::string Output;  // empty or "-": standard output
    // Several pictures, or every frame, go into one output.
    bool Set() const { return AllFrames || Pictures.size() > 1; }
};

// Options that only some formats use, so that a mistyped format is not silently ignored.
struct FormatOption {
    // Names is the wording of Formats for the complaint, so the two change together. The list does
    // not own its elements: they live as long as the array built in ReadFormatOptions, so an entry
    // must not be copied out to outlive it.
    const char* Option;
    std::initializer_list<Format> Formats;
    const char* Names;
};

// Returns the first complaint, or an empty string. Needs Pictures and AllFrames already filled in,
// because Set() depends on them.
std::string ReadFormatOptions(const ParsedArgs& parsed, ConvertOptions& options) {
    // Read before the other options, since the table below is checked against the chosen format.
    if (const std::string* value = parsed.Last("--format")) {
        const int index = support::ListIndex(FormatChoices, *value);
        if (index < 0) return "unknown format '" + *value + "': use " + FormatChoices;
        options.OutputFormat = static_cast<Format>(index);
    }
    // Listing appears in no row, so each of these options is refused with it. The default format
    // counts as well: --zoom 4 without --format is refused, because hex is not in its row.
    const FormatOption onlyFor[] = {
        {"--directive", {Format::Asm}, "asm"},
        {"--layout", {Format::Hex, Format::Bin, Format::Asm, Format::C}, "hex, bin, asm and c"},
        {"--size",
         {Format::Hex, Format::Bin, Format::Asm, Format::C, Format::Pbm, Format::Xbm, Format::Png},
         "hex, bin, asm, c, pbm, xbm and png"},
        {"--progmem", {Format::C, Format::Xbm}, "c and xbm"},
        {"--storage", {Format::C}, "c"},
        {"--name", {Format::C, Format::Xbm, Format::Asm}, "c, xbm and asm"},
        {"--zoom", {Format::Png}, "png"}};
    for (const FormatOption& o : onlyFor) {
        if (!parsed.Has(o.Option)) continue;
        bool fits = false;
        for (Format f : o.Formats) fits = fits || f == options.OutputFormat;
        if (!fits) return std::string(o.Option) + " is for --format " + o.Names;
    }
    // C and asm can hold several images in one text, and bin puts the blocks end to end; the other
    // formats are written for one picture.
    if (options.Set() && options.OutputFormat != Format::C && options.OutputFormat != Format::Asm &&
        options.OutputFormat != Format::Bin)
        return options.AllFrames ? "--all-frames writes one output: it is for --format c, asm and bin"
                                 : "several pictures go into one output only with --format c, asm or bin";
    int index = 0;
    std::string complaint;
    if (!Choose(parsed, "--directive", DirectiveChoices, index, complaint)) return complaint;
    // The directive is used as text, so the index from Choose is not needed; Choose has just
    // checked that the value is one of the choices.
    if (const std::string* value = parsed.Last("--directive")) options.Directive = *value;
    if (complaint = ReadLayout(parsed, options.Layout); !complaint.empty()) return complaint;
    if (!Choose(parsed, "--storage", StorageChoices, index, complaint)) return complaint;
    // index may still hold the result of an earlier choice, so it counts only when --storage was
    // given.
    if (parsed.Has("--storage")) options.Kind = static_cast<image::Storage>(index);
    if (const std::string* value = parsed.Last("--name")) {
        // Only a name from the user is checked; one taken from a file goes through ArrayName,
        // which makes it fit.
        if (!IsArrayName(*value)) return "--name takes a C identifier (letters, digits, _), not '" + *value + "'";
        options.Name = *value;
    }
    options.Progmem = parsed.Has("--progmem");
    return ReadZoom(parsed, options.Zoom);
}

// Returns a complaint or an empty string. With help set, the rest of options is left unread, so
// the caller must test help before using them.
std::string Parse(const Args& args, ConvertOptions& options, bool& help) {
    ParsedArgs parsed;
    if (std::string complaint = ParseArgs(args, CommandConvert, parsed); !complaint.empty()) return complaint;
    help = parsed.Help;
    // Comes before the check for pictures so that --help works alone. An unknown option beside it
    // is still a complaint, since ParseArgs has already returned.
    if (help) return {};
    if (parsed.Words.empty()) return "no picture given; qelt convert --help lists the options";
    options.Pictures = parsed.Words;
    if (std::string complaint = ReadPictureOptions(parsed, options.Choice); !complaint.empty()) return complaint;
    // Set before ReadFormatOptions runs, which asks Set() whether the format can hold several
    // images.
    options.AllFrames = parsed.Has("--all-frames");
    if (options.AllFrames && options.Choice.FrameGiven) return "--all-frames and --frame cannot be used together";
    if (std::string complaint = ReadFormatOptions(parsed, options); !complaint.empty()) return complaint;
    if (const std::string* value = parsed.Last("--output")) options.Output = *value;
    // Every picture is compared with the output before any is decoded, so a clash ends the command
    // with nothing written.
    for (const std::string& picture : options.Pictures)
        if (std::string complaint = OutputNamesInput(options.Output, picture); !complaint.empty()) return complaint;
    return {};
}

// One picture's dots, or every frame's, in the order of the command line.
struct Converted {
    std::string Picture;
    // One frame without --all-frames, otherwise those MakeFrames returned.
    image::PackedFrames Frames;
};

// The names of the pictures of a set, in order, each a C identifier: `base`_0... when the set
// has a name of its own or comes from one file; else each from its file's name (with _0... for its
// frames), unless two would be the same.
std::vector<std::string> SetNames(const std::vector<Converted>& converted, const std::string& base, bool named,
                                  bool allFrames) {
    std::vector<std::string> names;
    // Names from the files need several pictures and no --name; other sets are numbered from the
    // base.
    if (!named && converted.size() > 1) {
        for (const Converted& c : converted)
            for (std::size_t k = 0; k < c.Frames.Count(); ++k)
                names.push_back(ArrayName(c.Picture) + (allFrames ? "_" + std::to_string(k) : ""));
        bool distinct = true;
        // a/logo.bmp and b/logo.png both give logo, so the whole set falls back to images_0,
        // images_1.
        for (std::size_t i = 0; i < names.size() && distinct; ++i)
            for (std::size_t j = i + 1; j < names.size() && distinct; ++j) distinct = names[i] != names[j];
        // The base names the set as a whole in the C header, so a picture called images.png would
        // clash with it and the set is numbered instead.
        for (const std::string& n : names) distinct = distinct && n != base;
        if (distinct) return names;
        names.clear();
    }
    // The number is the count of names so far, so it runs on across pictures: two pictures of two
    // frames give _0 to _3. The names taken from files above start again at 0 for each picture.
    for (const Converted& c : converted)
        for (std::size_t k = 0; k < c.Frames.Count(); ++k) names.push_back(base + "_" + std::to_string(names.size()));
    return names;
}

// The bytes of a set's output: one text or the blocks one after another.
std::string RenderSet(const std::vector<Converted>& converted, const ConvertOptions& options) {
    const bool oneFile = converted.size() == 1;
    const std::string base = !options.Name.empty() ? options.Name
                             : oneFile             ? ArrayName(converted[0].Picture)
                                                   : "images";
    const std::vector<std::string> names = SetNames(converted, base, !options.Name.empty(), options.AllFrames);
    std::vector<image::NamedImage> images;
    // Walks pictures and frames in the same order as SetNames, so images.size() is the index of
    // the matching name.
    for (const Converted& c : converted)
        for (std::size_t k = 0; k < c.Frames.Count(); ++k)
            images.push_back({names[images.size()], image::PackBytes(c.Frames.DotsOf(k), options.Layout)});
    // One shape serves the whole set, because ConvertAll makes every PackedFrames with this same
    // size.
    const image::ImageShape shape{options.Choice.Page.Prepare.Shape.Size, options.Layout};
    if (options.OutputFormat == Format::C)
        return image::CHeader(images, shape, {base, options.Progmem, options.Kind}, true);
    if (options.OutputFormat == Format::Asm) return image::AssemblerText(images, shape, options.Directive, true);
    // Reached for bin, as ReadFormatOptions lets no other format through for a set. Nothing
    // separates the blocks, so their order is the only sign of which is which.
    std::string bytes;
    for (const image::NamedImage& image : images) bytes.append(image.Bytes.begin(), image.Bytes.end());
    return bytes;
}

// The bytes of the chosen format for one picture; empty with `error` set when they cannot be made.
std::string Render(const image::Dots& dots, const std::string& picture, const ConvertOptions& options,
                   std::string& error) {
    // The name taken from the file is for C and XBM; asm uses options.Name itself, which may be
    // empty.
    const std::string name = options.Name.empty() ? ArrayName(picture) : options.Name;
    const image::ImageShape shape{dots.Size(), options.Layout};
    // Called only in the cases that use the byte layout; the others work from the dots.
    const auto bytes = [&] { return image::PackBytes(dots, options.Layout); };
    switch (options.OutputFormat) {
        case Format::Hex: {
            const std::vector<std::uint8_t> packed = bytes();
            return support::HexBytes(packed) + "\n";
        }
        case Format::Bin: {
            const std::vector<std::uint8_t> packed = bytes();
            // Built from the two iterators, so zero bytes are kept and do not end the string.
            return std::string(packed.begin(), packed.end());
        }
        case Format::Asm:
            // A name asked for labels the block.
            return image::AssemblerText({{options.Name, bytes()}}, shape, options.Directive, false);
        case Format::Listing: {
            // The listing is made from a display buffer, starting zeroed, and not from the bytes
            // in the chosen layout.
            image::DisplayBuffer buffer{};
            image::PackDots(dots, buffer);
            return image::BuildListing(buffer);
        }
        case Format::C:
            return image::CHeader({{name, bytes()}}, shape, {name, options.Progmem, options.Kind}, false);
        case Format::Pbm:
            return image::PortableBitmap(dots);
        case Format::Xbm:
            return image::XBitmap(dots, name, options.Progmem);
        case Format::Png:
            // Leaves the switch for the return below it, so the function ends with a return for
            // any value of the enum.
            break;
    }
    // The one format that can report an error here.
    return DotsPng(dots, options.Zoom, error);
}

// The complaint about a picture that cannot be loaded; a page image is pointed to render.
std::string CannotLoad(const std::string& picture, const std::string& why) {
    const std::string shownName = picture == "-" ? "on standard input" : picture;
    std::string text = "the picture " + shownName + " cannot be loaded: " + why;
    // Standard input is left out: it has no path to look at or to put into the suggested command.
    if (picture != "-" && IsPageImageFile(picture))
        text += "; it holds a page image, which qelt render " + picture + " draws";
    return text;
}

// Every picture made into its dots (each frame with --all-frames); false with the exit code set.
bool ConvertAll(const ConvertOptions& options, std::vector<Converted>& converted, std::ostream& err, int& code) {
    // One decoder serves all the pictures. The first failure stops the loop with the message
    // already written and code set; pictures converted before it stay in the vector, but
    // RunConvert then returns without using them.
    const std::unique_ptr<image::PictureDecoder> decoder = SystemPictureDecoder();
    const int frame = options.Choice.Page.Frame;
    for (const std::string& picture : options.Pictures) {
        Converted c{picture, image::PackedFrames(options.Choice.Page.Prepare.Shape.Size)};
        if (options.AllFrames) {
            image::PreparedFrames made = MakeFrames(*decoder, picture, options.Choice);
            if (!made.Loaded) {
                err << "qelt convert: " << CannotLoad(picture, made.Error) << '\n';
                code = ExitFailure;
                return false;
            }
            c.Frames = std::move(made.Frames);
        } else {
            image::PreparedPage made = MakePageImage(*decoder, picture, frame, options.Choice);
            // Tested before Loaded because a frame number that does not exist is a mistake in the
            // arguments and goes through UsageError, while an unreadable picture gives
            // ExitFailure.
            if (made.NoSuchFrame) {
                code = UsageError("convert", "--frame " + std::to_string(frame) + ": " + made.Error, err);
                return false;
            }
            if (!made.Loaded) {
                err << "qelt convert: " << CannotLoad(picture, made.Error) << '\n';
                code = ExitFailure;
                return false;
            }
            // Only a note, and the conversion goes on. It goes to err so that it does not mix with
            // a picture written to standard output. An explicit --frame 0 silences it.
            if (made.Frames > 1 && !options.Choice.FrameGiven)
                err << "qelt convert: the picture " << (picture == "-" ? "on standard input" : picture) << " has "
                    << made.Frames << " frames; frame 0 was converted (--frame N takes another)\n";
            std::string error;
            // Adding the frame can fail too, and is then reported like a picture that cannot be
            // loaded.
            if (!c.Frames.Add(made.Result, error)) {
                err << "qelt convert: " << CannotLoad(picture, error) << '\n';
                code = ExitFailure;
                return false;
            }
        }
        converted.push_back(std::move(c));
    }
    return true;
}

}  // namespace

// Parses, converts every picture, then renders and writes. The output is written only after all
// the pictures have been converted, so a failure on the third leaves no output holding the first
// two.
int RunConvert(const Args& args, std::ostream& out, std::ostream& err) {
    ConvertOptions options;
    bool help = false;
    if (const std::string complaint = Parse(args, options, help); !complaint.empty())
        return UsageError("convert", complaint, err);
    if (help) {
        out << CommandUsage(CommandConvert);
        return ExitOk;
    }

    std::vector<Converted> converted;
    int code = ExitOk;
    if (!ConvertAll(options, converted, err, code)) return code;
    if (options.Set()) return WriteOutput(options.Output, RenderSet(converted, options), out, err, "convert");
    std::string error;
    // Both indexes exist: Parse refuses an empty list of pictures, and ConvertAll has added
    // exactly one frame when this is not a set.
    const std::string bytes = Render(converted[0].Frames.DotsOf(0), converted[0].Picture, options, error);
    // Empty means failure, and the message can name PNG because DotsPng alone fills error; hex,
    // for one, ends in a newline and so is not empty.
    if (bytes.empty()) {
        err << "qelt convert: cannot make the PNG file: " << error << '\n';
        return ExitFailure;
    }
    return WriteOutput(options.Output, bytes, out, err, "convert");
}

}  // namespace qelt::cli
