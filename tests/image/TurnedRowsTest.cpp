// Stored rows with an EXIF turn give what the turned picture gives: in the preview and in the dots.
#include "image/prepare/PreparePicture.h"
#include "image/preview/PreviewStretch.h"
#include "tests/image/HeldRows.h"
#include "tests/image/RgbaPicture.h"
#include "tests/image/WholePicture.h"
#include "testing/pictures/DrawStretched.h"

#include <gtest/gtest.h>

namespace qelt::image {
namespace {

using testing::RgbaPicture;

// Every pixel its own colour, so a pixel taken from the wrong place shows; odd sizes so that a
// width and height swapped the wrong way also show.
RgbaPicture Distinct(int width, int height) {
    RgbaPicture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.Set(x, y,
                        Rgb(static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                            static_cast<std::uint8_t>(x ^ y)),
                        static_cast<std::uint8_t>(x % 3 == 0 ? 128 : 255));
    return picture;
}

// The stored picture as a viewer shows it under `turn`.
testing::ShownPicture Turned(const RgbaPicture& stored, Orientation turn) {
    testing::HeldRows held;
    DeliverRows(stored, held, turn);
    return testing::ShownPicture(held);
}

TEST(TurnedRows, EveryExifTurnShowsInThePreviewAsTheTurnedPicture) {
    const RgbaPicture stored = Distinct(23, 11);
    for (unsigned exif = 1; exif <= 8; ++exif) {
        const Orientation turn = Orientation::FromExif(exif);
        Preview expected;
        qelt::testing::DrawStretched(expected, Turned(stored, turn), 3, 5, 100, 50);  // also off the origin
        Preview actual;
        PreviewStretch stretch(actual, 3, 5, 100, 50);
        EXPECT_TRUE(DeliverRows(stored, stretch, turn)) << exif;
        EXPECT_EQ(actual.Pixels(), expected.Pixels()) << "EXIF orientation " << exif;
    }
}

TEST(TurnedRows, EveryExifTurnGivesTheDotsOfTheTurnedPictureUnderEveryPlacement) {
    const RgbaPicture stored = Distinct(61, 37);
    const struct {
        const char* what;
        Geometry shape;
    } placements[] = {
        {"stretched", {}},
        {"turned a quarter, contained", {Fit::Contain, 0, 0, 90, false, false, false, {}}},
        {"half a turn, flipped, covered", {Fit::Cover, 3, -2, 180, true, false, false, {}}},
        {"three quarters, both flips, none", {Fit::None, 10, 4, 270, true, true, true, {}}},
    };
    for (const auto& p : placements) {
        Preparation preparation;
        preparation.Shape = p.shape;
        preparation.GeometryGiven = true;
        preparation.Levels.Threshold = 100;
        for (unsigned exif = 1; exif <= 8; ++exif) {
            const Orientation turn = Orientation::FromExif(exif);
            PreparedDots fromStored(preparation, false);
            ASSERT_TRUE(DeliverRows(stored, fromStored, turn));
            EXPECT_EQ(fromStored.Result(), PreparePicture(Turned(stored, turn), preparation, false))
                << p.what << ", EXIF orientation " << exif;
        }
    }
}

TEST(TurnedRows, ThePreviewWantsOnlyTheRowsItSamplesAndNoticesAMissingOne) {
    // 1000 rows over 167 preview rows: most are never looked at.
    const RgbaPicture tall(3, 1000, Rgb(0, 0, 0));
    Preview preview;
    PreviewStretch stretch(preview, 0, 0, 128, 64);
    stretch.Begin({3, 1000, {}});
    int wanted = 0;
    int last = -1;
    for (int y = 0; y < 1000; ++y) {
        if (!stretch.Wants(y)) continue;
        ++wanted;
        last = y;
    }
    EXPECT_EQ(wanted, Preview::PixelHeight);
    for (int y = 0; y < 1000; ++y)
        if (stretch.Wants(y) && y != last) stretch.Take(y, tall.Row(y));
    EXPECT_FALSE(stretch.Complete());
    stretch.Take(last, tall.Row(last));
    EXPECT_TRUE(stretch.Complete());
}

}  // namespace
}  // namespace qelt::image
