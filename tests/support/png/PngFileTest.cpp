// The dots' PNG files (libpng's on Linux, WIC's on Windows) decoded back give the dot grid pixel for
// pixel, for the page images the Linux build recorded.
#include "image/prepare/Dots.h"
#include "image/output/PageImageText.h"
#include "protocol/ControllerProtocol.h"
#include "support/png/PngFile.h"
#include "tests/image/ParityCheck.h"
#include "tests/image/WholePicture.h"
#include "tests/support/png/ReadBack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace qelt::testing {
namespace {

namespace fs = std::filesystem;

class PngFileTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The picture's PNG file on disk.
    std::string Written(const support::GreyPicture& picture, const std::string& name) {
        std::string error;
        const std::string png = support::EncodePng(picture, error);
        EXPECT_FALSE(png.empty()) << error;
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));
        return path.string();
    }
    fs::path dir_ = fs::temp_directory_path() / ("qelt-png-" + std::to_string(std::random_device{}()));
};

// The grid of a recorded page image, each dot `zoom` x `zoom`.
support::GreyPicture Grid(const std::string& hex, int zoom) {
    image::DisplayBuffer buffer{};
    EXPECT_EQ(image::ReadPageImage(hex, buffer), "");
    const image::Dots dots = image::UnpackDots(buffer);
    return support::DrawDotGrid(protocol::DisplayWidth, protocol::DisplayHeight, zoom,
                                [&](int x, int y) { return image::DotAt(dots, x, y) != 0; });
}

// The first pixel where the decoded picture is not the grey picture, or "" when none is.
std::string FirstDifference(const image::DecodedPicture& decoded, const support::GreyPicture& grid) {
    if (decoded.Width() != grid.Width || decoded.Height() != grid.Height)
        return "size " + std::to_string(decoded.Width()) + " x " + std::to_string(decoded.Height());
    for (int y = 0; y < grid.Height; ++y) {
        const std::uint8_t* row = decoded.Row(y);
        for (int x = 0; x < grid.Width; ++x) {
            const std::uint8_t grey = grid.Pixels[static_cast<std::size_t>(y * grid.Width + x)];
            const std::uint8_t* rgba = row + 4 * x;
            if (rgba[0] != grey || rgba[1] != grey || rgba[2] != grey || rgba[3] != 255)
                return "pixel " + std::to_string(x) + ", " + std::to_string(y);
        }
    }
    return "";
}

TEST_F(PngFileTest, RecordedPagesDecodeBackAsTheirDotGrids) {
    const auto pages = image::testing::ReadParityPages(QELT_PARITY_PAGES);
    ASSERT_FALSE(pages.empty());
    const std::unique_ptr<image::PictureDecoder> decoder = ReadBackDecoder();
    // Zoom 1 and 3 without gaps, 4 the first with them; the largest for one page, it is 4096 x 2048.
    std::vector<int> zooms{1, 3, 4, support::MaxZoom};
    for (const auto& [name, hex] : pages) {
        for (const int zoom : zooms) {
            SCOPED_TRACE(name + " at zoom " + std::to_string(zoom));
            const support::GreyPicture grid = Grid(hex, zoom);
            const image::testing::WholeDecode decoded =
                image::testing::DecodeWhole(*decoder, Written(grid, "page.png"));
            ASSERT_TRUE(decoded.Picture) << decoded.Error;
            EXPECT_EQ(FirstDifference(*decoded.Picture, grid), "");
        }
        if (zooms.back() == support::MaxZoom) zooms.pop_back();
    }
}

// One-bit or eight-bit grey, as the file's header says: never colour, never an alpha channel.
TEST_F(PngFileTest, FilesAreGreyWithoutAlpha) {
    std::string error;
    const std::string png = support::EncodePng(Grid(std::string(2048, 'A'), 2), error);
    ASSERT_GT(png.size(), 26u) << error;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    const int depth = static_cast<unsigned char>(png[24]), colourType = static_cast<unsigned char>(png[25]);
    EXPECT_TRUE(depth == 1 || depth == 8) << depth;
    EXPECT_EQ(colourType, 0);
}

}  // namespace
}  // namespace qelt::testing
