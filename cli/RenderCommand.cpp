// qelt render: a page image (1024 raw bytes or 2048 hex digits) drawn as a PNG, to look at bytes
// found in firmware.
#include "cli/Cli.h"
#include "cli/DotsPng.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/UsageError.h"
#include "image/output/ByteLayout.h"
#include "image/output/PageImageText.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>

namespace qelt::cli {

namespace {

// Far more than any page image's text, so that a wrong file is not read whole.
constexpr std::uintmax_t MaxImageFileBytes = 1 << 20;

// The file's bytes, or empty with `error` set.
std::string ReadImageFile(const std::string& path, std::string& error) {
    // Standard input cannot be sized beforehand, so the limit is applied while reading. An input
    // of exactly 1,048,576 bytes fills 256 chunks and still passes the `<=` test; the next read
    // then tells an exact fit from a longer input, and at most one chunk is held beyond the limit.
    if (path == "-") {
        std::string bytes;
        char chunk[4096];
        while (bytes.size() <= MaxImageFileBytes) {
            const std::size_t got = std::fread(chunk, 1, sizeof chunk, stdin);
            bytes.append(chunk, got);
            if (got < sizeof chunk) break;
        }
        if (bytes.size() > MaxImageFileBytes) error = "is far larger than a page image";
        return bytes;
    }
    // The kind of file is checked before opening, because opening a named pipe could block and a
    // directory has no bytes to read. With `ec` given, a failed query does not throw: its type is
    // neither `not_found` nor `regular`, so it ends in the second refusal.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        error = "No such file or directory";
        return {};
    }
    if (status.type() != std::filesystem::file_type::regular) {
        error = "is not a regular file";
        return {};
    }
    if (std::filesystem::file_size(path, ec) > MaxImageFileBytes) {
        error = "is far larger than a page image";
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be opened";
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Options are settled and complaints about them returned as usage errors before the image is read;
// failures from there on name the input and give ExitFailure.
int RunRender(const Args& args, std::ostream& out, std::ostream& err) {
    ParsedArgs parsed;
    if (std::string complaint = ParseArgs(args, CommandRender, parsed); !complaint.empty())
        return UsageError("render", complaint, err);
    if (parsed.Help) {
        out << CommandUsage(CommandRender);
        return ExitOk;
    }
    if (parsed.Words.empty())
        return UsageError("render", "no page image given; qelt render --help lists the options", err);
    if (parsed.Words.size() > 1)
        return UsageError("render", "unexpected extra argument '" + parsed.Words[1] + "'", err);
    // These defaults have to agree with the help text in the option table, which promises zoom 4
    // for render and the page-lsb layout.
    int zoom = 4;
    image::DotSize size;
    image::ByteLayout layout = image::ByteLayout::PageLsb;
    // The braced list runs all three readers, left to right, before the loop starts, so with
    // several bad values the complaint about zoom wins over size, and size over layout.
    for (std::string complaint : {ReadZoom(parsed, zoom), ReadSize(parsed, size), ReadLayout(parsed, layout)})
        if (!complaint.empty()) return UsageError("render", complaint, err);
    const std::string& path = parsed.Words[0];
    const std::string* output = parsed.Last("--output");
    if (std::string complaint = OutputNamesInput(output ? *output : "", path); !complaint.empty())
        return UsageError("render", complaint, err);
    const std::string shownName = path == "-" ? "standard input" : path;

    std::string error;
    const std::string contents = ReadImageFile(path, error);
    std::vector<std::uint8_t> bytes;
    // The expected length follows from the chosen size and layout: 128 x 64 dots at eight to a
    // byte make 1024 bytes. UnpackBytes below gets the same size and layout, so both must stay in
    // step with this count.
    if (error.empty()) error = image::ReadPageBytes(contents, image::ByteCount(size, layout), bytes);
    if (!error.empty()) {
        err << "qelt render: " << shownName << " " << error << '\n';
        return ExitFailure;
    }
    const std::string png = DotsPng(image::UnpackBytes(bytes.data(), size, layout), zoom, error);
    if (png.empty()) {
        err << "qelt render: cannot make the PNG file: " << error << '\n';
        return ExitFailure;
    }
    return WriteOutput(output ? *output : "", png, out, err, "render");
}

}  // namespace qelt::cli
