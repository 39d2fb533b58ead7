// Frames read from a byte stream: PBM pictures and raw page images, and the streams that are refused.
#include "play/FrameStream.h"

#include "image/prepare/Dots.h"
#include "image/prepare/PreparePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace qelt::play {
namespace {

// Hands out `bytes` at most `piece` at a time, as a pipe does.
ByteReader Bytes(std::string bytes, std::size_t piece = 7) {
    // The position is shared, not captured by value: the lambda is not mutable, and copies of the
    // reader must go on from the same byte.
    auto at = std::make_shared<std::size_t>(0);
    return [bytes = std::move(bytes), piece, at](std::uint8_t* out, std::size_t size) -> std::ptrdiff_t {
        // With the default piece of 7, the ten-byte header "P4\n128 64\n" takes at least two
        // reads. Once all bytes are given out n is 0, which tells the stream it has ended.
        const std::size_t n = std::min({size, piece, bytes.size() - *at});
        std::memcpy(out, bytes.data() + *at, n);
        *at += n;
        return static_cast<std::ptrdiff_t>(n);
    };
}

PagePreparer WindowWay() {
    return [](const image::DecodedPicture& picture, image::DisplayBuffer& page, std::string& error) {
        const image::PreparedPage made = image::PreparePage(picture, image::PageChoices{});
        page = made.Buffer;
        error = made.Error;
        return made.Loaded;
    };
}

// A PBM frame whose dot (x, y) is black where x == seed or y == seed % 64.
std::string PbmFrame(int seed, const std::string& header = "P4\n128 64\n") {
    std::string bits(16 * 64, '\0');
    // PBM packs each row into 16 bytes, leftmost dot in the highest bit. For seed 70 the lines
    // cross at (70, 6): byte 16 * 6 + 8 = 104, mask 0x80 >> 6 = 0x02.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            if (x == seed || y == seed % 64) bits[std::size_t(16 * y + x / 8)] |= char(0x80 >> (x % 8));
    return header + bits;
}

bool Lit(const image::DisplayBuffer& page, int x, int y) {
    // The page stacks eight rows in a byte, the top one in the lowest bit, with the image starting
    // at byte 1. Dot (70, 6) is bit 6 of byte 71; the last dot, (127, 63), is bit 7 of byte 1024.
    return (page[std::size_t(1 + 128 * (y / 8) + x)] >> (y % 8)) & 1;
}

void ExpectCross(const image::DisplayBuffer& page, int seed) {
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) wrong += Lit(page, x, y) != (x == seed || y == seed % 64);
    EXPECT_EQ(wrong, 0) << "frame " << seed;
}

TEST(PbmStream, FramesComeInOrderWithTheirTimesAndTheirDots) {
    // Nothing separates the frames, so the end of one is known only from its size. The second
    // header also has a comment and a tab, which must count as space.
    FrameStream stream(Bytes(PbmFrame(3) + PbmFrame(70, "P4\n# made by hand\n128\t64\n") + PbmFrame(127)),
                       StreamFormat::Pbm, 25, WindowWay());
    Frame frame;
    std::string error;
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(stream.Next(frame, error), ReadResult::Frame) << error;
        ExpectCross(frame.Page, std::array{3, 70, 127}[std::size_t(n)]);
        EXPECT_DOUBLE_EQ(frame.Start, n / 25.0);
        EXPECT_DOUBLE_EQ(frame.Duration, 1 / 25.0);
    }
    // Bytes that run out exactly between frames are a normal end with no error text; running out
    // inside a frame is a failure.
    EXPECT_EQ(stream.Next(frame, error), ReadResult::End);
    EXPECT_EQ(error, "");
    EXPECT_FALSE(stream.Rewind());
}

TEST(RawStream, PageImagesComeAsTheyAre) {
    std::string bytes;
    image::DisplayBuffer pages[2]{};
    for (int p = 0; p < 2; ++p)
        for (int i = 1; i <= 1024; ++i) pages[p][std::size_t(i)] = static_cast<std::uint8_t>(i * 7 + p * 31);
    for (const auto& page : pages) bytes.append(reinterpret_cast<const char*>(&page[1]), 1024);
    // Pieces of 1000 bytes make each 1024-byte page span reads. A preparer is passed here too, yet
    // the pages must come out byte for byte.
    FrameStream stream(Bytes(bytes, 1000), StreamFormat::Raw, 10, WindowWay());
    Frame frame;
    std::string error;
    for (const auto& page : pages) {
        ASSERT_EQ(stream.Next(frame, error), ReadResult::Frame) << error;
        EXPECT_TRUE(std::equal(page.begin() + 1, page.begin() + 1025, frame.Page.begin() + 1));
    }
    EXPECT_EQ(stream.Next(frame, error), ReadResult::End);
}

// `Bytes` holds only what follows a good first frame. Frames are numbered from 0, so the errors
// speak of frame 1.
struct Refusal {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* Name;
    StreamFormat Format;
    std::string Bytes;
    const char* Error;
};

class RefusedStream : public ::testing::TestWithParam<Refusal> {};

// The frame before the bad one plays; the bad one ends the stream with one line saying what it is.
TEST_P(RefusedStream, SaysWhichFrameAndWhy) {
    const Refusal& r = GetParam();
    const std::string first = r.Format == StreamFormat::Pbm ? PbmFrame(1) : std::string(1024, '\x0F');
    FrameStream stream(Bytes(first + r.Bytes), r.Format, 30, WindowWay());
    Frame frame;
    std::string error;
    ASSERT_EQ(stream.Next(frame, error), ReadResult::Frame) << error;
    EXPECT_EQ(stream.Next(frame, error), ReadResult::Failed);
    EXPECT_EQ(error, r.Error);
}

// Numbers in a header are capped, not overflowed: 99999999999 is reported as 1000000000. The 1000
// spaces give a broken header rather than a cut one, so the header's length is limited too.
// "otherSize" still carries 1024 bytes of dots, so its size alone refuses it, and "cutInDots"
// keeps the ten header bytes and 490 of the dots.
INSTANTIATE_TEST_SUITE_P(
    Streams, RefusedStream,
    ::testing::Values(
        Refusal{"otherSize", StreamFormat::Pbm, PbmFrame(0, "P4\n64 32\n"),
                "frame 1 of the stream is 64 x 32, not 128 x 64 as the display"},
        Refusal{"hugeSize", StreamFormat::Pbm, "P4 99999999999 99999999999\n",
                "frame 1 of the stream is 1000000000 x 1000000000, not 128 x 64 as the display"},
        Refusal{"plainPbm", StreamFormat::Pbm, "P1\n128 64\n0 1",
                "frame 1 of the stream is not a binary PBM picture (P4)"},
        Refusal{"notPbm", StreamFormat::Pbm, "GIF89a", "frame 1 of the stream is not a binary PBM picture (P4)"},
        Refusal{"cutInHeader", StreamFormat::Pbm, "P4\n128", "frame 1 of the stream is cut short"},
        Refusal{"cutInDots", StreamFormat::Pbm, PbmFrame(2).substr(0, 500), "frame 1 of the stream is cut short"},
        Refusal{"brokenHeader", StreamFormat::Pbm, "P4\n128x64\n", "frame 1 of the stream has a broken PBM header"},
        Refusal{"endlessHeader", StreamFormat::Pbm, "P4" + std::string(1000, ' '),
                "frame 1 of the stream has a broken PBM header"},
        Refusal{"rawCut", StreamFormat::Raw, std::string(1000, '\0'),
                "frame 1 of the stream is cut short: page images are 1024 bytes"}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(PbmStream, AStreamThatCannotBeReadFails) {
    // A negative count means the read failed, unlike 0 for the end.
    FrameStream stream([](std::uint8_t*, std::size_t) -> std::ptrdiff_t { return -1; }, StreamFormat::Pbm, 30,
                       WindowWay());
    Frame frame;
    std::string error;
    EXPECT_EQ(stream.Next(frame, error), ReadResult::Failed);
    EXPECT_EQ(error, "the stream cannot be read");
}

TEST(PbmStream, ThePreparationOfEachFrameIsTheOneAsked) {
    // The preparer below captures the choices by reference, so they must outlive the stream.
    image::PageChoices choices;
    choices.Inverse = true;
    choices.Prepare.Shape.FlipH = true;
    FrameStream stream(Bytes(PbmFrame(5)), StreamFormat::Pbm, 30,
                       [&](const image::DecodedPicture& picture, image::DisplayBuffer& page, std::string& error) {
                           const image::PreparedPage made = image::PreparePage(picture, choices);
                           page = made.Buffer;
                           error = made.Error;
                           return made.Loaded;
                       });
    Frame frame;
    std::string error;
    ASSERT_EQ(stream.Next(frame, error), ReadResult::Frame) << error;
    // The flip moves column 5 to 127 - 5 = 122 and leaves row 5 in place. The inverse lights
    // everything except the cross, so a dot is wrong when being lit equals being on the cross.
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) wrong += Lit(frame.Page, x, y) == (x == 122 || y == 5);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace qelt::play
