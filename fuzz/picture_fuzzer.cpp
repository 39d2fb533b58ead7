// Fuzzes picture loading as the tool does it: any bytes as a picture file, through Qt's decoders
// with the tool's limits, into the preview and the page image.
#include "image/Digitizer.h"
#include "image/PictureOpen.h"
#include "image/Preview.h"
#include "image/qt/QtPictureDecoder.h"
#include "tests/image/WholePicture.h"

#include <QCoreApplication>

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

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Image plugins (GIF, JPEG, ICO, ...) load as they do in the tool, under an application object.
    static QCoreApplication application(*argc, *argv);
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

    QtPictureDecoder decoder;
    const qelt::image::testing::WholeDecode result = qelt::image::testing::DecodeWhole(decoder, gFile.string());
    if (!result.Picture) {
        if (result.Error.empty()) Fail("a refused picture without a reason");
    } else {
        const DecodedPicture& picture = *result.Picture;
        const std::int64_t width = picture.Width();
        const std::int64_t height = picture.Height();
        if (width <= 0 || height <= 0) Fail("a picture without pixels was accepted");
        if (width * height > QtPictureDecoder::MaxPixels) Fail("a picture above the pixel limit was accepted");
        // Every byte of every row must be there: a short row shows as a read past its end.
        unsigned sum = 0;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = picture.Row(static_cast<int>(y));
            if (row == nullptr) Fail("a row without pixels");
            for (std::int64_t x = 0; x < width * 4; ++x) sum += row[x];
        }
        if (sum == 0xFFFFFFFFu) std::puts("");  // keeps the reads from being optimised away
    }

    // The road of Open: into the preview, then the page image and its texts.
    Preview preview;
    std::string error;
    const bool opened = OpenPictureIntoPreview(decoder, gFile.string(), preview, error);
    if (opened != static_cast<bool>(result.Picture)) Fail("the preview and the decoder disagree on the file");
    if (!opened && error.empty()) Fail("a failed open without a reason");
    DisplayBuffer buffer{};
    Digitize(preview, false, buffer);
    if (BuildHexView(buffer).size() != 2048) Fail("the hex view is not 2048 digits");
    return 0;
}
