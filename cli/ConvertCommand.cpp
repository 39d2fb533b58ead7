// qelt convert: the page image of a picture, digitized exactly as the window's Open does.
#include "cli/Cli.h"
#include "image/Digitizer.h"
#include "image/PictureOpen.h"
#include "image/qt/QtPictureDecoder.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>

namespace qelt::cli {

namespace {

enum class Format { Hex, Asm, C, Bin };

struct ConvertOptions {
    std::string Picture;
    bool Inverse = false;
    Format OutputFormat = Format::Hex;
    std::string Output;  // empty: standard output
};

int UsageError(const std::string& complaint, std::ostream& err) {
    err << "qelt convert: " << complaint << "\n\n" << UsageText();
    return ExitUsage;
}

bool ParseFormat(const std::string& text, Format& format) {
    static const std::array<std::pair<const char*, Format>, 4> names = {
        {{"hex", Format::Hex}, {"asm", Format::Asm}, {"c", Format::C}, {"bin", Format::Bin}}};
    for (const auto& [name, value] : names) {
        if (text == name) {
            format = value;
            return true;
        }
    }
    return false;
}

// Empty on success, else the complaint. Options and the picture may come in any order.
std::string Parse(const Args& args, ConvertOptions& options) {
    bool havePicture = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (havePicture) return "unexpected extra argument '" + arg + "'";
            options.Picture = arg;
            havePicture = true;
            continue;
        }
        if (arg == "--inverse") {
            options.Inverse = true;
            continue;
        }
        // --format X, --format=X, -o FILE, --output FILE, --output=FILE
        std::string name = arg;
        std::string value;
        bool haveValue = false;
        if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            haveValue = true;
        }
        const bool isFormat = name == "--format";
        const bool isOutput = name == "-o" || name == "--output";
        if (!isFormat && !isOutput) return "unknown option '" + arg + "'";
        if (!haveValue) {
            if (i + 1 >= args.size()) return isFormat ? "--format needs a value: hex, asm, c or bin" : arg + " needs a file name";
            value = args[++i];
        }
        if (isFormat && !ParseFormat(value, options.OutputFormat))
            return "unknown format '" + value + "': use hex, asm, c or bin";
        if (isOutput) {
            if (value.empty()) return arg + " needs a file name";
            options.Output = value;
        }
    }
    if (!havePicture) return "no picture given";
    return {};
}

bool IsCKeyword(const std::string& word) {
    static const char* const keywords[] = {
        "auto",     "break",    "case",     "char",     "const",   "continue", "default",  "do",       "double",
        "else",     "enum",     "extern",   "float",    "for",     "goto",     "if",       "inline",   "int",
        "long",     "register", "restrict", "return",   "short",   "signed",   "sizeof",   "static",   "struct",
        "switch",   "typedef",  "union",    "unsigned", "void",    "volatile", "while",    "bool",     "true",
        "false",    "nullptr",  "alignas",  "alignof",  "typeof",  "constexpr", "static_assert", "thread_local"};
    for (const char* keyword : keywords)
        if (word == keyword) return true;
    return false;
}

// The picture file's stem as a C identifier: "my logo.bmp" -> my_logo, "8x8.png" -> _8x8.
std::string ArrayName(const std::string& picture) {
    std::string name = std::filesystem::path(picture).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 0x7F) c = '_';
    if (name.empty()) return "image";
    if (std::isdigit(static_cast<unsigned char>(name[0]))) name = "_" + name;
    if (IsCKeyword(name)) name += '_';
    return name;
}

std::string CArray(const image::DisplayBuffer& buffer, const std::string& name) {
    constexpr int PerLine = 16;
    std::string text = "const unsigned char " + name + "[" + std::to_string(image::ImageBytes) + "] = {\n";
    for (int i = 1; i <= image::ImageBytes; i += PerLine) {
        text += "   ";
        for (int j = 0; j < PerLine; ++j) text += " 0x" + image::HexByte(buffer[i + j]) + ",";
        text += '\n';
    }
    text += "};\n";
    return text;
}

std::string Render(const image::DisplayBuffer& buffer, const ConvertOptions& options) {
    switch (options.OutputFormat) {
        case Format::Hex:
            return image::BuildHexView(buffer) + "\n";
        case Format::Asm:
            return image::BuildListing(buffer);
        case Format::C:
            return CArray(buffer, ArrayName(options.Picture));
        case Format::Bin:
            break;
    }
    return std::string(reinterpret_cast<const char*>(&buffer[1]), image::ImageBytes);
}

// Writes beside the target and renames over it, so a failed write leaves no half file.
// Empty on success, else why not.
std::string WriteFile(const std::string& target, const std::string& bytes) {
    std::random_device random;
    std::string temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 16 && file == nullptr; ++attempt) {
        temporary = target + ".partial-" + std::to_string(random());
        errno = 0;
        file = std::fopen(temporary.c_str(), "wbx");
        if (file == nullptr && errno != EEXIST) break;
    }
    if (file == nullptr) return errno != 0 ? std::strerror(errno) : "cannot create a file beside it";

    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        return std::strerror(!written ? writeError : closeError);
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        std::remove(temporary.c_str());
        return std::strerror(renameError);
    }
    return {};
}

}  // namespace

int RunConvert(const Args& args, std::ostream& out, std::ostream& err) {
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            out << UsageText();
            return ExitOk;
        }
    }
    ConvertOptions options;
    if (const std::string complaint = Parse(args, options); !complaint.empty()) return UsageError(complaint, err);

    // The same decoder, preview and digitizer as the window's Open, so both give the same bytes.
    image::QtPictureDecoder decoder;
    image::Preview preview(image::Preview::DefaultBackColor);
    std::string error;
    if (!image::OpenPictureIntoPreview(decoder, options.Picture, preview, error)) {
        err << "qelt convert: the picture " << options.Picture << " cannot be loaded: " << error << '\n';
        return ExitFailure;
    }
    image::DisplayBuffer buffer{};
    image::Digitize(preview, options.Inverse, buffer);
    const std::string bytes = Render(buffer, options);

    if (!options.Output.empty()) {
        if (const std::string why = WriteFile(options.Output, bytes); !why.empty()) {
            err << "qelt convert: cannot write " << options.Output << ": " << why << '\n';
            return ExitFailure;
        }
        return ExitOk;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
        err << "qelt convert: cannot write to standard output\n";
        return ExitFailure;
    }
    return ExitOk;
}

}  // namespace qelt::cli
