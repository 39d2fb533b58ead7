// What the TIFF decoder claims, its pages as frames, the orientation it passes on and the rows it skips.
#include "image/decode/PictureLimits.h"
#include "image/decode/tiff/TiffDecoder.h"
#include "tests/image/FormatDecoding.h"
#include "tests/image/HeldRows.h"
#include "tests/image/decode/tiff/TiffWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

namespace qelt::image {
namespace {

// Runs TiffDecoder on leading bytes alone and on small files that WriteTiff puts in a ScratchFile.
// The decoder pushes its rows into a sink: HeldRows keeps the picture for comparison with
// QtPixels, and FewRows asks for a handful of rows, which are compared with a full decode by the
// same decoder. The tests of the turn and of wanted rows go through both ways of reading, the
// decoder's own rows and libtiff's RGBA reader, chosen by the layout written.
TEST(TiffFrames, ClaimsBothByteOrdersAndBigTiff) {
    TiffDecoder decoder;
    // The length is given because the heads hold NUL bytes, at which a plain literal would end.
    // The number 42 ('*') or 43 ('+') has to stand in the byte order its mark announces: "II" puts
    // the low byte first, so "II\0*" is refused. "II*" is one byte short.
    const struct {
        std::string Head;
        bool Claimed;
    } cases[] = {{{"II*\0", 4}, true},  {{"MM\0*", 4}, true}, {{"II+\0", 4}, true}, {{"MM\0+", 4}, true},
                 {{"II\0*", 4}, false}, {"RIFF", false},      {"II*", false}};
    for (const auto& c : cases)
        EXPECT_EQ(decoder.Claims(reinterpret_cast<const std::uint8_t*>(c.Head.data()), c.Head.size()), c.Claimed)
            << c.Head;
}

TEST(TiffFrames, EachPageIsAFrame) {
    testing::TiffLayout layout;
    layout.Width = 40;
    layout.Height = 20;
    testing::ScratchFile file("pages.tif");
    ASSERT_TRUE(testing::WriteTiff(file.Path(), layout, 3));
    // One decoder serves all the calls, so a frame must not depend on what was decoded before it.
    TiffDecoder decoder;
    for (int frame = 0; frame < 3; ++frame) {
        testing::HeldRows rows;
        const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows, frame);
        ASSERT_TRUE(outcome.Ok) << outcome.Error;
        // The count is that of the whole file, whichever frame was asked for.
        EXPECT_EQ(outcome.Frames, 3);
        const QImage expected = testing::QtPixels(file.Path(), frame);
        ASSERT_EQ(rows.Width(), expected.width());
        for (int y = 0; y < rows.Height(); ++y)
            EXPECT_EQ(std::memcmp(rows.Row(y), expected.constScanLine(y), static_cast<std::size_t>(rows.Width()) * 4),
                      0)
                << frame;
    }
    // Frames count from 0, so 3 is the first past the end of three pages. The decode fails but
    // still reports how many frames there are.
    testing::HeldRows rows;
    const DecodeOutcome past = testing::DecodeFile(decoder, file.Path(), rows, 3);
    EXPECT_FALSE(past.Ok);
    EXPECT_EQ(past.Frames, 3);
    EXPECT_EQ(past.Error, FramePastTheLastText(3, 3));
}

TEST(TiffFrames, TheTurnIsPassedOnAndRowsStayAsStored) {
    for (const bool ownRows : {true, false}) {
        testing::TiffLayout layout;
        layout.Width = 30;
        layout.Height = 20;
        // Orientation 6 is a quarter turn. Applied to the pixels it would make the 30 x 20 picture
        // 20 wide, so the row comparison also shows that the decoder left them alone.
        layout.Orientation = 6;
        if (!ownRows) {  // through libtiff's RGBA reader
            layout.Photometric = PHOTOMETRIC_PALETTE;
            layout.Bits = 4;
            layout.Samples = 1;
        }
        testing::ScratchFile file("turned.tif");
        ASSERT_TRUE(testing::WriteTiff(file.Path(), layout));
        TiffDecoder decoder;
        testing::HeldRows rows;
        // The turn is handed in by the caller and has to come out unchanged in the layout the sink
        // receives.
        ASSERT_TRUE(testing::DecodeFile(decoder, file.Path(), rows, 0, Orientation::FromExif(6)).Ok);
        EXPECT_EQ(rows.Layout().Turn, Orientation::FromExif(6));
        const QImage expected = testing::QtPixels(file.Path());
        ASSERT_EQ(rows.Width(), expected.width());
        for (int y = 0; y < rows.Height(); ++y)
            EXPECT_EQ(std::memcmp(rows.Row(y), expected.constScanLine(y), 30 * 4), 0)
                << "row " << y << (ownRows ? "" : ", RGBA reader");
    }
}

// Wants a few rows only, and counts the rows handed over.
class FewRows final : public RowSink {
public:
    explicit FewRows(std::set<int> wanted) : wanted_(std::move(wanted)) {}
    // Take needs the width from here. Rows already taken are not cleared, so an instance serves
    // one decode.
    void Begin(const RowLayout& layout) override { layout_ = layout; }
    bool Wants(int y) const override { return wanted_.count(y) != 0; }
    void Take(int y, const std::uint8_t* rgba) override {
        taken_.insert(y);
        rows_[y].assign(rgba, rgba + 4 * static_cast<std::size_t>(layout_.Width));
    }
    // The sets have to be equal: a row that was not wanted makes this false just as a missing one
    // does.
    bool Complete() const override { return taken_ == wanted_; }
    // Keyed by row number and public, so the test can walk the rows that came.
    std::map<int, std::vector<std::uint8_t>> rows_;

private:
    std::set<int> wanted_;
    std::set<int> taken_;
    RowLayout layout_;
};

TEST(TiffFrames, OnlyWantedRowsAreHandedOverAndTheyAreRight) {
    for (const bool tiled : {false, true})
        for (const int bits : {8, 4}) {  // our rows, and libtiff's reader
            testing::TiffLayout layout;
            layout.Tiled = tiled;
            layout.Photometric = bits == 8 ? PHOTOMETRIC_RGB : PHOTOMETRIC_PALETTE;
            layout.Samples = bits == 8 ? 3 : 1;
            layout.Bits = static_cast<std::uint16_t>(bits);
            // Libtiff does not read back the uncompressed tiles of under 8 bits it writes, so the
            // tiled 4-bit case needs a compression.
            layout.Compression = COMPRESSION_LZW;
            testing::ScratchFile file("few.tif");
            ASSERT_TRUE(testing::WriteTiff(file.Path(), layout));
            TiffDecoder decoder;
            testing::HeldRows all;
            ASSERT_TRUE(testing::DecodeFile(decoder, file.Path(), all).Ok);
            // Holds the first row, neighbours (100 and 101) and wide gaps, so rows are both
            // skipped and taken in succession.
            FewRows few({0, 5, 100, 101, 258});
            const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), few);
            ASSERT_TRUE(outcome.Ok) << outcome.Error;
            // Compares what arrived with the same rows of the full decode.
            for (const auto& [y, row] : few.rows_)
                EXPECT_EQ(std::memcmp(row.data(), all.Row(y), row.size()), 0)
                    << "row " << y << (tiled ? " tiled" : "") << " bits " << bits;
        }
}

}  // namespace
}  // namespace qelt::image
