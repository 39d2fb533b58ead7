// Picture1's context menu on a view with no toolkit, against the command line itself: each choice
// gives the page image that qelt convert writes for the same options, on a photo-like picture and
// on line art read from files by the window's own decoder.
#include "FakeView.h"
#include "ScratchDirectory.h"

#include "app/frmMain.h"
#include "image/decode/files/FilePictures.h"
#include "testing/simulated/SimulatedHid.h"
#include "tests/image/ParityPictures.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace qelt::testing {
namespace {

using image::testing::parity::Bytes;
using Id = app::MenuId;

// A 24-bit bitmap of `width` x `height` whose pixel (x, y) is colour(x, y) as R, G, B.
template <typename Colour>
Bytes Bitmap(int width, int height, Colour colour) {
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        for (int x = 0; x < width; ++x) {
            const auto [r, g, b] = colour(x, y);
            row.insert(row.end(),
                       {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r)});
        }
        rows.push_back(row);
    }
    return image::testing::parity::Bmp(width, height, 24, {}, rows);
}

struct Rgb3 {
    int r, g, b;
};

// Soft colours in every direction, as a photo has them, at a size the display does not share.
Bytes Photo() {
    return Bitmap(301, 177, [](int x, int y) {
        const double u = x / 300.0, v = y / 176.0;
        return Rgb3{static_cast<int>(127 + 120 * std::sin(6 * u + 2 * v)), static_cast<int>(200 * v * (1 - u) + 30),
                    static_cast<int>(255 * u * v)};
    });
}

// Thin dark lines and a block on white, wider than high.
Bytes LineArt() {
    return Bitmap(256, 96, [](int x, int y) {
        const bool dark = (x + y) % 37 == 0 || y == 10 || x == 200 || (x > 20 && x < 60 && y > 40 && y < 80);
        return dark ? Rgb3{20, 20, 60} : Rgb3{250, 250, 250};
    });
}

struct MenuCase {
    const char* name;
    std::vector<int> chosen;           // menu items, in order
    std::vector<std::string> options;  // the same for qelt convert
    bool inverse = false;
};

const MenuCase Cases[] = {
    {"threshold (automatic)", {Id::FirstTone + 1}, {"--threshold", "auto"}},
    {"threshold 100", {Id::FirstTone + 2}, {"--threshold", "100"}},
    {"Floyd-Steinberg", {Id::FirstTone + 3}, {"--dither", "floyd-steinberg"}},
    {"Atkinson", {Id::FirstTone + 4}, {"--dither", "atkinson"}},
    {"Bayer, inverse", {Id::FirstTone + 5}, {"--dither", "bayer", "--inverse"}, true},
    {"contain", {Id::FirstFit + 1}, {"--fit", "contain"}},
    {"cover", {Id::FirstFit + 2}, {"--fit", "cover"}},
    {"rotate 90", {Id::FirstRotate + 1}, {"--rotate", "90"}},
    {"rotate 180", {Id::FirstRotate + 2}, {"--rotate", "180"}},
    {"rotate 270, inverse", {Id::FirstRotate + 3}, {"--rotate", "270", "--inverse"}, true},
    {"contain on black", {Id::FirstFit + 1, Id::FirstBackground + 1}, {"--fit", "contain", "--background", "black"}},
    {"Atkinson, cover, 90",
     {Id::FirstTone + 4, Id::FirstFit + 2, Id::FirstRotate + 1},
     {"--dither", "atkinson", "--fit", "cover", "--rotate", "90"}},
    {"back to the colour rule", {Id::FirstTone + 3, Id::FirstFit + 1, Id::FirstTone, Id::FirstFit}, {}},
};

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

TEST(PictureMenu, EveryChoiceGivesThePageImageQeltConvertWritesForTheSameOptions) {
    ScratchDirectory dir;
    const std::pair<const char*, Bytes> pictures[] = {{"photo.bmp", Photo()}, {"line-art.bmp", LineArt()}};
    platform::SimulatedHid hid;
    const std::unique_ptr<image::PictureDecoder> decoder = image::MakeFilePictureDecoder();
    for (const auto& [name, bytes] : pictures) {
        const std::string path = (dir.Path() / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        for (const MenuCase& c : Cases) {
            SCOPED_TRACE(std::string(name) + ", " + c.name);
            std::vector<std::string> args = {QELT_BINARY, "convert", path, "--format", "bin"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const ProgramEnd convert = RunProgram(args, dir.Path().string());
            ASSERT_EQ(convert.code, 0) << convert.err;
            ASSERT_EQ(convert.out.size(), 1024u);

            FakeView view;
            app::frmMain form(view, hid, *decoder);
            form.Load();
            view.Inverse = c.inverse;
            form.OpenGivenFile(path);
            view.NumberAnswer = 100;
            for (const int id : c.chosen) {
                view.MenuAnswer = id;
                form.Picture1_ContextMenu(10, 20);
            }
            EXPECT_EQ(std::string(form.Image.Buffer.begin() + 1, form.Image.Buffer.begin() + 1025), convert.out);
            EXPECT_EQ(view.Text, Hex(convert.out));
            EXPECT_EQ(form.Image.HexText, view.Text);
        }
    }
}

}  // namespace
}  // namespace qelt::testing
