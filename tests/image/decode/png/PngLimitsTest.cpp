// Hostile files: huge claims in tiny files and chunk bombs, refused early or decoded row by row
// within a few MB of the picture memory budget.

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "tests/image/decode/png/PngBytes.h"
#include "tests/image/BudgetLeft.h"
#include "tests/image/decode/png/PngDecoding.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt::pngtest {
namespace {

using image::testing::BudgetLeft;

// Wants every `every`-th row and keeps nothing but a count, as a preview keeps a few rows.
class SparseRows final : public image::RowSink {
public:
    explicit SparseRows(int every) : every_(every) {}
    void Begin(const image::RowLayout& layout) override { layout_ = layout; }
    bool Wants(int y) const override { return y % every_ == 0; }
    void Take(int y, const std::uint8_t* rgba) override {
        ++taken_;
        if (y == 0) first_ = {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    bool Complete() const override { return taken_ == (layout_.Height + every_ - 1) / every_; }
    const image::RowLayout& Layout() const { return layout_; }
    const Bytes& FirstPixel() const { return first_; }

private:
    int every_;
    image::RowLayout layout_;
    int taken_ = 0;
    Bytes first_;
};

constexpr std::uint64_t MB = 1 << 20;

Bytes Chunk(std::string_view type, const Bytes& data) {
    Bytes out;
    PutChunk(out, type, data);
    return out;
}

// `count` chunks of `type`, each a keyword and a zlib stream of 8 MB of zeros (a few KB).
Bytes CompressedChunks(std::string_view type, int count) {
    const Bytes bomb = Deflated(Bytes(8 * MB, 0));
    Bytes data = {'b', 'o', 'm', 'b', 0};
    if (type == "iTXt")
        data.insert(data.end(), {1, 0, 0, 0});  // compressed, no language or translated keyword
    else
        data.push_back(0);  // compression method 0
    data.insert(data.end(), bomb.begin(), bomb.end());
    Bytes chunks;
    for (int i = 0; i < count; ++i) {
        const Bytes one = Chunk(type, data);
        chunks.insert(chunks.end(), one.begin(), one.end());
    }
    return chunks;
}

Bytes EightByEight() { return IhdrData(8, 8, 8, PNG_COLOR_TYPE_RGB); }
Bytes EightByEightRows() { return Deflated(Bytes(8 * 25, 0)); }

struct HostileCase {
    const char* Name;
    Bytes File;
    std::uint64_t Budget;      // what the decode may take
    int Every;                 // rows wanted
    std::uint8_t Alpha = 255;  // of the first pixel
};

TEST(PngLimitsTest, HostileFilesDecodeRowByRowInAFewMegabytes) {
    Bytes bombsAfter = PngOf(EightByEight(), {}, EightByEightRows());
    const Bytes late = CompressedChunks("zTXt", 25);
    bombsAfter.insert(bombsAfter.end() - 12, late.begin(), late.end());
    Bytes iccpAndItxt = CompressedChunks("iCCP", 1);
    const Bytes itxt = CompressedChunks("iTXt", 20);
    iccpAndItxt.insert(iccpAndItxt.end(), itxt.begin(), itxt.end());
    const HostileCase cases[] = {
        {"25 zTXt bombs", PngOf(EightByEight(), CompressedChunks("zTXt", 25), EightByEightRows()), 1 * MB, 1},
        {"200 zTXt bombs", PngOf(EightByEight(), CompressedChunks("zTXt", 200), EightByEightRows()), 1 * MB, 1},
        {"iTXt and iCCP bombs", PngOf(EightByEight(), iccpAndItxt, EightByEightRows()), 1 * MB, 1},
        {"zTXt bombs after the image data", bombsAfter, 1 * MB, 1},
        // 1.2 MB holding 480 MB of rows, the most an RGBA picture at the pixel limit has.
        {"RGBA, 10954 x 10954",
         PngOf(IhdrData(10954, 10954, 8, PNG_COLOR_TYPE_RGB_ALPHA), {}, ZeroBytes(StoredSize(10954, 10954, 32, false))),
         2 * MB, 1, 0},
        {"1-bit, 10954 x 10954",
         PngOf(IhdrData(10954, 10954, 1, PNG_COLOR_TYPE_GRAY), {}, ZeroBytes(StoredSize(10954, 10954, 1, false))),
         1 * MB, 1},
        {"1-bit, 1 x 1000000",
         PngOf(IhdrData(1, 1'000'000, 1, PNG_COLOR_TYPE_GRAY), {}, ZeroBytes(StoredSize(1, 1'000'000, 1, false))),
         1 * MB, 1000},
        // Interlaced: only the rows wanted are held, here a preview's worth.
        {"interlaced 1-bit, 10954 x 10954",
         PngOf(IhdrData(10954, 10954, 1, PNG_COLOR_TYPE_GRAY, true), {}, ZeroBytes(StoredSize(10954, 10954, 1, true))),
         1 * MB, 86},
        // Held as stored, 1370 bytes a row, not as 43816 bytes of RGBA.
        {"interlaced 1-bit, 10954 x 10954, every row",
         PngOf(IhdrData(10954, 10954, 1, PNG_COLOR_TYPE_GRAY, true), {}, ZeroBytes(StoredSize(10954, 10954, 1, true))),
         16 * MB, 1},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BudgetLeft budget(c.Budget);
        SparseRows rows(c.Every);
        const image::DecodeOutcome outcome = DecodePng(c.File, rows);
        ASSERT_TRUE(outcome.Ok) << outcome.Error;
        EXPECT_TRUE(rows.Complete());
        EXPECT_EQ(rows.FirstPixel(), (Bytes{0, 0, 0, c.Alpha}));
    }
}

// Wants every row and keeps none.
class EveryRow final : public image::RowSink {
public:
    void Begin(const image::RowLayout&) override {}
    bool Wants(int) const override { return true; }
    void Take(int, const std::uint8_t*) override {}
    bool Complete() const override { return true; }
};

TEST(PngLimitsTest, ClaimsBeyondTheLimitsAreRefusedBeforeTheirMemoryIsTaken) {
    const Bytes someRows = Deflated(Bytes(4096, 0));
    const struct {
        const char* Name;
        Bytes File;
        std::string Error;
    } cases[] = {
        {"0 x 5", PngOf(IhdrData(0, 5, 8, PNG_COLOR_TYPE_RGB), {}, someRows),
         "the picture claims a size of 0 x 5 pixels"},
        {"5 x 0", PngOf(IhdrData(5, 0, 8, PNG_COLOR_TYPE_RGB), {}, someRows),
         "the picture claims a size of 5 x 0 pixels"},
        {"20000 x 20000", PngOf(IhdrData(20000, 20000, 1, PNG_COLOR_TYPE_GRAY), {}, someRows),
         image::TooManyPixelsText(20000, 20000)},
        {"largest width", PngOf(IhdrData(0x7FFFFFFF, 1, 8, PNG_COLOR_TYPE_RGB), {}, someRows),
         image::TooManyPixelsText(0x7FFFFFFF, 1)},
        // libpng's time goes with the rows, however narrow: a side is held to libpng's own limit.
        {"1 x 120000000", PngOf(IhdrData(1, 120'000'000, 1, PNG_COLOR_TYPE_GRAY), {}, someRows),
         "the picture is 1 x 120000000 pixels, more than the 1000000 pixels a side that a PNG may have to be opened"},
        {"1000001 x 1", PngOf(IhdrData(1'000'001, 1, 8, PNG_COLOR_TYPE_RGB), {}, someRows),
         "the picture is 1000001 x 1 pixels, more than the 1000000 pixels a side"},
        // 1.2 MB holding 960 MB of rows: refused before inflating them, which alone took two seconds.
        {"16-bit RGBA, 10954 x 10954", PngOf(IhdrData(10954, 10954, 16, PNG_COLOR_TYPE_RGB_ALPHA), {}, someRows),
         "the picture's rows hold 916 MB of samples, more than the 512 MB"},
        // Every row of a large interlaced picture wanted: too many to hold until the last pass.
        {"interlaced RGBA, 10954 x 10954",
         PngOf(IhdrData(10954, 10954, 8, PNG_COLOR_TYPE_RGB_ALPHA, true), {}, someRows), "the picture needs"},
        // Known from the first bytes, so that standard input holding it is refused before more is read.
        {"no IHDR after the signature",
         Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "the file is truncated or corrupt (no IHDR chunk of 13 bytes right after the PNG signature)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EveryRow rows;
        const image::DecodeOutcome outcome = DecodePng(c.File, rows);
        EXPECT_FALSE(outcome.Ok);
        EXPECT_EQ(outcome.Error.substr(0, c.Error.size()), c.Error);
        EXPECT_EQ(image::PictureMemoryInUse(), 0u);
    }
}

// libpng keeps the row it unfilters and the one before it, the decoder the stored row and its RGBA:
// all four come from the budget, so a budget one byte short of them refuses the picture.
TEST(PngLimitsTest, LibpngsRowsAreTakenFromTheBudgetBesideTheDecoders) {
    constexpr std::uint32_t width = 10954;
    constexpr std::uint64_t storedRow = width * 8, rows = 3 * storedRow + width * 4;
    const Bytes file =
        PngOf(IhdrData(width, 4, 16, PNG_COLOR_TYPE_RGB_ALPHA), {}, ZeroBytes(StoredSize(width, 4, 64, false)));
    {
        BudgetLeft budget(rows - 1);
        EveryRow sink;
        const image::DecodeOutcome outcome = DecodePng(file, sink);
        EXPECT_FALSE(outcome.Ok);
        EXPECT_EQ(outcome.Error.rfind("the picture needs", 0), 0u) << outcome.Error;
    }
    BudgetLeft budget(rows + 256 * 1024);
    EveryRow sink;
    EXPECT_TRUE(DecodePng(file, sink).Ok);
}

TEST(PngLimitsTest, APngHasOneFrame) {
    EveryRow rows;
    const image::DecodeOutcome outcome = DecodePng(PngOf(EightByEight(), {}, EightByEightRows()), rows, 1);
    EXPECT_FALSE(outcome.Ok);
    EXPECT_EQ(outcome.Error, image::FramePastTheLastText(1, 1));
    EXPECT_EQ(outcome.Frames, 1);
}

}  // namespace
}  // namespace qelt::pngtest
