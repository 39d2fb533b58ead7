// GifDecoder's refusals, cut files, hostile claims and the rows it keeps for a sink that wants few.
#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "tests/image/decode/gif/GifBytes.h"
#include "tests/image/decode/gif/GifDecoding.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qelt::image::testing {
namespace {

const std::string Corrupt = "the file is truncated or corrupt (";

GifFrame Frame(int left, int top, int width, int height, int seed, bool interlaced = false) {
    GifFrame f;
    f.Left = left;
    f.Top = top;
    f.Width = width;
    f.Height = height;
    f.Indices = Pattern(width, height, 8, seed);
    f.Interlaced = interlaced;
    return f;
}

// Three frames with control blocks, one interlaced, over a smaller first frame.
Gif Animation() {
    Gif g;
    g.Width = 12;
    g.Height = 9;
    g.Global = Palette(8);
    g.Background = 2;
    g.Frames = {Frame(1, 1, 10, 7, 0), Frame(0, 0, 6, 9, 1, true), Frame(4, 2, 8, 5, 2)};
    for (GifFrame& f : g.Frames) {
        f.Control = true;
        f.Disposal = 2;
        f.Transparent = 3;
    }
    return g;
}

// Wants every `step`-th row only, and notes the most picture memory in use while rows come.
class SparseRows final : public RowSink {
public:
    explicit SparseRows(int step) : step_(step) {}
    void Begin(const RowLayout& layout) override {
        layout_ = layout;
        rows_.assign(static_cast<std::size_t>(layout.Height), {});
    }
    bool Wants(int y) const override { return y % step_ == 0; }
    void Take(int y, const std::uint8_t* rgba) override {
        peak_ = std::max(peak_, PictureMemoryInUse());
        if (!Wants(y) || !rows_[static_cast<std::size_t>(y)].empty()) ++wrong_;
        rows_[static_cast<std::size_t>(y)].assign(rgba, rgba + 4 * static_cast<std::size_t>(layout_.Width));
    }
    bool Complete() const override {
        for (int y = 0; y < layout_.Height; ++y)
            if (Wants(y) && rows_[static_cast<std::size_t>(y)].empty()) return false;
        return wrong_ == 0;
    }
    const std::vector<std::uint8_t>& Row(int y) const { return rows_[static_cast<std::size_t>(y)]; }
    std::uint64_t Peak() const { return peak_; }

private:
    int step_;
    RowLayout layout_;
    std::vector<std::vector<std::uint8_t>> rows_;
    int wrong_ = 0;
    std::uint64_t peak_ = 0;
};

// The delay is the control block's before each frame, whichever frame is asked and whatever rows
// the sink wants; a frame without one says so.
TEST(GifDecoderTest, EachFrameHasTheDelayOfItsOwnControlBlock) {
    Gif g = Animation();
    g.Frames[0].Delay = 7;
    g.Frames[1].Delay = 0;
    g.Frames[2].Control = false;
    g.Frames.push_back(Frame(0, 0, 3, 3, 3));
    g.Frames[3].Control = true;
    g.Frames[3].Delay = 65535;
    const std::string bytes = GifBytes(g);
    const int expected[] = {70, 0, -1, 655350};
    for (int frame = 0; frame < 4; ++frame) {
        for (int step : {1, 1000}) {
            SparseRows rows(step);
            const DecodeOutcome outcome = DecodeGif(bytes, frame, rows);
            ASSERT_TRUE(outcome.Ok) << outcome.Error;
            EXPECT_EQ(outcome.DelayMs, expected[frame]) << "frame " << frame << " every " << step << " rows";
        }
    }
}

TEST(GifDecoderTest, ClaimsBothSignaturesOnly) {
    GifDecoder decoder;
    const auto claims = [&](const char* head) {
        return decoder.Claims(reinterpret_cast<const std::uint8_t*>(head), std::strlen(head));
    };
    EXPECT_TRUE(claims("GIF87a\x01"));
    EXPECT_TRUE(claims("GIF89a\x01"));
    EXPECT_FALSE(claims("GIF88a\x01"));
    EXPECT_FALSE(claims("GIF8"));
    EXPECT_FALSE(claims("\x89PNG\r\n"));
}

TEST(GifDecoderTest, SparseSinkGetsTheSameRowsAsAFullOne) {
    // Short interlaced frames paint some rows twice: through copies without transparency, over
    // themselves with it.
    Gif shortInterlaced;
    shortInterlaced.Width = 5;
    shortInterlaced.Height = 4;
    shortInterlaced.Global = Palette(8);
    shortInterlaced.Frames = {Frame(0, 0, 5, 4, 1, true), Frame(1, 0, 3, 3, 2, true)};
    shortInterlaced.Frames[1].Control = true;
    shortInterlaced.Frames[1].Transparent = 2;
    Gif transparentFirst = shortInterlaced;
    transparentFirst.Frames[0].Control = true;
    transparentFirst.Frames[0].Transparent = 1;
    for (const Gif& file : {Animation(), shortInterlaced, transparentFirst}) {
        const std::string bytes = GifBytes(file);
        for (int k = 0; k < static_cast<int>(file.Frames.size()); ++k) {
            for (const int step : {2, 3}) {
                SCOPED_TRACE(std::to_string(file.Width) + " x " + std::to_string(file.Height) + ", frame " +
                             std::to_string(k) + ", every " + std::to_string(step) + " rows");
                HeldRows full;
                ASSERT_TRUE(DecodeGif(bytes, k, full).Ok);
                SparseRows sparse(step);
                const DecodeOutcome outcome = DecodeGif(bytes, k, sparse);
                ASSERT_TRUE(outcome.Ok) << outcome.Error;
                EXPECT_TRUE(sparse.Complete());
                for (int y = 0; y < full.Height(); y += step)
                    EXPECT_EQ(0, std::memcmp(sparse.Row(y).data(), full.Row(y), sparse.Row(y).size())) << "row " << y;
            }
        }
    }
}

// A sink that wants every row of a later frame gets them in bands of kept rows under 32 MB, each
// band a walk of its own: frames across the bands' border, restored, interlaced, are as Qt has them.
TEST(GifDecoderTest, EveryRowOfALaterFrameComesInBands) {
    Gif g;
    g.Width = 4100;  // 767 rows a band: 25 MB with the copy, where all rows would take 46 MB
    g.Height = 1400;
    g.Global = Palette(8);
    g.Background = 5;
    GifFrame across = Frame(100, 940, 300, 40, 1);
    across.Control = true;
    across.Disposal = 3;
    across.Transparent = 2;
    GifFrame interlaced = Frame(0, 930, 50, 60, 2, true);
    interlaced.Control = true;
    interlaced.Disposal = 2;
    g.Frames = {Frame(0, 900, 4100, 100, 0), across, interlaced, Frame(120, 950, 40, 40, 3)};
    const std::string bytes = GifBytes(g);
    for (const int k : {1, 3}) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const QImage qt = QtFrame(bytes, k);
        ASSERT_FALSE(qt.isNull());
        SparseRows every(1);
        const DecodeOutcome outcome = DecodeGif(bytes, k, every);
        ASSERT_TRUE(outcome.Ok) << outcome.Error;
        EXPECT_EQ(outcome.Frames, 4);
        EXPECT_LT(every.Peak(), std::uint64_t{32} << 20);
        for (int y = 0; y < qt.height(); ++y)
            ASSERT_EQ(0, std::memcmp(every.Row(y).data(), qt.constScanLine(y), every.Row(y).size())) << "row " << y;
    }
}

TEST(GifDecoderTest, RefusalsNameTheirReason) {
    struct Case {
        const char* Name;
        std::string Bytes;
        int Frame;
        std::string Error;
        int Frames;
    };
    Gif huge;
    huge.Width = 65535;
    huge.Height = 65535;
    huge.Global = Palette(2);
    huge.Frames = {Frame(0, 0, 1, 1, 0)};
    Gif empty = huge;
    empty.Width = 0;
    empty.Height = 0;
    empty.Frames = {Frame(0, 0, 0, 0, 0)};
    Gif none = huge;
    none.Width = 4;
    none.Height = 4;
    none.Frames.clear();
    // A frame far wider than a narrow screen: its lines are decoded whole, 262 megapixels.
    Gif wide;
    wide.Width = 1;
    wide.Height = 4000;
    wide.Global = Palette(2);
    wide.Frames = {Frame(0, 0, 1, 1, 0)};
    std::string wideBytes = GifBytes(wide);
    wideBytes.replace(13 + 6 + 5, 4, Le16(65535) + Le16(4000));
    const std::string animation = GifBytes(Animation());
    const std::vector<Case> cases = {
        {"screen over the pixel limit", GifBytes(huge), 0, TooManyPixelsText(65535, 65535), 1},
        {"zero screen and frame", GifBytes(empty), 0, "the picture claims a size of 0 x 0 pixels", 1},
        {"no image", GifBytes(none), 0, TruncatedText("no image in the file"), 1},
        {"frame too wide to decode", wideBytes, 0, "showing frame 0 takes decoding more than the 120 megapixels", 1},
        {"frame past the last", animation, 3, FramePastTheLastText(3, 3), 3},
        {"negative frame", animation, -1, FramePastTheLastText(-1, 3), 3},
        {"not a GIF after its signature", "GIF89a", 0, Corrupt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        HeldRows held;
        const DecodeOutcome outcome = DecodeGif(c.Bytes, c.Frame, held);
        EXPECT_FALSE(outcome.Ok);
        EXPECT_EQ(outcome.Error.substr(0, c.Error.size()), c.Error);
        EXPECT_EQ(outcome.Frames, c.Frames);
        if (c.Error.rfind("the picture", 0) == 0) {
            EXPECT_EQ(held.Begins(), 0) << "refused before any row";
        }
    }
}

// A 1 x 1 picture whose LZW data sends `clears` clear codes before its one pixel: valid, and
// each clear code costs the decoder work for no pixel.
std::string ClearCodesBeforeThePixel(int clears) {
    Gif g;
    g.Global = Palette(4);
    g.Frames = {GifFrame{}};
    g.Frames[0].Data = ClearRunData({1}, 0, clears);
    return GifBytes(g);
}

TEST(GifDecoderTest, RunsOfClearCodesPastWhatAnEncoderWritesAreRefused) {
    // About 2 bytes a pixel and 4 KB besides are allowed: 8000 clear codes (3 KB) open, 20 000 (7.5 KB) do not.
    HeldRows inside;
    const DecodeOutcome opened = DecodeGif(ClearCodesBeforeThePixel(8000), 0, inside);
    EXPECT_TRUE(opened.Ok) << opened.Error;
    EXPECT_TRUE(inside.Complete());
    HeldRows past;
    const DecodeOutcome refused = DecodeGif(ClearCodesBeforeThePixel(20000), 0, past);
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.Error,
              "frame 0's image data runs far longer than its 1 x 1 pixels need, longer than any encoder "
              "writes (runs of clear codes); it is damaged or made to stall decoders");
    EXPECT_EQ(PictureMemoryInUse(), 0u);
}

// Cut at every length: refused, unless the cut falls after a whole frame and before the next
// frame's descriptor (in the control block between, or where the trailer would be). Viewers show
// such a file as far as it goes, and so does the decoder.
TEST(GifDecoderTest, CutFilesAreRefusedUnlessWholeFramesRemain) {
    const Gif animation = Animation();
    const std::string bytes = GifBytes(animation);
    std::vector<std::size_t> ends;    // after frame j's data
    std::vector<std::size_t> starts;  // frame j's descriptor, after its control block
    for (std::size_t j = 0; j < animation.Frames.size(); ++j) {
        Gif prefix = animation;
        prefix.Trailer = false;
        prefix.Frames.resize(j);
        starts.push_back(GifBytes(prefix).size() + 8);
        prefix.Frames.push_back(animation.Frames[j]);
        ends.push_back(GifBytes(prefix).size());
    }
    starts.push_back(bytes.size());  // where a fourth frame would start: the trailer

    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE("cut to " + std::to_string(length) + " of " + std::to_string(bytes.size()) + " bytes");
        int whole = 0;
        for (std::size_t j = 0; j < ends.size(); ++j)
            if (length >= ends[j] && length <= starts[j + 1]) whole = static_cast<int>(j) + 1;
        HeldRows held;
        const DecodeOutcome outcome = DecodeGif(bytes.substr(0, length), 0, held);
        if (whole > 0) {
            EXPECT_TRUE(outcome.Ok) << outcome.Error;
            EXPECT_EQ(outcome.Frames, whole);
        } else {
            EXPECT_FALSE(outcome.Ok);
            EXPECT_EQ(outcome.Error.substr(0, Corrupt.size()), Corrupt) << outcome.Error;
        }
    }
}

TEST(GifDecoderTest, ImageDataEndingBeforeTheLastLineIsRefused) {
    Gif g;
    g.Width = 6;
    g.Height = 4;
    g.Global = Palette(8);
    g.Frames = {Frame(0, 0, 6, 4, 0)};
    std::string whole = GifBytes(g);
    // The same frame with the end code after three of its four lines.
    const std::string header = whole.substr(0, 13 + 24);
    const std::string descriptor = whole.substr(header.size(), 10);
    std::vector<std::uint8_t> three(g.Frames[0].Indices.begin(), g.Frames[0].Indices.begin() + 18);
    const std::string shortened = header + descriptor + LzwData(three, 3) + ";";
    HeldRows held;
    const DecodeOutcome outcome = DecodeGif(shortened, 0, held);
    EXPECT_FALSE(outcome.Ok);
    EXPECT_EQ(outcome.Error.substr(0, Corrupt.size()), Corrupt);
    HeldRows intact;
    EXPECT_TRUE(DecodeGif(whole, 0, intact).Ok);
}

// A 38-byte file claiming a 9727 x 11263 screen, its one frame far below it, then stray bytes:
// decoded as Qt shows it (black, nothing drawn) from the budget of the rows wanted.
TEST(GifDecoderTest, HostileClaimDecodesFromTheRowsWanted) {
    const QByteArray hostile = QByteArray::fromBase64("R0lGODlh/yX/KwAAACwAAHxmEABhANAAACC6AQAAACcQArv+ADs=");
    ASSERT_EQ(hostile.size(), 38);
    SparseRows sink(70);
    const DecodeOutcome outcome = DecodeGif(hostile.toStdString(), 0, sink);
    ASSERT_TRUE(outcome.Ok) << outcome.Error;
    EXPECT_EQ(outcome.Frames, 1);
    EXPECT_LT(sink.Peak(), std::uint64_t{1} << 20);
    const std::uint8_t black[4] = {0, 0, 0, 255};
    EXPECT_EQ(0, std::memcmp(sink.Row(11200).data() + 4 * 9726, black, 4));
    EXPECT_EQ(PictureMemoryInUse(), 0u);
}

// The same claim made valid: a 9727 x 11263 screen with one pixel drawn. The few rows wanted come
// from a picture memory of a row or two, not of the screen.
TEST(GifDecoderTest, LargeScreenKeepsOnlyTheRowsWanted) {
    Gif g;
    g.Width = 9727;
    g.Height = 11263;
    g.Global = Palette(8);
    g.Background = 1;
    g.Frames = {Frame(5000, 6000, 1, 1, 0), Frame(0, 0, 2, 2, 1)};
    const std::string bytes = GifBytes(g);
    ASSERT_LT(bytes.size(), 100u);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        SparseRows sink(70);  // 161 rows, as many as a preview takes
        const DecodeOutcome outcome = DecodeGif(bytes, k, sink);
        ASSERT_TRUE(outcome.Ok) << outcome.Error;
        EXPECT_TRUE(sink.Complete());
        EXPECT_LT(sink.Peak(), std::uint64_t{32} << 20);
        EXPECT_EQ(PictureMemoryInUse(), 0u) << "the budget is given back";
        const std::uint8_t background[4] = {37, 232, 151, 255};
        EXPECT_EQ(0, std::memcmp(sink.Row(6020).data() + 4 * 5000, background, 4));
    }
}

}  // namespace
}  // namespace qelt::image::testing
