// Fuzzes picture loading as the tool does it: any bytes as a picture file, through the decoder of
// the format they claim to be, into the preview and the page image, and into the prepared dots.
#include "image/preview/Digitizer.h"
#include "image/decode/PictureMemory.h"
#include "image/preview/PictureOpen.h"
#include "image/prepare/PreparePicture.h"
#include "image/preview/Preview.h"
#include "image/decode/files/FilePictures.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using namespace qelt::image;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "picture_fuzzer: %s\n", what);
    std::abort();
}

std::filesystem::path gFile;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFile = std::filesystem::temp_directory_path() / ("qelt-fuzz-picture-" + std::to_string(std::random_device{}()));
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove(gFile, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream(gFile, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    static const std::unique_ptr<PictureDecoder> decoder = MakeFilePictureDecoder();

    // The road of Open: into the preview, then the page image and its texts.
    Preview preview;
    const Preview before = preview;
    const DecodeOutcome opened = DecodeIntoPreview(*decoder, gFile.string(), 0, preview);
    if (!opened.Ok && opened.Error.empty()) Fail("a refused picture without a reason");
    if (!opened.Ok && preview.Pixels() != before.Pixels()) Fail("a refused picture changed the preview");
    DisplayBuffer buffer{};
    Digitize(preview, false, buffer);
    if (BuildHexView(buffer).size() != 2048) Fail("the hex view is not 2048 digits");

    // The command line's preparation wants every row: a decoder may not skip one.
    {
        Preparation preparation;
        preparation.Levels.Method = Dither::FloydSteinberg;
        PreparedDots dots(preparation, false);
        const DecodeOutcome prepared = decoder->Decode(gFile.string(), 0, dots);
        if (prepared.Ok && !dots.Complete()) Fail("a decode that succeeded left rows out");
    }
    if (PictureMemoryInUse() != 0) Fail("picture memory was not given back");
    return 0;
}
