// The walk over a GIF's LZW data that counts its pixels, held against the GIF decoder's own bound:
// the same refusals, never more, and the files encoders write (giflib's among them) passing.
#include "image/decode/GifData.h"
#include "tests/image/decode/gif/GifBytes.h"
#include "tests/image/decode/gif/GifDecoding.h"

#include <gif_lib.h>

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace qelt::image::testing {
namespace {

using Sizes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

std::string Walk(const std::string& bytes, Sizes* sizes = nullptr) {
    std::istringstream file(bytes);
    return WalkGifFrames(file, [&](std::uint32_t width, std::uint32_t height) {
        if (sizes != nullptr) sizes->emplace_back(width, height);
    });
}

// The GIF decoder's verdict on frame `frame`: empty when it opens the file, else its refusal.
std::string Decoded(const std::string& bytes, int frame) {
    HeldRows held;
    const DecodeOutcome outcome = DecodeGif(bytes, frame, held);
    if (!outcome.Ok) return outcome.Error;
    return held.Complete() ? std::string() : "rows missing";
}

std::vector<std::uint8_t> Noise(std::size_t count, int colours, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> indices(count);
    for (std::uint8_t& index : indices) index = static_cast<std::uint8_t>(random() % static_cast<unsigned>(colours));
    return indices;
}

// Codes packed least significant bit first, as GIF packs them.
class CodeWriter {
public:
    void Put(unsigned code, int width) {
        bits_ |= std::uint64_t{code} << used_;
        for (used_ += width; used_ >= 8; used_ -= 8, bits_ >>= 8) bytes_ += static_cast<char>(bits_ & 0xFF);
    }
    std::string Bytes() const { return used_ > 0 ? bytes_ + static_cast<char>(bits_ & 0xFF) : bytes_; }

private:
    std::string bytes_;
    std::uint64_t bits_ = 0;
    int used_ = 0;
};

constexpr unsigned GiflibClears = 4095;  // giflib's encoder clears before it would add entry 4095
constexpr unsigned NeverClears = 5000;   // the dictionary fills and stays, codes 12 bits wide

// GIF's LZW over `indices` as an encoder writes it, stored in sub-blocks: a clear code first, and
// again once the dictionary would take entry `clearAt`.
std::string Lzw(const std::vector<std::uint8_t>& indices, int codeSize, unsigned clearAt) {
    const unsigned clear = 1u << codeSize;
    std::unordered_map<unsigned, unsigned> dictionary;  // prefix code << 8 | index: entry
    unsigned next = 0;
    int width = 0;
    CodeWriter out;
    const auto reset = [&] {
        dictionary.clear();
        next = clear + 2;
        width = codeSize + 1;
    };
    // The decoder widens its codes one code after the entry that needs it is made.
    const auto send = [&](unsigned code) {
        out.Put(code, width);
        if (next >= (1u << width) && width < 12) ++width;
    };
    reset();
    out.Put(clear, width);
    unsigned prefix = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const unsigned key = prefix << 8 | indices[i];
        if (const auto found = dictionary.find(key); found != dictionary.end()) {
            prefix = found->second;
            continue;
        }
        send(prefix);
        if (next >= clearAt) {
            out.Put(clear, width);
            reset();
        } else if (next < 4096) {
            dictionary[key] = next++;
        }
        prefix = indices[i];
    }
    send(prefix);
    out.Put(clear + 1, width);
    return SubBlocks(out.Bytes(), codeSize);
}

// Literals only, 9 bits each, a clear code after every 254 as the "uncompressed GIF" writers send:
// the most clear codes an encoder writes.
std::string Uncompressed(const std::vector<std::uint8_t>& indices) {
    CodeWriter out;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % 254 == 0) out.Put(256, 9);
        out.Put(indices[i], 9);
    }
    out.Put(257, 9);
    return SubBlocks(out.Bytes(), 8);
}

// A one-frame GIF as giflib's encoder writes it, a line at a time through EGifPutLine.
std::string GiflibGif(int width, int height, std::vector<std::uint8_t> indices, int colours) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* file, const GifByteType* bytes, int length) {
            static_cast<std::string*>(file->UserData)->append(reinterpret_cast<const char*>(bytes), length);
            return length;
        },
        &error);
    const std::vector<std::uint8_t> rgb = Palette(colours);
    ColorMapObject* map = GifMakeMapObject(colours, reinterpret_cast<const GifColorType*>(rgb.data()));
    EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, map), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), GIF_OK);
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(EGifPutLine(gif, &indices[static_cast<std::size_t>(y) * width], width), GIF_OK);
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);
    return out;
}

GifFrame DataFrame(int width, int height, std::string data) {
    GifFrame frame;
    frame.Width = width;
    frame.Height = height;
    frame.Data = std::move(data);
    return frame;
}

std::string GifOf(int width, int height, int colours, std::vector<GifFrame> frames) {
    Gif g;
    g.Width = width;
    g.Height = height;
    g.Global = Palette(colours);
    g.Frames = std::move(frames);
    return GifBytes(g);
}

TEST(GifDataTest, TheWalkRefusesWhatTheDecoderRefusesAndPassesWhatEncodersWrite) {
    const std::vector<std::uint8_t> noise = Noise(300 * 200, 256, 1);
    const std::vector<std::uint8_t> pattern = Pattern(100, 50, 4);
    const GifFrame fine = DataFrame(100, 50, ClearRunData(pattern, 0, 0));
    struct Case {
        const char* Name;
        std::string Bytes;
        int Frame;
        std::string Refusal;  // empty: both open it
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"giflib, 256-colour noise", GiflibGif(300, 200, noise, 256), 0, ""},
        {"giflib, 1 x 6000 noise", GiflibGif(1, 6000, Noise(6000, 256, 2), 256), 0, ""},
        {"giflib, two colours of long runs", GiflibGif(600, 400, Pattern(600, 400, 1), 2), 0, ""},
        {"a full dictionary kept, codes 12 bits wide", GifOf(300, 200, 256, {DataFrame(300, 200, Lzw(noise, 8, NeverClears))}), 0, ""},
        {"a clear code every 254 literals", GifOf(300, 200, 256, {DataFrame(300, 200, Uncompressed(noise))}), 0, ""},
        {"1 x 1 behind 8000 clear codes", GifOf(1, 1, 4, {DataFrame(1, 1, ClearRunData({1}, 0, 8000))}), 0, ""},
        {"1 x 1 behind 20 000 clear codes", GifOf(1, 1, 4, {DataFrame(1, 1, ClearRunData({1}, 0, 20000))}), 0,
         LongFrameDataText(0, 1, 1)},
        {"a frame of clear codes alone", GifOf(300, 200, 4, {DataFrame(300, 200, ClearRunData({}, 0, 100000))}), 0,
         LongFrameDataText(0, 300, 200)},
        {"clear codes after ten lines", GifOf(100, 50, 4, {DataFrame(100, 50, ClearRunData(pattern, 1000, 30000))}), 0,
         LongFrameDataText(0, 100, 50)},
        {"clear codes in the second frame", GifOf(100, 50, 4, {fine, DataFrame(30, 20, ClearRunData(Pattern(30, 20, 4), 0, 20000))}), 1,
         LongFrameDataText(1, 30, 20)},
        // Never decoded, so never bounded.
        {"a frame of no pixels behind long data", GifOf(100, 50, 4, {DataFrame(0, 0, ClearRunData({}, 0, 20000)), fine}), 1, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Walk(c.Bytes), c.Refusal);
        EXPECT_EQ(Decoded(c.Bytes, c.Frame), c.Refusal);
    }
}

TEST(GifDataTest, AtTheBoundTheWalkRefusesFromTheSameClearCodeAsTheDecoder) {
    // Clear codes after 0, 10 and 14 pixels of a 7 x 5 frame: the bound is the data for the pixels
    // to the end of the line being made (7, 14, 21), which a walk rounding otherwise misses by a few
    // codes either way.
    const std::vector<std::uint8_t> pixels = Pattern(7, 5, 4);
    for (const std::size_t before : {std::size_t{0}, std::size_t{10}, std::size_t{14}}) {
        int passed = 0;
        int refused = 0;
        for (int clears = 10840; clears < 10970; ++clears) {
            SCOPED_TRACE(std::to_string(clears) + " clear codes after " + std::to_string(before) + " pixels");
            const std::string bytes = GifOf(7, 5, 4, {DataFrame(7, 5, ClearRunData(pixels, before, clears))});
            const std::string walked = Walk(bytes);
            ASSERT_EQ(walked, Decoded(bytes, 0));
            ++(walked.empty() ? passed : refused);
        }
        EXPECT_GT(passed, 0);
        EXPECT_GT(refused, 0);
    }
}

// A frame's stored data, its sub-blocks one by one into `count`, each from a buffer of its own size.
bool Feed(const std::string& data, LzwPixelCount& count) {
    for (std::size_t at = 1; at < data.size();) {
        const auto length = static_cast<std::uint8_t>(data[at]);
        const std::vector<std::uint8_t> block(data.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                              data.begin() + static_cast<std::ptrdiff_t>(at) + 1 + length);
        if (!count.Take(block.data(), block.size())) return false;
        at += 1 + length;
    }
    return true;
}

TEST(GifDataTest, ThePixelsCountedAreThePixelsEncoded) {
    const int width = 250;
    const int height = 240;
    struct Case {
        const char* Name;
        int CodeSize;
        int Colours;
        std::vector<std::uint8_t> Indices;
        unsigned ClearAt;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"256-colour noise, giflib's clears", 8, 256, Noise(width * height, 256, 3), GiflibClears},
        {"256-colour noise, a full dictionary kept", 8, 256, Noise(width * height, 256, 4), NeverClears},
        {"one colour: every string one longer", 2, 4, std::vector<std::uint8_t>(width * height, 3), GiflibClears},
        {"four colours of short runs, a full dictionary kept", 2, 4, Pattern(width, height, 4), NeverClears},
        {"two colours at code size 1", 1, 2, Noise(width * height, 2, 5), GiflibClears},
        {"sixteen colours", 4, 16, Noise(width * height, 16, 6), GiflibClears},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string data = Lzw(c.Indices, c.CodeSize, c.ClearAt);
        // Counted on a frame too large to end it, the end code ends the count.
        LzwPixelCount count(c.CodeSize, 65535, 65535);
        ASSERT_TRUE(Feed(data, count));
        EXPECT_EQ(count.Pixels(), c.Indices.size());
        // And the stream is what the decoder reads: its pixels are the indices' colours.
        HeldRows held;
        const std::string bytes = GifOf(width, height, c.Colours, {DataFrame(width, height, data)});
        ASSERT_TRUE(DecodeGif(bytes, 0, held).Ok);
        const std::vector<std::uint8_t> rgb = Palette(c.Colours);
        for (std::size_t i = 0; i < c.Indices.size(); i += 997) {
            const std::uint8_t* pixel = held.Pixel(static_cast<int>(i % width), static_cast<int>(i / width));
            EXPECT_EQ(std::vector<std::uint8_t>(pixel, pixel + 3),
                      std::vector<std::uint8_t>(rgb.begin() + 3 * c.Indices[i], rgb.begin() + 3 * c.Indices[i] + 3))
                << "pixel " << i;
        }
    }
}

TEST(GifDataTest, CutFilesEndTheWalkWhereTheyEnd) {
    const std::string two = GifOf(20, 10, 4,
                                  {DataFrame(20, 10, Lzw(Pattern(20, 10, 4), 2, GiflibClears)),
                                   DataFrame(7, 3, Lzw(Noise(21, 4, 7), 2, GiflibClears))});
    Sizes whole;
    ASSERT_EQ(Walk(two, &whole), "");
    EXPECT_EQ(whole, (Sizes{{20, 10}, {7, 3}}));
    for (std::size_t length = 0; length < two.size(); ++length) {
        SCOPED_TRACE("cut to " + std::to_string(length));
        Sizes sizes;
        EXPECT_EQ(Walk(two.substr(0, length), &sizes), "");
        EXPECT_LE(sizes.size(), 2u);
    }
    // Cut before the bound is passed, the walk finds nothing; after, the refusal.
    const std::string hostile = GifOf(1, 1, 4, {DataFrame(1, 1, ClearRunData({1}, 0, 20000))});
    std::size_t firstRefused = 0;
    for (std::size_t length = 0; length <= hostile.size(); ++length) {
        const std::string walked = Walk(hostile.substr(0, length));
        if (firstRefused == 0 && !walked.empty()) firstRefused = length;
        EXPECT_EQ(walked, firstRefused == 0 ? "" : LongFrameDataText(0, 1, 1)) << "cut to " << length;
    }
    EXPECT_GT(firstRefused, 4096u);
    EXPECT_LT(firstRefused, 4096u + 300);
}

}  // namespace
}  // namespace qelt::image::testing
