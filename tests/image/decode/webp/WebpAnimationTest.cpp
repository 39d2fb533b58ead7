// Animated WebP frames laid on the canvas as libwebp's own animation decoder lays them, for every
// way a frame is blended and let go, and the work a file of many frames may ask for.
#include "image/decode/PictureMemory.h"
#include "image/decode/webp/WebpDecoder.h"
#include "tests/image/FormatDecoding.h"
#include "tests/image/HeldRows.h"
#include "tests/image/decode/webp/WebpWriter.h"

#include <webp/demux.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qelt::image {
namespace {

using testing::HeldRows;

// Gives the low `bytes` bytes of v, least significant first, as RIFF and WebP store their numbers:
// Le(39, 3) is 27 00 00 in hex. Bits above that are dropped silently, so the value has to fit.
// Le(0, 6) serves below as a run of six zero bytes.
std::string Le(std::uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
}

// The size field counts the payload alone, not the 8 bytes of tag and size before it. The tag must
// have at least four characters, as four are read whatever it holds.
std::string Chunk(const char* tag, const std::string& payload) {
    return std::string(tag, 4) + Le(static_cast<std::uint32_t>(payload.size()), 4) + payload +
           (payload.size() % 2 ? "\0" : "");
}

struct Piece {
    // X and Y have to be even, because the frame header stores them halved: an X of 5 would be
    // written as 2 and read back as 4.
    int X, Y, Width, Height;
    // Blend lays the frame over the canvas through its alpha, otherwise its pixels replace what
    // was there. Dispose clears the frame's rectangle after it was shown, before the next one is
    // laid.
    bool Blend, Dispose;
    // Moves the painted pattern and sets the duration as well, so two frames taken for each other
    // differ in both pixels and delay.
    int Seed;
};

// Frame durations told apart by the seed.
int DurationOf(const Piece& p) { return 30 + 20 * p.Seed; }

// An animation of hand-laid frames, each a lossless picture with alpha of its own size.
std::string Animation(int width, int height, const std::vector<Piece>& pieces) {
    // The flags 0x12 are the animation bit 0x02 and the alpha bit 0x10. The explicit length 4
    // keeps the zero bytes, at which a plain literal would end. Sides are stored less one, so 40 x
    // 30 goes in as 39 and 29.
    std::string body = Chunk("VP8X", std::string("\x12\0\0\0", 4) + Le(width - 1, 3) + Le(height - 1, 3));
    // Four bytes of background colour, then a two-byte loop count in which 0 means without end.
    body += Chunk("ANIM", Le(0, 4) + Le(0, 2));
    for (const Piece& p : pieces) {
        const std::string still = testing::WebpStill(p.Width, p.Height, true, true, p.Seed);
        // An ANMF chunk takes the bitstream chunk with its own tag and size, so just the 12 bytes
        // of RIFF, file size and WEBP are cut off.
        const std::string bitstream = still.substr(12);  // the VP8L chunk, out of its RIFF
        // Bit 1 set means "do not blend", hence the turned condition; bit 0 asks for disposal. A
        // piece with Blend false and Dispose true gives 3.
        const char flags = static_cast<char>((p.Blend ? 0 : 2) | (p.Dispose ? 1 : 0));
        body += Chunk("ANMF", Le(p.X / 2, 3) + Le(p.Y / 2, 3) + Le(p.Width - 1, 3) + Le(p.Height - 1, 3) +
                                  Le(DurationOf(p), 3) + std::string(1, flags) + bitstream);
    }
    // The RIFF size covers what follows it: the 4 bytes of WEBP and the body.
    return "RIFF" + Le(static_cast<std::uint32_t>(body.size() + 4), 4) + "WEBP" + body;
}

// The file is read in two ways, each frame asked for alone and then all in one walk. The first
// loop keeps copies of libwebp's canvases, so the walk can be compared after the reference decoder
// is gone.
TEST(WebpAnimation, FramesAreLaidAsLibwebpsAnimationDecoderLaysThem) {
    // Every blend and disposal after each other, frames inside, overlapping and covering the canvas.
    const std::vector<Piece> pieces = {
        {0, 0, 40, 30, true, false, 1},  {10, 6, 20, 14, true, true, 2},  {4, 4, 24, 20, true, false, 3},
        {0, 0, 40, 30, false, true, 4},  {8, 2, 16, 16, false, false, 5}, {12, 10, 20, 18, true, false, 6},
        {2, 2, 30, 22, true, true, 7},   {0, 0, 40, 30, true, false, 8},  {20, 14, 18, 14, false, true, 9},
        {6, 8, 26, 18, true, false, 10},
    };
    const std::string bytes = Animation(40, 30, pieces);
    testing::ScratchFile file("animation.webp");
    file.Write(bytes);

    WebPAnimDecoderOptions options;
    ASSERT_TRUE(WebPAnimDecoderOptionsInit(&options));
    // Rows are compared byte for byte, so the reference has to give straight RGBA, not the
    // premultiplied kind.
    options.color_mode = MODE_RGBA;
    // This borrows the bytes without copying them, so `bytes` must outlive the reference decoder.
    const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoder* reference = WebPAnimDecoderNew(&data, &options);
    ASSERT_NE(reference, nullptr);
    std::vector<std::vector<std::uint8_t>> references;
    for (int frame = 0; frame < static_cast<int>(pieces.size()); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        std::uint8_t* expected = nullptr;
        int timestamp = 0;
        // The canvas handed out belongs to the decoder and is overwritten by the next call, which
        // is why it is copied at the end of the loop. It moves forward one frame a call, so this
        // loop must run in frame order.
        ASSERT_TRUE(WebPAnimDecoderGetNext(reference, &expected, &timestamp));
        WebpDecoder decoder;
        HeldRows rows;
        // Asked for alone, frame 4 must still come as the whole 40 x 30 canvas with what earlier
        // frames left on it, not as its own 16 x 16 rectangle.
        const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows, frame);
        ASSERT_TRUE(outcome.Ok) << outcome.Error;
        EXPECT_EQ(outcome.Frames, static_cast<int>(pieces.size()));
        EXPECT_EQ(outcome.DelayMs, DurationOf(pieces[static_cast<std::size_t>(frame)]));
        for (int y = 0; y < 30; ++y)
            ASSERT_EQ(std::memcmp(rows.Row(y), expected + y * 40 * 4, 40 * 4), 0) << "row " << y;
        references.emplace_back(expected, expected + 40 * 30 * 4);
    }
    WebPAnimDecoderDelete(reference);

    // The same frames in one walk, each with its own duration.
    WebpDecoder decoder;
    testing::FrameByFrame walked;
    std::vector<int> delays;
    const DecodeOutcome outcome =
        testing::DecodeFramesOfFile(decoder, file.Path(), walked, [&](int frame, int delayMs) {
            // One delay is stored per call, so this holds only if the frames are reported once
            // each, in order, from 0.
            EXPECT_EQ(frame, static_cast<int>(delays.size()));
            EXPECT_TRUE(walked.Complete()) << "frame " << frame;
            delays.push_back(delayMs);
            return true;
        });
    ASSERT_TRUE(outcome.Ok) << outcome.Error;
    EXPECT_EQ(outcome.Frames, static_cast<int>(pieces.size()));
    ASSERT_EQ(walked.Frames().size(), pieces.size());
    // What each frame says it changed, on which a preparation keeps the rest of its dots.
    EXPECT_EQ(walked.UnclaimedChange(), "");
    // Keeps the check above from passing for nothing: a decoder that called the whole canvas
    // changed each time would leave no change unclaimed either.
    EXPECT_GT(walked.PartlyChanged(), 0);
    for (std::size_t frame = 0; frame < pieces.size(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame) + " of the walk");
        EXPECT_EQ(delays[frame], DurationOf(pieces[frame]));
        for (int y = 0; y < 30; ++y)
            ASSERT_EQ(std::memcmp(walked.Frames()[frame].Row(y), references[frame].data() + y * 40 * 4, 40 * 4), 0)
                << "row " << y;
    }
    EXPECT_EQ(PictureMemoryInUse(), 0u);
}

TEST(WebpAnimation, AWalkStopsWhereAskedAndAtTheFrameThatAloneWouldBeRefused) {
    const std::vector<Piece> pieces = {
        {0, 0, 20, 10, true, false, 1}, {4, 2, 8, 6, true, true, 2}, {0, 0, 20, 10, false, false, 3}};
    testing::ScratchFile small("small.webp");
    small.Write(Animation(20, 10, pieces));
    WebpDecoder decoder;
    testing::FrameByFrame stopped;
    // The callback answers true for frame 0 and false for frame 1, so two frames arrive: the one
    // that ends the walk is delivered too. Stopping this way counts as success.
    const DecodeOutcome early =
        testing::DecodeFramesOfFile(decoder, small.Path(), stopped, [](int frame, int) { return frame < 1; });
    EXPECT_TRUE(early.Ok) << early.Error;
    EXPECT_EQ(stopped.Frames().size(), 2u);

    // Frames of 4096 x 4096 decode 16.8 megapixels each: the fifteenth passes the 240 a small
    // file may ask for, in a walk as alone.
    const std::vector<std::uint8_t> white(std::size_t{4096} * 4096 * 4, 0xFF);
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(white.data(), 4096, 4096, 4096 * 4, &encoded);
    const std::string still = std::string(reinterpret_cast<const char*>(encoded), size).substr(12);
    WebPFree(encoded);
    std::string body =
        Chunk("VP8X", std::string("\x02\0\0\0", 4) + Le(4095, 3) + Le(4095, 3)) + Chunk("ANIM", Le(0, 6));
    for (int i = 0; i < 16; ++i)
        body += Chunk("ANMF", Le(0, 6) + Le(4095, 3) + Le(4095, 3) + Le(50, 3) + std::string(1, '\0') + still);
    testing::ScratchFile large("large.webp");
    large.Write("RIFF" + Le(static_cast<std::uint32_t>(body.size() + 4), 4) + "WEBP" + body);
    NoRows nothing;
    // Frames count from 0, so 14 is the fifteenth: 14 frames come to 234.9 megapixels and pass, 15
    // come to 251.7 and do not.
    const DecodeOutcome alone = testing::DecodeFile(decoder, large.Path(), nothing, 14);
    EXPECT_FALSE(alone.Ok);
    int done = 0;
    const DecodeOutcome walk = testing::DecodeFramesOfFile(decoder, large.Path(), nothing, [&](int, int) {
        ++done;
        return true;
    });
    EXPECT_FALSE(walk.Ok);
    EXPECT_EQ(walk.Error, alone.Error);
    EXPECT_NE(walk.Error.find("showing frame 14 takes decoding more than"), std::string::npos) << walk.Error;
    // Frames 0 to 13 are handed over before the refusal, and the outcome still tells the file's
    // full count of 16.
    EXPECT_EQ(done, 14);
    EXPECT_EQ(walk.Frames, 16);
    EXPECT_EQ(PictureMemoryInUse(), 0u);
}

TEST(WebpAnimation, FramesPastTheLimitAreRefusedAndTheLastWithinOpens) {
    // 100 000 frames of 2 x 2, all alike: the most an animation may have. One more is refused.
    const std::string still = testing::WebpStill(2, 2, true, true, 1).substr(12);
    const std::string frame = Chunk("ANMF", Le(0, 6) + Le(1, 3) + Le(1, 3) + Le(100, 3) + std::string(1, '\0') + still);
    const auto animation = [&](int frames) {
        std::string body = Chunk("VP8X", std::string("\x12\0\0\0", 4) + Le(1, 3) + Le(1, 3)) + Chunk("ANIM", Le(0, 6));
        for (int i = 0; i < frames; ++i) body += frame;
        return "RIFF" + Le(static_cast<std::uint32_t>(body.size() + 4), 4) + "WEBP" + body;
    };
    for (const int frames : {100'000, 100'001}) {
        SCOPED_TRACE(frames);
        testing::ScratchFile file("frames.webp");
        file.Write(animation(frames));
        WebpDecoder decoder;
        HeldRows rows;
        // Index 99 999 exists in both files, so the second is refused for its count and not for a
        // frame past the end.
        const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows, 99'999);
        if (frames == 100'000) {
            EXPECT_TRUE(outcome.Ok) << outcome.Error;
            EXPECT_EQ(outcome.Frames, 100'000);
        } else {
            EXPECT_FALSE(outcome.Ok);
            EXPECT_EQ(outcome.Error,
                      "the file holds more than 100000 frames, more than any encoder writes; it is damaged "
                      "or made to stall decoders");
        }
    }
}

TEST(WebpAnimation, ACanvasTallerThanAnyPictureIsRefusedBeforeItIsMade) {
    // The fuzzer's find: 24 x 2 097 168, 200 MB of canvas for a 690-byte file.
    const std::string still = testing::WebpStill(2, 2, true, true, 1).substr(12);
    // One height past the limit and one exactly on it, which must still open.
    for (const std::uint32_t height : {2'097'168u, 1'000'000u}) {
        SCOPED_TRACE(height);
        std::string body =
            Chunk("VP8X", std::string("\x12\0\0\0", 4) + Le(23, 3) + Le(height - 1, 3)) + Chunk("ANIM", Le(0, 6));
        body += Chunk("ANMF", Le(0, 6) + Le(1, 3) + Le(1, 3) + Le(100, 3) + std::string(1, '\0') + still);
        testing::ScratchFile file("tall.webp");
        file.Write("RIFF" + Le(static_cast<std::uint32_t>(body.size() + 4), 4) + "WEBP" + body);
        WebpDecoder decoder;
        HeldRows rows;
        const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows);
        if (height > 1'000'000) {
            EXPECT_EQ(outcome.Error,
                      "the picture is 24 x 2097168 pixels, more than the 1000000 pixels a side that a WebP may have to "
                      "be opened");
        } else {
            EXPECT_TRUE(outcome.Ok) << outcome.Error;  // 24 megapixels, the frame in its corner
        }
        // Checked after the refusal and after the success alike, while the decoder is still alive.
        EXPECT_EQ(PictureMemoryInUse(), 0u);
    }
}

}  // namespace
}  // namespace qelt::image
