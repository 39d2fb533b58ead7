// GifDecoder's pixels against Qt's GIF reader, frame by frame, over varied generated files.
#include "image/decode/GifData.h"
#include "image/decode/PictureMemory.h"
#include "tests/image/decode/gif/GifBytes.h"
#include "tests/image/decode/gif/GifDecoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace qelt::image::testing {
namespace {

struct ParityCase {
    const char* Name;
    Gif File;
};

GifFrame Frame(int left, int top, int width, int height, int entries, int seed = 0) {
    GifFrame f;
    f.Left = left;
    f.Top = top;
    f.Width = width;
    f.Height = height;
    f.Indices = Pattern(width, height, entries, seed);
    return f;
}

GifFrame Controlled(GifFrame f, int disposal, int transparent) {
    f.Control = true;
    f.Disposal = disposal;
    f.Transparent = transparent;
    f.Delay = 3 + 10 * disposal + transparent;  // told apart frame by frame
    return f;
}

Gif Screen(int width, int height, int entries, int background, std::vector<GifFrame> frames) {
    Gif g;
    g.Width = width;
    g.Height = height;
    if (entries > 0) g.Global = Palette(entries);
    g.Background = background;
    g.Frames = std::move(frames);
    return g;
}

std::vector<ParityCase> Cases() {
    std::vector<ParityCase> cases;
    const auto add = [&](const char* name, Gif g) { cases.push_back({name, std::move(g)}); };

    add("global palette, whole screen", Screen(5, 3, 4, 0, {Frame(0, 0, 5, 3, 4)}));
    add("one pixel", Screen(1, 1, 2, 0, {Frame(0, 0, 1, 1, 2, 1)}));
    add("256 colours, odd width", Screen(257, 3, 256, 0, {Frame(0, 0, 257, 3, 256)}));
    {
        GifFrame f = Frame(0, 0, 7, 5, 16, 3);
        f.Local = Palette(16, 9);
        add("local palette over a global one", Screen(7, 5, 4, 1, {f}));
        add("local palette, no global", Screen(7, 5, 0, 0, {f}));
    }
    add("transparent index, whole screen", Screen(6, 4, 8, 0, {Controlled(Frame(0, 0, 6, 4, 8), 0, 5)}));
    add("first frame smaller: background", Screen(9, 7, 8, 3, {Frame(2, 1, 4, 3, 8)}));
    add("first frame smaller: transparent", Screen(9, 7, 8, 3, {Controlled(Frame(2, 1, 4, 3, 8), 0, 6)}));
    add("first frame smaller, background past the palette", Screen(9, 7, 4, 9, {Frame(2, 1, 4, 3, 4)}));
    add("first frame smaller, no global palette", Screen(9, 7, 0, 0, {[] {
                                                             GifFrame f = Frame(3, 2, 4, 3, 4);
                                                             f.Local = Palette(4, 2);
                                                             return f;
                                                         }()}));
    {
        GifFrame f = Frame(0, 0, 11, 13, 16, 2);
        f.Interlaced = true;
        add("interlaced, odd height", Screen(11, 13, 16, 0, {f}));
        GifFrame tall = Frame(1, 3, 6, 20, 16, 4);
        tall.Interlaced = true;
        add("interlaced frame past the bottom", Screen(8, 12, 16, 0, {tall}));
        for (const char* h : {"1", "2", "3", "4", "5"})
            add(h, Screen(4, 6, 4, 0, {[&] {
                              GifFrame s = Frame(0, 0, 4, *h - '0', 4, *h - '0');
                              s.Interlaced = true;
                              return s;
                          }()}));
        for (const char* h : {"3 transparent", "4 transparent", "9 transparent"})
            add(h, Screen(4, 9, 4, 0, {[&] {
                              GifFrame s = Controlled(Frame(0, 0, 4, *h - '0', 4, *h - '0'), 0, 1);
                              s.Interlaced = true;
                              return s;
                          }()}));
    }
    add("frame larger than the screen", Screen(6, 5, 8, 2, {Frame(0, 0, 9, 8, 8)}));
    add("frame hanging past the corner", Screen(6, 5, 8, 2, {Frame(3, 2, 9, 8, 8)}));
    add("frame off the screen", Screen(6, 5, 8, 2, {Frame(7, 1, 3, 3, 8)}));
    add("frame below the screen", Screen(6, 5, 8, 2, {Frame(1, 6, 3, 3, 8)}));
    {
        GifFrame f = Frame(0, 0, 4, 2, 4);
        f.Indices = {0, 1, 2, 3, 3, 2, 1, 0};
        add("indices past a 2-colour table", Screen(4, 2, 2, 0, {f}));
        add("indices past, transparent", Screen(4, 2, 2, 0, {Controlled(f, 0, 1)}));
        add("no colour table at all", Screen(4, 2, 0, 0, {f}));
    }
    add("zero screen: the first frame's extent", Screen(0, 0, 4, 0, {Frame(2, 1, 3, 2, 4)}));

    // Animations: each disposal after an opaque and after a transparent first frame.
    for (const int disposal : {0, 1, 2, 3}) {
        for (const int transparent : {-1, 2}) {
            Gif g = Screen(10, 8, 8, 4,
                           {Controlled(Frame(0, 0, 10, 8, 8), disposal, transparent),
                            Controlled(Frame(2, 1, 5, 4, 8, 1), disposal, transparent),
                            Controlled(Frame(4, 3, 6, 5, 8, 2), disposal, -1), Frame(1, 5, 3, 3, 8, 3)});
            add("animation", std::move(g));
        }
    }
    {
        // The first frame smaller than the screen, then frames disposed onto the background.
        Gif g = Screen(9, 9, 8, 5,
                       {Controlled(Frame(1, 1, 4, 4, 8), 2, -1), Controlled(Frame(3, 3, 5, 5, 8, 1), 3, 4),
                        Controlled(Frame(0, 4, 9, 2, 8, 2), 2, 3), Frame(2, 2, 2, 6, 8, 5)});
        add("animation over a smaller first frame", std::move(g));
    }
    {
        // Transparency set once and not again; a frame without a control block; local tables.
        GifFrame second = Frame(1, 1, 4, 3, 8, 1);
        second.Local = Palette(8, 4);
        GifFrame third = Frame(0, 0, 6, 6, 16, 2);
        third.Local = Palette(16, 7);
        Gif g =
            Screen(6, 6, 8, 1,
                   {Controlled(Frame(0, 0, 6, 6, 8), 1, 3), second, Controlled(third, 2, 5), Frame(2, 0, 3, 6, 8, 6)});
        add("transparency carried on", std::move(g));
    }
    {
        // A frame with its own table disposed to the background. (A first frame smaller than the
        // screen with a table of its own is left out: Qt fills the screen from that table before it
        // has read it.)
        GifFrame first = Frame(1, 2, 5, 3, 8, 1);
        GifFrame second = Controlled(Frame(0, 0, 4, 4, 4, 2), 2, -1);
        second.Local = Palette(4, 5);
        add("background through a local table",
            Screen(8, 6, 8, 6, {Controlled(first, 2, -1), second, Frame(3, 3, 2, 2, 8, 3)}));
    }
    {
        // Frames that cover the whole screen hide those before them, but for one to be restored.
        Gif g = Screen(8, 6, 8, 2,
                       {Controlled(Frame(0, 0, 8, 6, 8), 1, 7), Controlled(Frame(2, 2, 3, 3, 8, 1), 2, -1),
                        Controlled(Frame(0, 0, 8, 6, 8, 3), 3, -1), Controlled(Frame(1, 1, 4, 4, 8, 4), 0, 4),
                        Controlled(Frame(0, 0, 9, 7, 8, 5), 1, -1), Frame(3, 0, 2, 6, 8, 6)});
        add("frames covering the screen", std::move(g));
    }
    {
        // Frames without pixels: no rows, or no columns.
        GifFrame flat = Controlled(Frame(2, 2, 3, 0, 8), 2, -1);
        GifFrame thin = Controlled(Frame(1, 3, 0, 2, 8), 2, -1);
        add("empty frames", Screen(6, 5, 8, 1, {Frame(0, 0, 6, 5, 8), flat, thin, Frame(1, 1, 2, 2, 8, 2)}));
    }
    {
        GifFrame big = Frame(3, 2, 8, 8, 8, 1);
        GifFrame off = Frame(8, 1, 2, 2, 8, 2);
        Gif g = Screen(6, 5, 8, 2,
                       {Frame(0, 0, 6, 5, 8), Controlled(big, 2, -1), Controlled(off, 2, -1), Frame(0, 0, 2, 2, 8, 3)});
        add("disposal of frames past the edges", std::move(g));
    }
    {
        GifFrame a = Controlled(Frame(0, 0, 7, 9, 8), 3, -1);
        a.Interlaced = true;
        GifFrame b = Controlled(Frame(1, 2, 5, 6, 8, 1), 3, 0);
        b.Interlaced = true;
        add("interlaced animation restoring", Screen(7, 9, 8, 0, {a, b, Frame(2, 2, 2, 2, 8, 2)}));
        GifFrame low = Frame(0, 0, 5, 4, 8, 1);
        low.Interlaced = true;
        GifFrame over = Controlled(Frame(1, 0, 3, 3, 8, 2), 0, 2);
        over.Interlaced = true;
        add("short interlaced frames over each other", Screen(5, 4, 8, 0, {low, over}));
        add("short interlaced frames over each other", Screen(5, 4, 8, 0, {Controlled(low, 0, 1), over}));
    }
    return cases;
}

// The first pixel that differs, as text; empty when all agree.
std::string FirstDifference(const HeldRows& held, const QImage& qt) {
    if (held.Width() != qt.width() || held.Height() != qt.height())
        return "size " + std::to_string(held.Width()) + " x " + std::to_string(held.Height()) + ", Qt's " +
               std::to_string(qt.width()) + " x " + std::to_string(qt.height());
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x) {
            const std::uint8_t* ours = held.Pixel(x, y);
            const std::uint8_t* theirs = qt.constScanLine(y) + 4 * x;
            if (std::memcmp(ours, theirs, 4) == 0) continue;
            const auto text = [](const std::uint8_t* p) {
                return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
                       std::to_string(p[3]);
            };
            return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): " + text(ours) + ", Qt's " +
                   text(theirs);
        }
    return {};
}

TEST(GifParityTest, EveryFrameHasQtsPixels) {
    for (const ParityCase& c : Cases()) {
        const std::string bytes = GifBytes(c.File);
        // The walk that holds WIC's GIF data to the bound passes every file this decoder opens.
        std::istringstream file(bytes);
        EXPECT_EQ(WalkGifFrames(file, [](std::uint32_t, std::uint32_t) {}), "") << c.Name;
        const int frames = static_cast<int>(c.File.Frames.size());
        for (int k = 0; k < frames; ++k) {
            SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(c.File.Width) + " x " +
                         std::to_string(c.File.Height) + ", frame " + std::to_string(k));
            const QImage qt = QtFrame(bytes, k);
            ASSERT_FALSE(qt.isNull());
            HeldRows held;
            const DecodeOutcome outcome = DecodeGif(bytes, k, held);
            ASSERT_TRUE(outcome.Ok) << outcome.Error;
            EXPECT_EQ(outcome.Frames, frames);
            EXPECT_TRUE(held.Complete());
            EXPECT_EQ(FirstDifference(held, qt), "");
        }
    }
}

TEST(GifParityTest, AllFramesInOneWalkHaveQtsPixels) {
    for (const ParityCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const std::string bytes = GifBytes(c.File);
        auto file = FileWith(bytes);
        GifDecoder decoder;
        FrameByFrame sink;
        std::vector<int> done;
        std::vector<int> delays;
        const DecodeOutcome outcome =
            decoder.DecodeFrames({file.get(), bytes.size()}, {}, sink, [&](int frame, int delayMs) {
                EXPECT_TRUE(sink.Complete()) << frame;
                done.push_back(frame);
                delays.push_back(delayMs);
                return true;
            });
        ASSERT_TRUE(outcome.Ok) << outcome.Error;
        const int frames = static_cast<int>(c.File.Frames.size());
        EXPECT_EQ(outcome.Frames, frames);
        ASSERT_EQ(sink.Frames().size(), static_cast<std::size_t>(frames));
        // What each frame says it changed, on which a preparation keeps the rest of its dots.
        EXPECT_EQ(sink.UnclaimedChange(), "");
        for (int k = 0; k < frames; ++k) {
            EXPECT_EQ(done[static_cast<std::size_t>(k)], k);
            // The delay each frame gets alone, a frame without a control block none.
            std::rewind(file.get());
            NoRows nothing;
            EXPECT_EQ(delays[static_cast<std::size_t>(k)],
                      decoder.Decode({file.get(), bytes.size()}, k, {}, nothing).DelayMs)
                << "frame " << k;
            EXPECT_EQ(FirstDifference(sink.Frames()[static_cast<std::size_t>(k)], QtFrame(bytes, k)), "")
                << "frame " << k;
        }
    }
}

TEST(GifParityTest, AllFramesStopWhenAskedAndAScreenTooLargeToKeepGoesFrameByFrame) {
    Gif g = Screen(10, 8, 8, 4,
                   {Frame(0, 0, 10, 8, 8), Controlled(Frame(2, 1, 5, 4, 8, 1), 2, 3), Frame(1, 5, 3, 3, 8, 3)});
    const std::string small = GifBytes(g);
    auto file = FileWith(small);
    GifDecoder decoder;
    FrameByFrame sink;
    const DecodeOutcome stopped =
        decoder.DecodeFrames({file.get(), small.size()}, {}, sink, [](int frame, int) { return frame < 1; });
    EXPECT_TRUE(stopped.Ok) << stopped.Error;
    EXPECT_EQ(sink.Frames().size(), 2u);

    // Each frame to a HeldRows of its own, the one before dropped.
    class LastFrame final : public RowSink {
    public:
        void Begin(const RowLayout& layout) override {
            held = HeldRows();
            held.Begin(layout);
        }
        bool Wants(int y) const override { return held.Wants(y); }
        void Take(int y, const std::uint8_t* rgba) override { held.Take(y, rgba); }
        bool Complete() const override { return held.Complete(); }
        HeldRows held;
    } each;

    // Frames in a few corners of a 4200 x 4000 screen: one walk keeps only what they reach.
    g.Width = 4200;
    g.Height = 4000;
    g.Frames.push_back(Frame(4190, 3990, 10, 10, 8, 5));
    const std::string corners = GifBytes(g);
    auto cornersFile = FileWith(corners);
    int walked = 0;
    const DecodeOutcome kept = decoder.DecodeFrames({cornersFile.get(), corners.size()}, {}, each, [&](int frame, int) {
        EXPECT_EQ(frame, walked++);
        EXPECT_EQ(FirstDifference(each.held, QtFrame(corners, frame)), "") << frame;
        // The sink's own screen aside, the walk holds a few rows' worth.
        EXPECT_LT(PictureMemoryInUse(), 4u << 20) << frame;
        return true;
    });
    ASSERT_TRUE(kept.Ok) << kept.Error;
    EXPECT_EQ(walked, 4);

    // Frames down both edges reach every pixel of the screen, more than one walk keeps: the frames
    // come frame by frame, in bands, the same pixels. Each is checked as it comes, so that one
    // screen is held at a time.
    g.Frames.push_back(Frame(0, 0, 1, 4000, 8, 6));
    g.Frames.push_back(Frame(4199, 0, 1, 4000, 8, 7));
    const std::string large = GifBytes(g);
    auto largeFile = FileWith(large);
    int frames = 0;
    const DecodeOutcome outcome = decoder.DecodeFrames({largeFile.get(), large.size()}, {}, each, [&](int frame, int) {
        EXPECT_EQ(frame, frames++);
        EXPECT_EQ(FirstDifference(each.held, QtFrame(large, frame)), "") << frame;
        return true;
    });
    ASSERT_TRUE(outcome.Ok) << outcome.Error;
    EXPECT_EQ(frames, 6);

    // Frame by frame, each frame walks the file again: past 500 frames that is refused at once.
    g.Frames.resize(501, Frame(1, 1, 2, 2, 8, 1));
    const std::string many = GifBytes(g);
    auto manyFile = FileWith(many);
    FrameByFrame none;
    const DecodeOutcome refused =
        decoder.DecodeFrames({manyFile.get(), many.size()}, {}, none, [](int, int) { return true; });
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.Frames, 501);
    EXPECT_EQ(refused.Error,
              "its 501 frames on a screen of 4200 x 4000 pixels are more than the 500 that can be made one by "
              "one; convert single frames with --frame N");
    EXPECT_TRUE(none.Frames().empty());
}

}  // namespace
}  // namespace qelt::image::testing
