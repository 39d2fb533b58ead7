// WebPs cut short or claiming far more than they hold: refused with a reason.
#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/webp/WebpDecoder.h"
#include "tests/image/BudgetLeft.h"
#include "tests/image/FormatDecoding.h"
#include "tests/image/HeldRows.h"
#include "tests/image/decode/webp/WebpWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace qelt::image {
namespace {

TEST(WebpRefusal, CopiesCutAnywhereAreRefused) {
    const struct {
        const char* Name;
        std::string Bytes;
    } files[] = {
        {"lossy", testing::WebpStill(300, 200, false, false)},
        {"lossy with alpha", testing::WebpStill(300, 200, false, true)},
        {"lossless", testing::WebpStill(300, 200, true, true)},
        {"scaled lossy", testing::WebpStill(1400, 700, false, false)},
        {"animation", testing::WebpAnimation(120, 80, 3, false)},
    };
    for (const auto& f : files) {
        ASSERT_FALSE(f.Bytes.empty());
        for (std::size_t i = 1; i <= 40; ++i) {
            const std::size_t cut = f.Bytes.size() * i / 41;
            testing::ScratchFile file("cut.webp");
            file.Write(f.Bytes.substr(0, cut));
            WebpDecoder decoder;
            testing::HeldRows rows;
            const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows);
            EXPECT_FALSE(outcome.Ok) << f.Name << ": cut at " << cut << " of " << f.Bytes.size() << " is accepted";
            EXPECT_EQ(outcome.Error.rfind("the file is truncated or corrupt (", 0), 0u)
                << f.Name << ": " << outcome.Error;
        }
    }
}

// A real small WebP with the size its header claims rewritten.
std::string Claiming(std::string bytes, bool lossless, int width, int height) {
    if (lossless) {
        // VP8L: signature byte 0x2F at 20, then 14 bits of width - 1 and 14 of height - 1.
        const std::uint32_t bits = static_cast<std::uint32_t>(width - 1) |
                                   static_cast<std::uint32_t>(height - 1) << 14 |
                                   (static_cast<std::uint8_t>(bytes[24]) & 0xF0u) << 24;
        for (int i = 0; i < 4; ++i) bytes[21 + static_cast<std::size_t>(i)] = static_cast<char>(bits >> (8 * i));
    } else {
        // VP8: after the 3-byte frame tag and the start code at 20, two 16-bit sizes.
        bytes[26] = static_cast<char>(width), bytes[27] = static_cast<char>(width >> 8);
        bytes[28] = static_cast<char>(height), bytes[29] = static_cast<char>(height >> 8);
    }
    return bytes;
}

// libwebp holds a lossless picture whole, 4 bytes a pixel, while it decodes: that may pass the
// budget as far as the file's size vouches for it. 1000 x 1000 holds 4 MB besides its 4 MB of
// rows, with 6 MB of the budget left; the one-colour file is a few dozen bytes.
TEST(WebpRefusal, LosslessPicturesPastTheBudgetOpenWhenTheFileVouchesForThem) {
    const std::vector<std::uint8_t> grey(std::size_t{1000} * 1000 * 4, 128);
    std::uint8_t* out = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(grey.data(), 1000, 1000, 1000 * 4, &out);
    const std::string flat(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    const struct {
        const char* Name;
        std::string Bytes;
        bool Opens;
    } cases[] = {
        {"a pattern", testing::WebpStill(1000, 1000, true, false), true},
        {"one colour all over", flat, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        testing::ScratchFile file("picture.webp");
        file.Write(c.Bytes);
        testing::BudgetLeft budget(6 << 20);
        WebpDecoder decoder;
        testing::HeldRows rows;
        const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows);
        EXPECT_EQ(outcome.Ok, c.Opens) << outcome.Error << " (" << c.Bytes.size() << " bytes)";
        if (!c.Opens) {
            EXPECT_EQ(outcome.Error.rfind(OverBudgetText(0).substr(0, 17), 0), 0u) << outcome.Error;
        }
    }
}

TEST(WebpRefusal, HugeClaimsInSmallFilesAreRefused) {
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"lossy claiming 16383 x 7324", Claiming(testing::WebpStill(64, 64, false, false), false, 16383, 7324)},
        {"lossless claiming 16383 x 7324", Claiming(testing::WebpStill(64, 64, true, false), true, 16383, 7324)},
        {"lossless claiming 10000 x 10000", Claiming(testing::WebpStill(64, 64, true, false), true, 10000, 10000)},
    };
    for (const auto& c : cases) {
        testing::ScratchFile file("claims.webp");
        file.Write(c.Bytes);
        WebpDecoder decoder;
        testing::HeldRows rows;
        const DecodeOutcome outcome = testing::DecodeFile(decoder, file.Path(), rows);
        EXPECT_FALSE(outcome.Ok) << c.Name;
        EXPECT_FALSE(outcome.Error.empty()) << c.Name;
        EXPECT_EQ(PictureMemoryInUse(), 0u) << c.Name;
    }
}

}  // namespace
}  // namespace qelt::image
