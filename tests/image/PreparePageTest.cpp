// The page image of a picture file as the window and the command line both make it.
#include "image/prepare/PreparePage.h"
#include "image/prepare/PreparePicture.h"
#include "image/preview/Digitizer.h"
#include "image/preview/PictureOpen.h"
#include "tests/image/BudgetLeft.h"
#include "tests/image/RgbaPicture.h"

#include <gtest/gtest.h>

#include <vector>

namespace qelt::image {
namespace {

using testing::RgbaPicture;

// A file of `Pictures.size()` frames; an empty list is a file that does not load.
class FramesDecoder final : public PictureDecoder {
public:
    std::vector<RgbaPicture> Pictures;

    // The count goes into the outcome before the frame number is checked, so a request past the
    // end fails but still tells how many frames there are. FramesAndFailures relies on this: frame
    // 2 of two must give NoSuchFrame and Frames 2.
    DecodeOutcome Decode(const std::string&, int frame, RowSink& sink) override {
        if (Pictures.empty()) return DecodeOutcome::Refused("not a picture");
        DecodeOutcome outcome;
        outcome.Frames = static_cast<int>(Pictures.size());
        if (frame >= outcome.Frames) {
            outcome.Error = "no such frame";
            return outcome;
        }
        DeliverRows(Pictures[static_cast<std::size_t>(frame)], sink);
        outcome.Ok = true;
        return outcome;
    }
};

// A dark disc on a light ground beside a mid grey band: the colour rule and the tones differ on it.
RgbaPicture Scene() {
    RgbaPicture picture(200, 90, Rgb(230, 230, 230));
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 200; ++x) {
            // Strictly within 30 pixels of (60, 45), so the disc covers rows 16 to 74 and, on row
            // 45, columns 31 to 89. It stays clear of the band, which starts at column 141.
            if ((x - 60) * (x - 60) + (y - 45) * (y - 45) < 900) picture.Set(x, y, Rgb(20, 10, 0));
            if (x > 140) picture.Set(x, y, Rgb(120, 120, 120));
        }
    return picture;
}

TEST(PreparePage, NothingAskedIsTheWindowsOpenAndDigitizer) {
    FramesDecoder decoder;
    decoder.Pictures.push_back(Scene());
    for (const bool inverse : {false, true}) {
        Preview preview;
        std::string error;
        ASSERT_TRUE(OpenPictureIntoPreview(decoder, "scene.png", preview, error));
        DisplayBuffer window{};
        Digitize(preview, inverse, window);

        PageChoices choices;
        choices.Inverse = inverse;
        const PreparedPage made = PreparePage(decoder, "scene.png", choices);
        ASSERT_TRUE(made.Loaded);
        // The reference comes from calling the open and the digitizer directly, so a page that
        // took the prepared path here would show up as a difference in the dots.
        EXPECT_EQ(made.Buffer, window) << inverse;
        EXPECT_EQ(made.Frames, 1);
    }
}

TEST(PreparePage, PlacingChosenWithoutTheCommandLinesFlagIsStillPrepared) {
    // The window sets only the placing it wants; that alone must leave the sampling path.
    FramesDecoder decoder;
    decoder.Pictures.push_back(Scene());
    PageChoices chosen;
    chosen.Prepare.Shape.Placement = Fit::Contain;
    chosen.Prepare.Shape.BlackBackground = true;
    PageChoices flagged = chosen;
    // The two choices differ in this flag alone, so equal pages show that the placing by itself is
    // enough.
    flagged.Prepare.GeometryGiven = true;

    const PreparedPage made = PreparePage(decoder, "scene.png", chosen);
    ASSERT_TRUE(made.Loaded);
    EXPECT_EQ(made.Buffer, PreparePage(decoder, "scene.png", flagged).Buffer);
    DisplayBuffer dots{};
    // Prepared straight from the picture, without PreparePage, so that the two pages are held to
    // the prepared dots and not just to each other.
    PackDots(PreparePicture(decoder.Pictures[0], flagged.Prepare, false), dots);
    EXPECT_EQ(made.Buffer, dots);
    // The equalities above would also hold if the placing made no difference to this picture. It
    // does: 200 x 90 contained in 128 x 64 is scaled by 0.64 to about 58 rows, which leaves black
    // bars above and below.
    EXPECT_NE(made.Buffer, PreparePage(decoder, "scene.png", PageChoices{}).Buffer);
}

TEST(PreparePage, FramesAndFailures) {
    FramesDecoder animated;
    animated.Pictures = {RgbaPicture(8, 8, Rgb(0, 0, 0)), RgbaPicture(8, 8, Rgb(255, 255, 255))};
    FramesDecoder broken;
    struct Case {
        FramesDecoder* Decoder;
        int Frame;
        bool Loaded, NoSuchFrame;
        int Frames;
    };
    // Frames count from 0, so 2 is the first past the end of two. A file that does not load is
    // never reported as a missing frame, not even for frame 3, and its count is 1.
    const Case cases[] = {
        {&animated, 0, true, false, 2}, {&animated, 1, true, false, 2}, {&animated, 2, false, true, 2},
        {&broken, 0, false, false, 1},  {&broken, 3, false, false, 1},
    };
    for (const Case& c : cases) {
        // Without a tone the page is made the window's way, with one it is prepared; both must
        // report the same results.
        for (const bool tone : {false, true}) {
            PageChoices choices;
            choices.Frame = c.Frame;
            if (tone) choices.Prepare.Levels.AutoThreshold = true;
            const PreparedPage made = PreparePage(*c.Decoder, "f.gif", choices);
            EXPECT_EQ(made.Loaded, c.Loaded) << c.Frame << tone;
            EXPECT_EQ(made.NoSuchFrame, c.NoSuchFrame) << c.Frame << tone;
            EXPECT_EQ(made.Frames, c.Frames) << c.Frame << tone;
            EXPECT_EQ(made.Error.empty(), c.Loaded) << c.Frame << tone;
        }
    }
    // Frame 0 all dark, frame 1 all light: the frame asked for is the one made.
    for (const int frame : {0, 1}) {
        PageChoices choices;
        choices.Frame = frame;
        // A black frame lights all eight dots of a byte, hence 0xFF, and a white one none. Making
        // frame 0 whatever was asked would fail on the second pass.
        const DisplayBuffer buffer = PreparePage(animated, "f.gif", choices).Buffer;
        for (int n = 1; n <= ImageBytes; ++n)
            ASSERT_EQ(buffer[static_cast<std::size_t>(n)], frame == 0 ? 0xFF : 0) << n;
    }
}

TEST(PrepareFrames, FramesPastThePictureMemoryAreRefused) {
    FramesDecoder many;
    for (const int level : {0, 40, 80, 120, 160, 200})
        many.Pictures.push_back(RgbaPicture(8, 8, Rgb(std::uint8_t(level), std::uint8_t(level), std::uint8_t(level))));
    for (const bool tone : {false, true}) {
        SCOPED_TRACE(tone ? "prepared" : "the window's way");
        PageChoices choices;
        if (tone) choices.Prepare.Levels.AutoThreshold = true;
        // Taken before the inner block, whose end destroys both the budget and the frames made, so
        // that the figure after it can be compared with this one.
        const std::uint64_t before = PictureMemoryInUse();
        {
            // Room for four frames a bit a dot: a byte a dot would not hold one.
            testing::BudgetLeft budget(4 * ImageBytes + ImageBytes / 2);
            // A frame of 128 x 64 dots packs into 1024 bytes, so the budget is 4608. Frames 0 to 3
            // take 4096 and the next would need 5120, which makes 4 the frame that fails.
            const PreparedFrames made = PrepareFrames(many, "f.gif", choices);
            EXPECT_FALSE(made.Loaded);
            EXPECT_EQ(made.FailedFrame, 4);
            EXPECT_EQ(
                made.Error,
                "its frames take more than the 256 MB of memory a picture may use; cut it into shorter animations");
            // A refusal hands back no frames at all, not the four that fitted.
            EXPECT_EQ(made.Frames.Count(), 0u);
        }
        EXPECT_EQ(PictureMemoryInUse(), before);
        // The same six frames load once the budget is gone, so it was the memory that refused them
        // and not the pictures.
        const PreparedFrames all = PrepareFrames(many, "f.gif", choices);
        EXPECT_TRUE(all.Loaded) << all.Error;
        EXPECT_EQ(all.Frames.Count(), 6u);
    }
}

}  // namespace
}  // namespace qelt::image
