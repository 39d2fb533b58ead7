// Decoding picture files through WIC: the formats, the EXIF turn, frames, the limits, and files that must be refused.
#include "tests/image/WholePicture.h"
#include "image/decode/wic/WicPictureDecoder.h"
#include "image/decode/wic/CodecMemory.h"
#include "image/decode/GifData.h"
#include "image/decode/PictureMemory.h"
#include "tests/image/HandMadePictures.h"
#include "tests/image/ParityCheck.h"
#include "tests/image/decode/gif/GifBytes.h"
#include "tests/image/decode/wic/WicEncoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace qelt::image {
namespace {

namespace fs = std::filesystem;
using testing::BgraPicture;
using testing::Encode;
using testing::White;

// Each test gets a folder and a decoder of its own, as GoogleTest builds a new fixture for every
// test. Files made with Write or under dir_ vanish with the folder in TearDown.
class WicDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both Encode and the decoder run on this thread, so COM has to be up before the test body
        // starts. The matching CoUninitialize is in TearDown.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The random number keeps test processes running side by side out of each other's folders.
        dir_ = fs::temp_directory_path() / ("qelt-wic-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code, a file that cannot be deleted does not throw out of TearDown, and
        // CoUninitialize still runs.
        std::error_code ec;
        fs::remove_all(dir_, ec);
        CoUninitialize();
    }
    // Writing the same name again replaces the file, which the loops over damaged and turned
    // pictures rely on.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        // Binary mode keeps each 0x0A byte from becoming two bytes. The temporary stream closes at
        // the end of this statement, so the file is complete before its path is handed to the
        // decoder.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path dir_;
    WicPictureDecoder decoder_;
};

// The RGBA of shown pixel (x, y).
std::vector<int> PixelAt(const DecodedPicture& picture, int x, int y) {
    const std::uint8_t* p = picture.Row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// The limit of 64 leaves room for JPEG's losses. Alpha is not looked at, so a transparent pixel
// with zero colour also counts as dark; tests of transparency must read the alpha through PixelAt.
bool Dark(const DecodedPicture& picture, int x, int y) {
    const std::uint8_t* p = picture.Row(y) + 4 * x;
    return p[0] < 64 && p[1] < 64 && p[2] < 64;
}

// 32 x 16: a black 8 x 8 block in the top-left corner, a red one in the bottom-right, the rest white.
BgraPicture Corners() {
    // Only one corner is dark: the red block has 255 in its first channel and so fails Dark. That
    // makes every flip or turn of the picture visible from its corners.
    BgraPicture picture = White(32, 16);
    picture.Fill(0, 0, 8, 8, 0, 0, 0);
    picture.Fill(24, 8, 8, 8, 0, 0, 255);
    return picture;
}

std::string Png(const BgraPicture& p) { return Encode({p}, GUID_ContainerFormatPng); }

TEST_F(WicDecoderTest, ParityPicturesGiveTheSamePageImagesAsTheLinuxBuild) {
    testing::ExpectRecordedParityPages(decoder_, QELT_PARITY_PAGES);
}

TEST_F(WicDecoderTest, EachFormatOpensAsStored) {
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"corners.bmp", Encode({Corners()}, GUID_ContainerFormatBmp)},
        {"corners.png", Png(Corners())},
        {"corners.jpg", Encode({Corners()}, GUID_ContainerFormatJpeg)},
        {"corners.gif", Encode({Corners()}, GUID_ContainerFormatGif)},
        {"corners.tif", Encode({Corners()}, GUID_ContainerFormatTiff)},
        {"corners.ico", testing::IconAround(Png(Corners()), 32, 16)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // Encode returns an empty string on failure, so this tells an encoder that did not work
        // from a decoder that did not.
        ASSERT_FALSE(f.bytes.empty());
        const testing::WholeDecode result = testing::DecodeWhole(decoder_, Write(f.name, f.bytes));
        ASSERT_TRUE(result.Picture) << result.Error;
        ASSERT_EQ(result.Picture->Width(), 32);
        ASSERT_EQ(result.Picture->Height(), 16);
        // The three samples lie inside the black block, in the white corner above the red block,
        // and at the middle of the red block, which spans x 24 to 31 and y 8 to 15.
        EXPECT_TRUE(Dark(*result.Picture, 2, 2));
        EXPECT_FALSE(Dark(*result.Picture, 29, 2));
        const std::vector<int> red = PixelAt(*result.Picture, 28, 12);
        // The colour limits are loose because JPEG is lossy. Red high with green low also shows
        // that red and blue have not been swapped. Alpha must be exactly opaque, even from formats
        // that store none.
        EXPECT_GT(red[0], 200);
        EXPECT_LT(red[1], 60);
        EXPECT_EQ(red[3], 255);
    }
}

TEST_F(WicDecoderTest, PathsAreInTheAnsiCodePage) {
    // "Jörg.png" as the Open dialog and the command line give it: in the ANSI code page (1252).
    const std::string path = dir_.string() + "\\J\xF6rg.png";
    const std::string png = Png(Corners());
    // fopen is given the same narrow bytes as the decoder, without a trip through fs::path. If it
    // cannot create the file, the decode below finds nothing and the test fails there.
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(png.data(), 1, png.size(), out);
        std::fclose(out);
    }
    const testing::WholeDecode result = testing::DecodeWhole(decoder_, path);
    ASSERT_TRUE(result.Picture) << result.Error;
    EXPECT_TRUE(Dark(*result.Picture, 2, 2));
}

TEST_F(WicDecoderTest, TransparencySurvivesAsStraightAlpha) {
    BgraPicture picture = White(4, 2);
    // White starts opaque, so the whole picture is first cleared to alpha 0; the two visible
    // pixels are then set on top.
    picture.Fill(0, 0, 4, 2, 0, 0, 0, 0);
    picture.Fill(1, 0, 1, 1, 50, 100, 200);
    // Half-transparent red tells the two kinds of alpha apart: straight it reads 255, 0, 0, 128,
    // while premultiplied it would read 128, 0, 0, 128.
    picture.Fill(2, 1, 1, 1, 0, 0, 255, 128);
    for (const auto& [name, bytes] :
         {std::pair{"alpha.png", Png(picture)}, {"alpha.ico", testing::IconAround(Png(picture), 4, 2)}}) {
        SCOPED_TRACE(name);
        const testing::WholeDecode result = testing::DecodeWhole(decoder_, Write(name, bytes));
        ASSERT_TRUE(result.Picture) << result.Error;
        EXPECT_EQ(PixelAt(*result.Picture, 0, 0)[3], 0);
        EXPECT_EQ(PixelAt(*result.Picture, 1, 0), (std::vector<int>{200, 100, 50, 255}));
        EXPECT_EQ(PixelAt(*result.Picture, 2, 1), (std::vector<int>{255, 0, 0, 128}));
    }
}

// The EXIF segment a camera writes, holding only the orientation tag.
std::string WithOrientation(const std::string& jpeg, int orientation) {
    // The explicit length of 18 is needed because the literal contains zero bytes, at the first of
    // which it would otherwise end. The single directory entry is tag 0x0112, a 16-bit value whose
    // low byte is the orientation.
    const std::string tiff = std::string("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18) + char(orientation) +
                             std::string("\0\0\0\0\0\0", 6);
    const std::string app1 = std::string("Exif\0\0", 6) + tiff;
    // A JPEG segment's length counts its own two bytes but not the marker: 6 + 25 bytes of content
    // give 33, written high byte first.
    const auto length = static_cast<unsigned>(app1.size() + 2);
    // The segment goes directly after the two-byte start marker, ahead of whatever the encoder
    // wrote.
    return jpeg.substr(0, 2) + "\xFF\xE1" + char(length >> 8) + char(length & 0xFF) + app1 + jpeg.substr(2);
}

TEST_F(WicDecoderTest, ExifOrientationTurnsThePictureAsShown) {
    const std::string jpeg = Encode({Corners()}, GUID_ContainerFormatJpeg);
    // Where the black corner block of the stored 32 x 16 picture is seen once turned.
    const struct {
        int orientation;
        int width, height;
        // For orientation 6, a quarter turn clockwise, the stored point (2, 2) moves to x = 16 - 1
        // - 2 = 13, y = 2. Orientations 5 to 8 exchange width and height.
        int darkX, darkY;
    } cases[] = {
        {1, 32, 16, 2, 2}, {2, 32, 16, 29, 2}, {3, 32, 16, 29, 13}, {4, 32, 16, 2, 13},
        {5, 16, 32, 2, 2}, {6, 16, 32, 13, 2}, {7, 16, 32, 13, 29}, {8, 16, 32, 2, 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation);
        const testing::WholeDecode result =
            testing::DecodeWhole(decoder_, Write("turned.jpg", WithOrientation(jpeg, c.orientation)));
        ASSERT_TRUE(result.Picture) << result.Error;
        ASSERT_EQ(result.Picture->Width(), c.width);
        ASSERT_EQ(result.Picture->Height(), c.height);
        int dark = 0;
        // The probes sit two pixels in from each corner. Requiring exactly one dark probe rejects
        // a picture that is dark throughout, which the check of the expected corner alone would
        // let through.
        for (const auto& [x, y] : {std::pair{2, 2}, {c.width - 3, 2}, {2, c.height - 3}, {c.width - 3, c.height - 3}})
            dark += Dark(*result.Picture, x, y);
        EXPECT_EQ(dark, 1);
        EXPECT_TRUE(Dark(*result.Picture, c.darkX, c.darkY));
    }
}

TEST_F(WicDecoderTest, FramesOfAnAnimationAreCountedAndChosen) {
    BgraPicture second = White(32, 16);
    // A wholly black second frame differs from the first at (29, 2), white in one and black in the
    // other, so that one pixel shows which frame was decoded.
    second.Fill(0, 0, 32, 16, 0, 0, 0);
    const std::string path = Write("two.gif", Encode({Corners(), second}, GUID_ContainerFormatGif));
    const testing::WholeDecode first = testing::DecodeWhole(decoder_, path);
    ASSERT_TRUE(first.Picture) << first.Error;
    EXPECT_EQ(first.Frames, 2);
    EXPECT_FALSE(Dark(*first.Picture, 29, 2));
    const testing::WholeDecode last = testing::DecodeWhole(decoder_, path, 1);
    ASSERT_TRUE(last.Picture) << last.Error;
    EXPECT_TRUE(Dark(*last.Picture, 29, 2));
    // Frames count from 0, so index 2 is the first one past the end. The count is reported even
    // though no picture comes back.
    const testing::WholeDecode past = testing::DecodeWhole(decoder_, path, 2);
    EXPECT_FALSE(past.Picture);
    EXPECT_EQ(past.Frames, 2);
    EXPECT_EQ(past.Error, "there is no frame 2: the picture has 2 frames, 0 to 1");
}

// A GIF of black (index 0) and white (1) frames placed on a logical screen. The LZW stream sends a
// clear code before every two pixels, so codes stay 3 bits wide and no table is needed.
struct GifFrame {
    // Position and size are in pixels of the logical screen. This type is separate from
    // testing::GifFrame, which a later test uses by its qualified name.
    int Left, Top, Width, Height;
    std::vector<int> Indices;  // Width * Height, row by row
    int DelayCs = -1;          // with a control block when 0 or more: hundredths of a second
    // Written only together with a delay, in the control block: 1 keeps the frame, 2 clears its
    // area to the background, 3 restores what was there before it, 0 leaves it unspecified.
    int Disposal = 0;
};
std::string Gif(int width, int height, const std::vector<GifFrame>& frames) {
    const auto le16 = [](int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
    // The flag byte 0x80 announces a global colour table of two entries, the six bytes that
    // follow: black, then white.
    std::string gif = "GIF89a" + le16(width) + le16(height) + std::string("\x80\x00\x00", 3) +
                      std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
    for (const GifFrame& f : frames) {
        // The disposal sits two bits up in the flag byte, so disposal 2 is stored as 8. The lowest
        // bit stays clear, which means no colour index is transparent.
        if (f.DelayCs >= 0)
            gif += std::string("\x21\xF9\x04", 3) + static_cast<char>(f.Disposal << 2) + le16(f.DelayCs) +
                   std::string("\0\0", 2);
        // The last byte is the minimum code size, 2. It makes 4 the clear code and 5 the end code,
        // with codes starting out 3 bits wide.
        gif += "\x2C" + le16(f.Left) + le16(f.Top) + le16(f.Width) + le16(f.Height) + '\0' + '\x02';
        std::string data;
        unsigned bits = 0;
        int used = 0;
        // Codes are packed from the low bit up. Codes 4, 1, 1 give 4 + 8 + 64 = 76, so byte 0x4C
        // goes out once nine bits are in, and one bit is carried over to the next byte.
        const auto put = [&](unsigned code) {
            bits |= code << used;
            for (used += 3; used >= 8; used -= 8, bits >>= 8) data += static_cast<char>(bits & 0xFF);
        };
        for (std::size_t n = 0; n < f.Indices.size(); ++n) {
            // After a clear, the first free table entry is 6 and codes widen once entry 7 has been
            // filled. Two pixels and the next clear cannot get that far.
            if (n % 2 == 0) put(4);
            put(static_cast<unsigned>(f.Indices[n]));
        }
        put(5);
        // The last codes rarely end on a byte boundary; the unfilled high bits go out as zeros.
        if (used > 0) data += static_cast<char>(bits & 0xFF);
        // GIF data comes in blocks of at most 255 bytes, each behind its length byte. The zero
        // byte after the loop is the empty block that ends the data.
        for (std::size_t i = 0; i < data.size(); i += 255)
            gif += static_cast<char>(data.substr(i, 255).size()) + data.substr(i, 255);
        gif += '\0';
    }
    return gif + ';';
}

TEST_F(WicDecoderTest, AnimationFramesArePlacedOnTheScreenOverTheFramesBefore) {
    // An 8 x 4 white first frame, then a 2 x 2 black patch at (4, 2): the second frame as shown is
    // the white picture with the patch, not the patch alone.
    const std::string path =
        Write("patched.gif", Gif(8, 4, {{0, 0, 8, 4, std::vector<int>(32, 1)}, {4, 2, 2, 2, {0, 0, 0, 0}}}));
    const testing::WholeDecode second = testing::DecodeWhole(decoder_, path, 1);
    ASSERT_TRUE(second.Picture) << second.Error;
    ASSERT_EQ(second.Picture->Width(), 8);
    ASSERT_EQ(second.Picture->Height(), 4);
    // The patch at (4, 2) covers x 4 and 5, y 2 and 3. Checking each pixel of the screen catches
    // both a patch in the wrong place and a lost background.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(Dark(*second.Picture, x, y), x >= 4 && x < 6 && y >= 2) << x << ", " << y;

    // A first frame smaller than the screen: the rest is transparent.
    const testing::WholeDecode small =
        testing::DecodeWhole(decoder_, Write("small.gif", Gif(8, 4, {{2, 1, 2, 2, {0, 0, 0, 0}}})));
    ASSERT_TRUE(small.Picture) << small.Error;
    ASSERT_EQ(small.Picture->Width(), 8);
    EXPECT_TRUE(Dark(*small.Picture, 2, 1));
    // The alpha is compared here since Dark cannot tell a transparent pixel from a black one.
    EXPECT_EQ(PixelAt(*small.Picture, 0, 0)[3], 0);
}

TEST_F(WicDecoderTest, AllFramesOfAnAnimationComeInOneWalkEachWithItsDelay) {
    // Every disposal between frames, each frame with a delay of its own.
    const std::vector<GifFrame> frames = {
        {0, 0, 8, 4, std::vector<int>(32, 1), 7, 1},     {4, 2, 2, 2, {0, 0, 0, 0}, 23, 2},
        {0, 0, 3, 3, std::vector<int>(9, 0), 150, 3},    {2, 1, 4, 2, {0, 1, 0, 1, 1, 0, 1, 0}, 4, 0},
        {1, 0, 6, 4, std::vector<int>(24, 0), 65535, 1}, {3, 1, 2, 3, {1, 1, 1, 1, 1, 1}},
    };
    const std::string path = Write("walk.gif", Gif(8, 4, frames));
    testing::FrameByFrame walked;
    std::vector<int> delays;
    const DecodeOutcome outcome = decoder_.DecodeFrames(path, walked, [&](int frame, int delayMs) {
        // The frame number must equal the count of delays collected so far, so frames arrive in
        // order, with none skipped or repeated.
        EXPECT_EQ(frame, static_cast<int>(delays.size()));
        delays.push_back(delayMs);
        return true;
    });
    ASSERT_TRUE(outcome.Ok) << outcome.Error;
    EXPECT_EQ(outcome.Frames, 6);
    // This has to be an ASSERT, since the loop below indexes the held frames, and the delays, by
    // the same k.
    ASSERT_EQ(walked.Frames().size(), frames.size());
    // What each frame says it changed, on which a preparation keeps the rest of its dots.
    EXPECT_EQ(walked.UnclaimedChange(), "");
    EXPECT_GT(walked.PartlyChanged(), 0);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        // Stored hundredths of a second become milliseconds: 7 gives 70, and 65535 gives 655350.
        EXPECT_EQ(delays[k], frames[k].DelayCs < 0 ? -1 : 10 * frames[k].DelayCs);
        testing::HeldRows alone;
        // Decoding one frame by its number has to give the same composed screen as the walk,
        // although the walk reaches it with the earlier frames already drawn.
        const DecodeOutcome single = decoder_.Decode(path, static_cast<int>(k), alone);
        ASSERT_TRUE(single.Ok) << single.Error;
        EXPECT_EQ(single.DelayMs, delays[k]);
        const testing::HeldRows& held = walked.Frames()[k];
        ASSERT_TRUE(held.Complete());
        ASSERT_EQ(held.Width(), alone.Width());
        ASSERT_EQ(held.Height(), alone.Height());
        for (int y = 0; y < held.Height(); ++y)
            for (int x = 0; x < held.Width(); ++x)
                EXPECT_EQ(std::vector<int>(held.Pixel(x, y), held.Pixel(x, y) + 4),
                          std::vector<int>(alone.Pixel(x, y), alone.Pixel(x, y) + 4))
                    << x << ", " << y;
    }

    // A walk stops where it is told to.
    testing::FrameByFrame stopped;
    // The callback says no at frame 2, after that frame has been delivered, so frames 0, 1 and 2
    // are held. Stopping early still counts as success.
    EXPECT_TRUE(decoder_.DecodeFrames(path, stopped, [](int frame, int) { return frame < 2; }).Ok);
    EXPECT_EQ(stopped.Frames().size(), 3u);

    // Pages that stand alone come as each is decoded alone, without a delay.
    BgraPicture dark = White(32, 16);
    // The second page carries a different block from the first, so mixed-up pages would not
    // compare equal.
    dark.Fill(4, 4, 20, 8, 0, 0, 0);
    const std::string pages = Write("pages.tif", Encode({Corners(), dark}, GUID_ContainerFormatTiff));
    testing::FrameByFrame paged;
    std::vector<int> pageDelays;
    ASSERT_TRUE(decoder_
                    .DecodeFrames(pages, paged,
                                  [&](int, int delayMs) {
                                      pageDelays.push_back(delayMs);
                                      return true;
                                  })
                    .Ok);
    ASSERT_EQ(paged.Frames().size(), 2u);
    // TIFF pages have no timing, so both report -1, the same value as a GIF frame without a
    // control block.
    EXPECT_EQ(pageDelays, (std::vector<int>{-1, -1}));
    for (int k = 0; k < 2; ++k) {
        const testing::WholeDecode alone = testing::DecodeWhole(decoder_, pages, k);
        ASSERT_TRUE(alone.Picture) << alone.Error;
        const testing::HeldRows& held = paged.Frames()[static_cast<std::size_t>(k)];
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                EXPECT_EQ(PixelAt(held, x, y), PixelAt(*alone.Picture, x, y)) << "page " << k << ", " << x << ", " << y;
    }
}

// Noise large enough that a cut lands inside the pixel data.
BgraPicture Noise(UINT size) {
    BgraPicture picture = White(size, size);
    // The fixed seed yields the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(3);
    for (BYTE& b : picture.Pixels) b = static_cast<BYTE>(random());
    // Every fourth byte is alpha; setting it back to 255 makes the noise opaque again.
    for (std::size_t i = 3; i < picture.Pixels.size(); i += 4) picture.Pixels[i] = 255;
    return picture;
}

TEST_F(WicDecoderTest, TruncatedFilesAreRefused) {
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"cut.bmp", Encode({Noise(200)}, GUID_ContainerFormatBmp)},
        {"cut.png", Png(Noise(200))},
        {"cut.jpg", Encode({Noise(200)}, GUID_ContainerFormatJpeg)},
        {"cut.gif", Encode({Noise(200)}, GUID_ContainerFormatGif)},
        {"cut.tif", Encode({Noise(200)}, GUID_ContainerFormatTiff)},
        {"cut.ico", testing::IconAround(Png(Noise(128)), 128, 128)},
    };
    for (const auto& f : files) {
        ASSERT_FALSE(f.bytes.empty()) << f.name;
        // The first cut loses about half the file. The second loses only 8 bytes: in a PNG, whose
        // final chunk takes 12, all pixel data is still there and just the end of that chunk is
        // missing, yet the file must be refused.
        for (std::size_t keep : {f.bytes.size() / 2, f.bytes.size() - 8}) {
            SCOPED_TRACE(::testing::Message() << f.name << " cut to " << keep << " of " << f.bytes.size() << " bytes");
            const testing::WholeDecode result = testing::DecodeWhole(decoder_, Write(f.name, f.bytes.substr(0, keep)));
            EXPECT_FALSE(result.Picture);
            EXPECT_FALSE(result.Error.empty());
        }
    }
}

using imagetest::BmpHeader;
using imagetest::PngClaiming;

// A PNG of `depth`-bit samples of colour type `colour` whose rows are all zeros, or whose data is
// `idat` when given; `extra` chunks go before the data.
std::string ZeroPng(std::uint32_t width, std::uint32_t height, int depth, int colour, const std::string& extra = "",
                    const std::string* idat = nullptr) {
    // Colour type 2 is RGB, 4 is grey with alpha and 6 is RGBA; the rest, grey and palette, have
    // one sample a pixel.
    const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    // Each row is one filter byte plus its samples rounded up to whole bytes: 8200 pixels of 1 bit
    // take 1 + 1025 bytes. The 64-bit arithmetic keeps large claims from overflowing.
    const std::uint64_t rowBytes = 1 + (std::uint64_t{width} * static_cast<std::uint64_t>(channels * depth) + 7) / 8;
    // When the caller supplies the data, no zeros are compressed. A header claiming 10954 x 10954
    // pixels of 16-bit RGBA then costs nothing to build, though its rows would come to more than
    // 900 MB.
    const std::vector<std::uint8_t> zeros = idat ? std::vector<std::uint8_t>{} : pngtest::ZlibZeros(rowBytes * height);
    // The three closing zeros are the compression method, the filter method and no interlacing.
    const std::string ihdr =
        imagetest::Be32(width) + imagetest::Be32(height) + char(depth) + char(colour) + std::string(3, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + imagetest::PngChunk("IHDR", ihdr) + extra +
           imagetest::PngChunk("IDAT", idat ? *idat : std::string(zeros.begin(), zeros.end())) +
           imagetest::PngChunk("IEND", "");
}

// A TIFF entry: a LONG, or `count` of them (the values themselves not in the file).
struct TiffEntry {
    int Tag = 0;
    // With a Count above 1 this is the file offset of the array instead of a value: {273, 8,
    // 300000} claims 300000 strip offsets starting at byte 8.
    std::uint32_t Value = 0;
    std::uint32_t Count = 1;
};

// A TIFF of `pages` pages, one after the other, each with these entries.
std::string Tiff(const std::vector<TiffEntry>& entries, int pages = 1) {
    // The zero after the asterisk is added separately because a plain literal would end before it.
    // The first directory follows at once, at offset 8.
    std::string tiff = "II*" + std::string(1, '\0') + imagetest::Le32(8);
    for (int page = 0; page < pages; ++page) {
        tiff += imagetest::Le16(static_cast<std::uint16_t>(entries.size()));
        for (const TiffEntry& e : entries)
            tiff += imagetest::Le16(static_cast<std::uint16_t>(e.Tag)) + imagetest::Le16(4) + imagetest::Le32(e.Count) +
                    imagetest::Le32(e.Value);
        // The size is taken before the 4-byte link is added, hence the + 4. With three entries,
        // the first directory starts at 8, its link is at 46 and the next directory starts at 50.
        const auto next = static_cast<std::uint32_t>(tiff.size() + 4);
        // A link of 0 ends the chain of pages.
        tiff += imagetest::Le32(page + 1 < pages ? next : 0);
    }
    return tiff;
}

TEST_F(WicDecoderTest, HeadersClaimingTooManyOrNoPixelsAreRefusedBeforeDecoding) {
    const std::string noRows = imagetest::Zlib("");
    // The sizes sit close to the limits. 12000 x 10001 is 120,012,000 pixels, just over 120
    // megapixels, while 10954 x 10954 is 119,990,116, just under, so there the sample limit has to
    // do the refusing. At 8 bytes a pixel that is about 915.5 MB, shown rounded up as 916. Tiles
    // of 16 x 16 over 10000 x 10000 make 625 * 625 = 390625.
    const struct {
        const char* name;
        std::string bytes;
        const char* mentions;
    } cases[] = {
        {"huge.png", PngClaiming(100000, 100000), "100000 x 100000"},
        {"just-over.png", PngClaiming(12000, 10001), "more than the 120 megapixels"},
        {"huge.bmp", BmpHeader(100000, 100000), ""},
        {"zero-wide.png", PngClaiming(0, 16), ""},
        {"zero-high.bmp", BmpHeader(16, 0), ""},
        // The PNG decoder's own limits, before a codec allocates for the claim.
        {"tall.png", PngClaiming(1, 1000001), "more than the 1000000 pixels a side that a PNG may have"},
        {"deep.png", ZeroPng(10954, 10954, 16, 6, "", &noRows),
         "the picture's rows hold 916 MB of samples, more than the 512 MB a PNG may hold"},
        {"huge-inside.ico", testing::IconAround(PngClaiming(100000, 100000), 0, 0), "100000 x 100000"},
        // And the TIFF decoder's, from the page's directory.
        {"tall.tif", Tiff({{256, 1}, {257, 1'000'001}, {258, 8}, {277, 1}}),
         "more than the 1000000 pixels a side that a TIFF may have"},
        {"deep.tif", Tiff({{256, 10954}, {257, 10954}, {258, 16}, {277, 4}, {278, 1}}),
         "the picture's samples hold 916 MB, more than the 512 MB a TIFF may hold"},
        {"strips.tif", Tiff({{256, 16}, {257, 300000}, {258, 1}, {278, 1}, {273, 8, 300000}}),
         "more than 262144 strips in a page"},
        {"tiles.tif", Tiff({{256, 10000}, {257, 10000}, {258, 1}, {322, 16}, {323, 16}, {324, 8, 390625}}),
         "more than 262144 tiles in a page"},
        {"pages.tif", Tiff({{256, 1}, {257, 1}, {258, 1}}, 10001), "more than 10000 pages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::WholeDecode result = testing::DecodeWhole(decoder_, Write(c.name, c.bytes));
        EXPECT_FALSE(result.Picture);
        EXPECT_FALSE(result.Error.empty());
        EXPECT_NE(result.Error.find(c.mentions), std::string::npos) << result.Error;
    }
}

TEST_F(WicDecoderTest, GifDataFarLongerThanItsPixelsNeedIsRefusedBeforeTheCodecReadsIt) {
    // A valid 1 x 1 picture whose pixel follows clear codes, which cost Wine's codec seconds a
    // megabyte: held to the GIF decoder's bound, with its message.
    const auto behindClearCodes = [](int clears) {
        testing::Gif g;
        g.Global = testing::Palette(4);
        g.Frames = {testing::GifFrame{}};
        g.Frames[0].Data = testing::ClearRunData({1}, 0, clears);
        return testing::GifBytes(g);
    };
    const testing::WholeDecode past = testing::DecodeWhole(decoder_, Write("past.gif", behindClearCodes(20000)));
    EXPECT_FALSE(past.Picture);
    EXPECT_EQ(past.Error, LongFrameDataText(0, 1, 1));
    const testing::WholeDecode inside = testing::DecodeWhole(decoder_, Write("inside.gif", behindClearCodes(8000)));
    EXPECT_TRUE(inside.Picture) << inside.Error;
}

// Wants the first and the last row, and notes the picture memory in use as each comes.
class EndRows final : public RowSink {
public:
    // Has to come before Wants and Complete, which both depend on the height.
    void Begin(const RowLayout& layout) override { height_ = layout.Height; }
    bool Wants(int y) const override { return y == 0 || y == height_ - 1; }
    void Take(int, const std::uint8_t*) override { charged.push_back(PictureMemoryInUse()); }
    // In a picture one row high, the first and last row are the same, so a single reading
    // completes it.
    bool Complete() const override { return charged.size() == (height_ == 1 ? 1u : 2u); }
    std::vector<std::uint64_t> charged;

private:
    int height_ = 0;
};

TEST_F(WicDecoderTest, WholeDecodesAreTakenFromTheBudgetBeforeTheCodecStarts) {
    // The system's PNG and icon codecs decode a picture whole: what they hold is the budget's,
    // however large the file. 8192 x 8192 RGBA holds the whole 256 MB.
    const std::string filler = imagetest::PngChunk("quIt", std::string(1 << 20, '\0'));  // read by no codec
    constexpr std::uint64_t Budget = std::uint64_t{256} << 20;
    // 8192 * 8192 * 4 is exactly 268,435,456 bytes, or 256 MB. One more row adds 32,768 bytes, and
    // the total is shown rounded up as 257 MB.
    const char* const pastIt = "the picture needs 257 MB of memory to decode, more than the 256 MB a picture may use";
    const struct {
        const char* name;
        std::string bytes;
        // Compared only for the file that opens. In the icon, 1025 * 8200 bytes of 1-bit rows and
        // 8200 * 8200 * 4 of BGRA make 277,365,000 bytes, shown as 265 MB.
        std::uint64_t held;   // what the codec holds of it
        const char* refusal;  // null: it opens
    } cases[] = {
        {"RGBA, the whole budget.png", ZeroPng(8192, 8192, 8, 6), Budget, nullptr},
        {"RGBA, a row past it.png", ZeroPng(8192, 8193, 8, 6), Budget + 8192 * 4, pastIt},
        {"RGBA, a row past it in a large file.png", ZeroPng(8192, 8193, 8, 6, filler), Budget + 8192 * 4, pastIt},
        {"1-bit PNG in an icon.ico", testing::IconAround(ZeroPng(8200, 8200, 1, 0), 0, 0), 8'405'000 + 268'960'000,
         "the picture needs 265 MB of memory to decode, more than the 256 MB a picture may use"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << ", " << c.bytes.size() << " bytes");
        EndRows rows;
        const DecodeOutcome outcome = decoder_.Decode(Write(c.name, c.bytes), 0, rows);
        if (c.refusal != nullptr) {
            EXPECT_FALSE(outcome.Ok);
            EXPECT_EQ(outcome.Error, c.refusal);
            // No row may have been delivered: the refusal has to come before any pixels do.
            EXPECT_TRUE(rows.charged.empty());
        } else {
            EXPECT_TRUE(outcome.Ok) << outcome.Error;
            ASSERT_EQ(rows.charged.size(), 2u);
            // At least, not exactly, because the decoder may have charged other memory on top of
            // what the codec holds.
            for (const std::uint64_t charged : rows.charged) EXPECT_GE(charged, c.held);
        }
        EXPECT_EQ(PictureMemoryInUse(), 0u);  // all given back with the picture
    }
}

TEST_F(WicDecoderTest, WhatEachCodecHoldsIsReadFromTheHeaders) {
    const std::string noRows = imagetest::Zlib("");
    std::string rle = BmpHeader(300, 200);
    // Offsets count from the start of the file: the 14-byte file header comes first, so byte 28 is
    // byte 14 of the info header.
    rle[28] = 8, rle[30] = 1;  // 8 bits a pixel, RLE8
    // An icon of one bitmap whose header counts the colour rows and the mask's: 30 rows of each.
    const std::string iconBitmap =
        std::string("\0\0\1\0\1\0", 6) + std::string(12, '\0') + imagetest::Le32(22) + BmpHeader(40, 60).substr(14);
    // Two PNGs in one icon: 30 x 20, then 300 x 200.
    const std::string pngs[] = {ZeroPng(30, 20, 1, 0, "", &noRows), ZeroPng(300, 200, 1, 0, "", &noRows)};
    // Two 16-byte entries after the 6-byte header put the first PNG at 6 + 32 = 38 and the second
    // right behind it. The size bytes of both entries are 0, so the true dimensions can only come
    // from the PNG headers.
    const std::string twoIcons = std::string("\0\0\1\0\2\0", 6) + std::string(8, '\0') +
                                 imagetest::Le32(static_cast<std::uint32_t>(pngs[0].size())) + imagetest::Le32(38) +
                                 std::string(8, '\0') + imagetest::Le32(static_cast<std::uint32_t>(pngs[1].size())) +
                                 imagetest::Le32(static_cast<std::uint32_t>(38 + pngs[0].size())) + pngs[0] + pngs[1];
    const std::string jpeg = Encode({White(30, 20)}, GUID_ContainerFormatJpeg);
    std::string emptySegments;
    // A segment length of 2 covers only the length field itself. The 1,100,000 segments put 4.4 MB
    // between the start of the file and the frame header that holds the size.
    for (int i = 0; i < 1'100'000; ++i) emptySegments.append("\xFF\xE1\x00\x02", 4);
    const GifFrame small{0, 0, 4, 2, std::vector<int>(8, 1)};
    // For an RGB picture this chunk is one 16-bit value for each of red, green and blue, hence 6
    // bytes.
    const std::string trns = imagetest::PngChunk("tRNS", std::string(6, '\0'));
    const struct {
        const char* name;
        std::string bytes;
        int frame;
        // Byte counts are written as row bytes times rows. 301 pixels of 2 bits need 76 bytes, and
        // 301 BMP pixels of 3 bytes are padded from 903 to 904. Grey with alpha at 16 bits counts
        // as four channels, 8 bytes a pixel. GIF frames add up, 200 + 8, while a walk through an
        // icon counts only its largest image. A TIFF counts one strip or tile, and without a
        // rows-per-strip entry the whole page is one strip.
        wic::CodecHold hold;
    } cases[] = {
        {"PNG, RGB", ZeroPng(300, 200, 8, 2, "", &noRows), 0, {300, 200, 900 * 200}},
        {"PNG, RGB with tRNS widened to RGBA", ZeroPng(300, 200, 8, 2, trns, &noRows), 0, {300, 200, 1200 * 200}},
        {"PNG, 2-bit grey", ZeroPng(301, 200, 2, 0, "", &noRows), 0, {301, 200, 76 * 200}},
        {"PNG, 16-bit grey and alpha", ZeroPng(300, 200, 16, 4, "", &noRows), 0, {300, 200, 2400 * 200}},
        {"BMP, 24-bit rows padded to 4 bytes", BmpHeader(301, 200), 0, {301, 200, 904 * 200}},
        {"BMP, RLE8 as BGRA", rle, 0, {300, 200, 1200 * 200}},
        {"GIF, every frame a byte a pixel",
         Gif(20, 10, {{0, 0, 20, 10, std::vector<int>(200, 0)}, small}),
         1,
         {4, 2, 200 + 8}},
        {"JPEG, three components", Encode({White(30, 20)}, GUID_ContainerFormatJpeg), 0, {30, 20, 30 * 20 * 3}},
        {"JPEG behind 1 100 000 empty segments",
         jpeg.substr(0, 2) + emptySegments + jpeg.substr(2),
         0,
         {30, 20, 30 * 20 * 3}},
        {"icon, PNG beside its BGRA",
         testing::IconAround(ZeroPng(300, 200, 1, 0, "", &noRows), 0, 0),
         0,
         {300, 200, 38 * 200 + 300 * 200 * 4}},
        {"icon, bitmap beside its BGRA", iconBitmap, 0, {40, 30, 120 * 30 + 40 * 30 * 4}},
        {"icon of two, the larger for a walk through both",
         twoIcons,
         wic::EveryFrame,
         {300, 200, 38 * 200 + 300 * 200 * 4}},
        {"icon of two, the first", twoIcons, 0, {30, 20, 4 * 20 + 30 * 20 * 4}},
        {"TIFF, a strip of 16 rows",
         Tiff({{256, 300}, {257, 200}, {258, 8}, {277, 3}, {278, 16}}),
         0,
         {300, 200, 900 * 16}},
        {"TIFF, one strip", Tiff({{256, 300}, {257, 200}, {258, 8}, {277, 3}}), 0, {300, 200, 900 * 200}},
        {"TIFF, a tile", Tiff({{256, 300}, {257, 200}, {258, 1}, {322, 64}, {323, 32}}), 0, {300, 200, 8 * 32}},
        {"no format a codec holds whole", "P5 300 200 255\n", 0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The figures come from a stream in memory, so no codec and no file on disk takes part in
        // this test.
        std::istringstream file(c.bytes);
        const wic::CodecHold hold = wic::CodecHoldOf(file, c.frame);
        EXPECT_EQ(hold.Width, c.hold.Width);
        EXPECT_EQ(hold.Height, c.hold.Height);
        EXPECT_EQ(hold.Bytes, c.hold.Bytes);
    }
}

TEST_F(WicDecoderTest, FilesThatAreNoPicturesAreRefusedWithTheReason) {
    std::string garbage(4096, '\0');
    std::mt19937 random(5);
    for (char& c : garbage) c = static_cast<char>(random());
    // A directory with a picture's extension shows that the kind of path is checked and not just
    // its name.
    fs::create_directories(dir_ / "folder.bmp");
    const struct {
        std::string path;
        const char* reason;  // empty: the system's own text, whatever it is
    } cases[] = {
        // WIC's own reason in the brackets, whichever it gives.
        {Write("garbage.png", garbage), "not a picture Windows can read ("},
        {Write("text.jpg", "just some text\n"), "not a picture Windows can read ("},
        {Write("empty.bmp", ""), "the file is empty"},
        {(dir_ / "folder.bmp").string(), "is a directory, not a picture file"},
        {"NUL", "is not a regular file"},
        {"", "no file name given"},
        {(dir_ / "missing.bmp").string(), ""},
        {(dir_ / "nowhere" / "missing.bmp").string(), ""},
    };
    for (const auto& c : cases) {
        const testing::WholeDecode result = testing::DecodeWhole(decoder_, c.path);
        EXPECT_FALSE(result.Picture) << c.path;
        const std::string reason = c.reason;
        // A reason ending in an open bracket is only a prefix, as the text after it is the
        // system's and may vary.
        if (!reason.empty() && reason.back() == '(') {
            EXPECT_EQ(result.Error.rfind(reason, 0), 0u) << result.Error;
            // The reason and a closing bracket alone would be reason.size() + 1 characters, so
            // anything longer has some text between the brackets.
            EXPECT_GT(result.Error.size(), reason.size() + 1) << result.Error;
            EXPECT_EQ(result.Error.back(), ')') << result.Error;
        } else if (!reason.empty()) {
            EXPECT_EQ(result.Error, reason) << c.path;
        } else {
            EXPECT_FALSE(result.Error.empty()) << c.path;
        }
    }
}

TEST_F(WicDecoderTest, DamagedFilesAreRefusedOrReadWhole) {
    // Every format, with bytes overwritten at pseudo-random places: each either fails with a reason
    // or gives a picture whose every row can be read.
    std::vector<std::string> files = {
        Encode({Corners()}, GUID_ContainerFormatJpeg), Encode({Corners()}, GUID_ContainerFormatGif),
        Encode({Corners()}, GUID_ContainerFormatTiff), testing::IconAround(Png(Corners()), 32, 16)};
    for (const testing::ParityPicture& p : testing::ParityPictures())
        files.emplace_back(p.Bytes.begin(), p.Bytes.end());
    // One generator serves all files in turn, so runs repeat exactly, but adding or moving a file
    // changes the damage done to those after it.
    std::mt19937 random(11);
    int opened = 0;
    for (const std::string& file : files) {
        for (int round = 0; round < 12; ++round) {
            // Every round starts from the intact file, so damage does not pile up.
            std::string damaged = file;
            // Between 1 and 4 bytes are overwritten, all within the first 200, or within the whole
            // file if it is shorter, so that many hits land in headers and tables.
            for (int hits = 1 + static_cast<int>(random() % 4); hits > 0; --hits)
                damaged[random() % std::min<std::size_t>(damaged.size(), 200)] = static_cast<char>(random());
            const testing::WholeDecode result = testing::DecodeWhole(decoder_, Write("damaged.bin", damaged));
            if (!result.Picture) {
                EXPECT_FALSE(result.Error.empty());
                continue;
            }
            ++opened;
            // Asking for each row of an opened picture checks that the height it reports is backed
            // by rows.
            for (int y = 0; y < result.Picture->Height(); ++y)
                ASSERT_NE(result.Picture->Row(y), nullptr) << "row " << y;
        }
    }
    // Without this, a decoder that refused every damaged file would pass, and the check of the
    // rows would never have run.
    EXPECT_GT(opened, 0);  // some damage lands in pixels, which still decode
}

}  // namespace
}  // namespace qelt::image
