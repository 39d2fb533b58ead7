// The TIFF and WebP decoders loaded from their modules: found, decoding as the linked decoders do,
// on the program's one picture budget, and a missing module told as such.
#include "image/decode/PictureMemory.h"
#include "image/decode/files/FilePictures.h"
#include "image/decode/modules/ModuleDecoder.h"
#include "image/decode/tiff/TiffDecoder.h"
#include "image/decode/webp/WebpDecoder.h"
#include "tests/image/BudgetLeft.h"
#include "tests/image/FormatDecoding.h"
#include "tests/image/HeldRows.h"
#include "tests/image/decode/webp/WebpWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qelt::image {
namespace {

// A 2000 x 2000 lossy WebP: decoded at 1000 x 1000, 4 MB of rows.
std::string LossyWebp() { return testing::WebpStill(2000, 2000, false, false); }

TEST(ModuleDecoder, DecodesAsTheLinkedDecoderOnTheProgramsBudget) {
    testing::ScratchFile file("picture.webp");
    file.Write(LossyWebp());
    const std::unique_ptr<PictureDecoder> product = MakeFilePictureDecoder();
    WebpDecoder linked;
    testing::HeldRows fromModule, fromLinked;
    const DecodeOutcome loaded = product->Decode(file.Path(), 0, fromModule);
    ASSERT_TRUE(loaded.Ok) << loaded.Error;
    ASSERT_TRUE(testing::DecodeFile(linked, file.Path(), fromLinked).Ok);
    ASSERT_EQ(fromModule.Width(), fromLinked.Width());
    ASSERT_EQ(fromModule.Height(), fromLinked.Height());
    for (int y = 0; y < fromModule.Height(); ++y)
        ASSERT_EQ(std::memcmp(fromModule.Row(y), fromLinked.Row(y), static_cast<std::size_t>(fromModule.Width()) * 4),
                  0)
            << "row " << y;
    EXPECT_EQ(PictureMemoryInUse(), 0u);

    // A module with a budget of its own would not see what the program has given out.
    testing::BudgetLeft budget(1 << 20);
    testing::HeldRows refused;
    const DecodeOutcome over = product->Decode(file.Path(), 0, refused);
    EXPECT_FALSE(over.Ok);
    EXPECT_EQ(over.Error.rfind(OverBudgetText(0).substr(0, 17), 0), 0u) << over.Error;
}

TEST(ModuleDecoder, ClaimsWithoutLoadingAndSaysWhenTheModuleIsMissing) {
    ModuleDecoder missing("TIFF", IsTiffHead, "qelt-none.so");
    const std::uint8_t tiff[] = {'I', 'I', '*', 0, 8, 0, 0, 0};
    EXPECT_TRUE(missing.Claims(tiff, sizeof tiff));
    EXPECT_FALSE(missing.Claims(tiff, 3));
    testing::ScratchFile file("picture.tif");
    file.Write(std::string(reinterpret_cast<const char*>(tiff), sizeof tiff));
    testing::HeldRows sink;
    const DecodeOutcome outcome = testing::DecodeFile(missing, file.Path(), sink);
    EXPECT_FALSE(outcome.Ok);
    EXPECT_EQ(outcome.Error.rfind("the TIFF reader qelt-none.so is not installed (looked in ", 0), 0u) << outcome.Error;
    EXPECT_NE(outcome.Error.find("); reinstall qelt to open TIFF pictures"), std::string::npos) << outcome.Error;
    EXPECT_EQ(sink.Begins(), 0);
}

}  // namespace
}  // namespace qelt::image
