// The JPEG decoder against Qt's decode of the same files, and on cut, odd and hostile files.
#include "image/preview/Digitizer.h"
#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/preview/Preview.h"
#include "image/decode/jpeg/JpegDecoder.h"
#include "image/decode/jpeg/JpegPlan.h"
#include "image/prepare/PreparePicture.h"
#include "tests/image/BudgetLeft.h"
#include "tests/image/HeldRows.h"
#include "tests/image/decode/jpeg/JpegWriter.h"
#include "testing/pictures/DrawStretched.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace qelt::image {
namespace {

using testing::Bytes;
using testing::HeldRows;
using testing::JpegKind;
using testing::JpegShape;
using testing::WriteJpeg;

DecodeOutcome DecodeBytes(const Bytes& bytes, RowSink& sink, Orientation turn = {}, int frame = 0) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return {};
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    JpegDecoder decoder;
    const DecodeOutcome outcome = decoder.Decode({file, bytes.size()}, frame, turn, sink);
    std::fclose(file);
    return outcome;
}

// Keeps the rows a preview-like consumer wants: a few spread over the picture, never all, after
// gaps of either parity (a skip that ends inside a pair of upsampled rows is where libjpeg errs).
class SomeRows final : public RowSink, public DecodedPicture {
public:
    void Begin(const RowLayout& layout) override { held_.Begin(layout); }
    bool Wants(int y) const override { return held_.Wants(y) && ((y * 7) % 23 < 2 || y % 3 == 0); }
    void Take(int y, const std::uint8_t* rgba) override {
        if (!Wants(y)) ++stray_;
        held_.Take(y, rgba);
    }
    bool Complete() const override { return stray_ == 0; }
    int Width() const override { return held_.Width(); }
    int Height() const override { return held_.Height(); }
    const std::uint8_t* Row(int y) const override { return held_.Row(y); }
    const RowLayout& Layout() const { return held_.Layout(); }

private:
    HeldRows held_;
    int stray_ = 0;
};

// The file as the tool read it through Qt until now: stored orientation, reduced on the shown
// size, and for sizes the divisor does not divide, Qt's low quality (fast IDCT, plain upsampling,
// then one column or row dropped to reach the rounded-down size).
QImage TodaysDecode(const Bytes& bytes, Orientation turn) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false);
    const QSize stored = reader.size();
    const QSize shown = turn.Transposed ? stored.transposed() : stored;
    const int d = ReducedJpegDivisor(shown.width(), shown.height());
    if (d > 1) {
        reader.setScaledSize(QSize(stored.width() / d, stored.height() / d));
        if (stored.width() % d != 0 || stored.height() % d != 0) reader.setQuality(0);
    }
    return reader.read().convertToFormat(QImage::Format_RGBA8888);
}

class QtPicture final : public DecodedPicture {
public:
    explicit QtPicture(const QImage& image) : image_(image) {}
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    const std::uint8_t* Row(int y) const override { return image_.constScanLine(y); }

private:
    const QImage& image_;
};

DisplayBuffer PageImageOf(const DecodedPicture& picture) {
    Preview preview;
    qelt::testing::DrawStretched(preview, picture, 0, 0, Preview::ScaleWidth, Preview::ScaleHeight);
    DisplayBuffer buffer{};
    Digitize(preview, false, buffer);
    return buffer;
}

int DotsApart(const DisplayBuffer& a, const DisplayBuffer& b) {
    int dots = 0;
    for (std::size_t i = 1; i < a.size(); ++i) dots += __builtin_popcount(static_cast<unsigned>(a[i] ^ b[i]));
    return dots;
}

bool SamePixel(const DecodedPicture& ours, int x, int y, const QImage& qt, int qx, int qy) {
    return std::memcmp(ours.Row(y) + 4 * x, qt.constScanLine(qy) + 4 * qx, 4) == 0;
}

// Where Qt dropped one column (or row) of the decode to reach the rounded-down size: the first
// column of Qt's that differs from ours, and from there Qt's columns are ours one further on.
int DroppedAt(int qtSize, const std::function<bool(int ours, int qt)>& same) {
    int at = 0;
    while (at < qtSize && same(at, at)) ++at;
    return at;
}

// The rows of ours in `rows` against Qt's picture: exactly equal, or equal but for the one column
// and one row Qt dropped.
void ExpectTodaysPixels(const DecodedPicture& ours, const QImage& qt, const std::function<bool(int)>& rows) {
    ASSERT_FALSE(qt.isNull());
    const int extraColumns = ours.Width() - qt.width();
    const int extraRows = ours.Height() - qt.height();
    ASSERT_GE(extraColumns, 0);
    ASSERT_LE(extraColumns, 1);
    ASSERT_GE(extraRows, 0);
    ASSERT_LE(extraRows, 1);
    // Qt drops them in the middle: its first row and first column are ours.
    int column = qt.width();
    if (extraColumns == 1) {
        int probe = 0;
        while (probe < qt.height() && !rows(probe)) ++probe;
        ASSERT_LT(probe, qt.height());
        column = DroppedAt(qt.width(), [&](int x, int qx) { return SamePixel(ours, x, probe, qt, qx, probe); });
    }
    const auto oursColumn = [&](int qx) { return qx < column ? qx : qx + 1; };
    int row = qt.height();
    if (extraRows == 1) {
        row = DroppedAt(qt.height(), [&](int y, int qy) {
            if (!rows(y)) return true;
            for (int qx = 0; qx < qt.width(); ++qx)
                if (!SamePixel(ours, oursColumn(qx), y, qt, qx, qy)) return false;
            return true;
        });
    }
    const auto oursRow = [&](int qy) { return qy < row ? qy : qy + 1; };
    int wrong = 0;
    for (int qy = 0; qy < qt.height(); ++qy) {
        const int y = oursRow(qy);
        if (!rows(y)) continue;
        for (int qx = 0; qx < qt.width(); ++qx)
            if (!SamePixel(ours, oursColumn(qx), y, qt, qx, qy)) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "pixels unlike Qt's decode (dropped column " << column << ", row " << row << ")";
}

struct ParityCase {
    const char* Name;
    JpegShape Shape;
    Orientation Turn;
    int Divisor;  // what the shown size allows
};

const ParityCase ParityCases[] = {
    {"4:4:4 300 x 200", {300, 200, JpegKind::Colour, 1, 1}, {}, 1},
    {"4:2:0 1001 x 777", {1001, 777, JpegKind::Colour, 2, 2}, {}, 1},
    {"4:2:2 1348 x 668, half", {1348, 668, JpegKind::Colour, 2, 1}, {}, 2},
    {"4:2:0 1351 x 669, half of a size that does not divide", {1351, 669, JpegKind::Colour, 2, 2}, {}, 2},
    {"grey 2696 x 1336, a quarter", {2696, 1336, JpegKind::Grey}, {}, 4},
    {"4:2:0 2701 x 1339, a quarter of a size that does not divide", {2701, 1339, JpegKind::Colour, 2, 2}, {}, 4},
    {"4:2:0 5400 x 2680, an eighth", {5400, 2680, JpegKind::Colour, 2, 2}, {}, 8},
    {"progressive 4:2:0 1348 x 668, half", {1348, 668, JpegKind::Colour, 2, 2, true}, {}, 2},
    {"progressive grey 333 x 222", {333, 222, JpegKind::Grey, 1, 1, true}, {}, 1},
    {"progressive 4:4:4 20000 x 40, wide", {20000, 40, JpegKind::Colour, 1, 1, true}, {}, 1},
    {"progressive CMYK 1348 x 668, half", {1348, 668, JpegKind::Cmyk, 1, 1, true}, {}, 2},
    {"progressive 4:4:4 2696 x 1336, a quarter, coefficients in mapped memory",
     {2696, 1336, JpegKind::Colour, 1, 1, true},
     {},
     4},
    {"restart every MCU row, 4:2:0 640 x 480", {640, 480, JpegKind::Colour, 2, 2, false, 1}, {}, 1},
    {"Adobe CMYK 400 x 300", {400, 300, JpegKind::Cmyk, 1, 1}, {}, 1},
    {"Adobe YCCK 1348 x 668, half", {1348, 668, JpegKind::Ycck, 2, 2}, {}, 2},
    {"700 x 1400 shown turned, half", {700, 1400, JpegKind::Colour, 2, 2}, Orientation::FromExif(6), 2},
    {"700 x 1400 shown as stored, whole", {700, 1400, JpegKind::Colour, 2, 2}, {}, 1},
};

// Every row as Qt decoded it, and the few rows a preview wants, passed over the rest, the same.
TEST(JpegDecoder, GivesTheToolsPixelsForEveryKindOfFile) {
    for (const ParityCase& c : ParityCases) {
        SCOPED_TRACE(c.Name);
        const Bytes bytes = WriteJpeg(c.Shape);
        const QImage qt = TodaysDecode(bytes, c.Turn);

        HeldRows all;
        const DecodeOutcome outcome = DecodeBytes(bytes, all, c.Turn);
        ASSERT_TRUE(outcome.Ok) << outcome.Error;
        EXPECT_EQ(all.Layout().Width, (c.Shape.Width + c.Divisor - 1) / c.Divisor);
        EXPECT_EQ(all.Layout().Height, (c.Shape.Height + c.Divisor - 1) / c.Divisor);
        EXPECT_EQ(all.Layout().Turn, c.Turn);
        ExpectTodaysPixels(all, qt, [](int) { return true; });

        SomeRows some;
        const DecodeOutcome sparse = DecodeBytes(bytes, some, c.Turn);
        ASSERT_TRUE(sparse.Ok) << sparse.Error;
        ExpectTodaysPixels(some, qt, [&](int y) { return some.Wants(y); });
    }
}

TEST(JpegDecoder, ReducesAsFarAsTheSinksLeastSizeAllows) {
    const Bytes bytes = WriteJpeg({2000, 1600, JpegKind::Colour, 2, 2});
    const struct {
        PixelSize Least;
        int Width, Height;
    } cases[] = {
        {{250, 200}, 250, 200},      // 1/8 exactly
        {{251, 128}, 500, 400},      // a pixel more than 1/8 gives: 1/4
        {{250, 201}, 500, 400},      // the height decides as well
        {{1000, 800}, 1000, 800},    // 1/2 exactly
        {{2000, 1600}, 2000, 1600},  // its own size: whole
        {{4000, 3200}, 2000, 1600},  // more than it has: whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Least.Width) + " x " + std::to_string(c.Least.Height));
        HeldRows rows(c.Least);
        ASSERT_TRUE(DecodeBytes(bytes, rows).Ok);
        EXPECT_EQ(rows.Layout().Width, c.Width);
        EXPECT_EQ(rows.Layout().Height, c.Height);
        EXPECT_TRUE(rows.Complete());
    }
}

// A large JPEG placed pixel for pixel shows its own pixels, as the same picture in any other
// format does, not those of the reduced decode the preview takes (it showed a quarter-size one).
TEST(JpegDecoder, APreparationThatPlacesThePictureOneToOneGetsItsStoredPixels) {
    const Bytes bytes = WriteJpeg({2000, 1600, JpegKind::Colour, 1, 1});
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{-700, -900}}) {
        SCOPED_TRACE("offset " + std::to_string(x) + "," + std::to_string(y));
        Preparation none;
        none.Shape.Placement = Fit::None;
        none.Shape.OffsetX = x;
        none.Shape.OffsetY = y;
        none.Levels.Threshold = 128;
        PreparedDots decoded(none, false), whole(none, false);
        ASSERT_TRUE(DecodeBytes(bytes, decoded).Ok);
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
        const DecodeOutcome full = DecodeJpegAs({file, bytes.size()}, {}, JpegPlan{}, whole);
        std::fclose(file);
        ASSERT_TRUE(full.Ok) << full.Error;
        EXPECT_EQ(decoded.Result().Values(), whole.Result().Values());
    }
}

// Where Qt dropped a column and a row, the picture is one pixel wider and higher than Qt's and the
// stretch samples the neighbour of some pixels: dots on the edges of dark patches may flip (about
// 3 % of this scene's dots, whose dark patches have edges under every fourth dot).
constexpr int PageImageTolerance = 410;  // dots of 8192, 5 %

TEST(JpegDecoder, PageImageOfSizesThatDoNotDivideStaysNearTodays) {
    for (const ParityCase& c : ParityCases) {
        const bool divides = c.Shape.Width % c.Divisor == 0 && c.Shape.Height % c.Divisor == 0;
        if (divides || !(c.Turn == Orientation{})) continue;
        SCOPED_TRACE(c.Name);
        const Bytes bytes = WriteJpeg(c.Shape);
        const QImage qt = TodaysDecode(bytes, c.Turn);
        HeldRows ours;
        ASSERT_TRUE(DecodeBytes(bytes, ours).Ok);
        const int apart = DotsApart(PageImageOf(ours), PageImageOf(QtPicture(qt)));
        EXPECT_LE(apart, PageImageTolerance);
    }
}

// The segment that starts at marker `code` (FF code): its offset, or npos.
std::size_t FindMarker(const Bytes& bytes, std::uint8_t code, std::size_t from = 2) {
    for (std::size_t i = from; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == code) return i;
    return std::string::npos;
}

TEST(JpegDecoder, RefusesTheFileCutAnywhere) {
    for (const JpegShape& shape :
         {JpegShape{200, 120, JpegKind::Colour, 2, 2}, JpegShape{200, 120, JpegKind::Colour, 2, 2, true},
          JpegShape{200, 120, JpegKind::Colour, 2, 2, false, 1}}) {
        const Bytes whole = WriteJpeg(shape);
        std::vector<std::size_t> cuts = {2, 3, 4, 20, whole.size() - 2, whole.size() - 1};
        for (std::size_t at = 100; at < whole.size(); at += whole.size() / 41) cuts.push_back(at);
        for (const std::size_t at : cuts) {
            SCOPED_TRACE("progressive " + std::to_string(shape.Progressive) + ", restarts " +
                         std::to_string(shape.RestartRows) + ", cut at " + std::to_string(at) + " of " +
                         std::to_string(whole.size()));
            HeldRows sink;
            const DecodeOutcome outcome =
                DecodeBytes(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at)), sink);
            EXPECT_FALSE(outcome.Ok);
            EXPECT_FALSE(outcome.Error.empty());
        }
    }
}

TEST(JpegDecoder, RefusesDamagedDataAndAcceptsWhatLibjpegOnlyWarnsAboutHarmlessly) {
    const Bytes clean = WriteJpeg({160, 96, JpegKind::Colour, 2, 2});
    HeldRows reference;
    ASSERT_TRUE(DecodeBytes(clean, reference).Ok);
    const std::size_t dqt = FindMarker(clean, 0xDB);
    const std::size_t sos = FindMarker(clean, 0xDA);
    ASSERT_NE(dqt, std::string::npos);
    ASSERT_NE(sos, std::string::npos);

    const auto inserted = [&](std::size_t at, const Bytes& extra) {
        Bytes bytes = clean;
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
        return bytes;
    };
    Bytes jfif2 = clean;
    ASSERT_EQ(std::memcmp(&jfif2[6], "JFIF", 4), 0);
    jfif2[11] = 3;  // major version
    Bytes noTable = clean;
    noTable[sos + 6] = 0x33;  // the first component's scan takes Huffman tables never defined
    Bytes badLength = clean;
    badLength[sos + 3] = 2;  // an SOS segment too short for its own fields

    const struct {
        const char* Name;
        Bytes File;
        bool Ok;
    } cases[] = {
        {"stray bytes before a marker", inserted(dqt, {0x00, 0x11, 0x22}), true},
        {"bytes after the end of the image", inserted(clean.size(), {0x12, 0x34, 0xFF, 0xD8, 0x00}), true},
        {"a JFIF version 3 header", jfif2, true},
        {"a restart marker amid the scan's data", inserted(sos + (clean.size() - sos) / 2, {0xFF, 0xD3}), false},
        {"a scan that names a Huffman table not defined", noTable, false},
        {"a segment length that breaks the header", badLength, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HeldRows sink;
        const DecodeOutcome outcome = DecodeBytes(c.File, sink);
        EXPECT_EQ(outcome.Ok, c.Ok) << outcome.Error;
        if (!c.Ok) {
            EXPECT_EQ(outcome.Error.rfind("the file is truncated or corrupt (", 0), 0u) << outcome.Error;
            continue;
        }
        ASSERT_TRUE(sink.Complete());
        for (int y = 0; y < reference.Height(); ++y)
            ASSERT_EQ(std::memcmp(sink.Row(y), reference.Row(y), static_cast<std::size_t>(reference.Width()) * 4), 0)
                << "row " << y;
    }
}

// A progressive file whose last scan is sent again and again: each repeat costs a pass over its
// component, so beyond the limits the file is refused.
TEST(JpegDecoder, BoundsTheScansOfAProgressiveFile) {
    const struct {
        const char* Name;
        JpegShape Shape;
        int FirstScans;  // DC, then the AC of each component
        int Total;
        const char* Refusal;  // null where the file is decoded
    } cases[] = {
        // The last scan is the AC of one chroma component, a sixth of the blocks: 18 passes.
        {"colour", {400, 240, JpegKind::Colour, 2, 2, true, 0, true}, 4, MaxJpegScans, nullptr},
        {"colour", {400, 240, JpegKind::Colour, 2, 2, true, 0, true}, 4, MaxJpegScans + 1, " scans, more than"},
        {"colour", {400, 240, JpegKind::Colour, 2, 2, true, 0, true}, 4, 1000, " scans, more than"},
        // Each scan of a grey picture passes over the whole of it.
        {"grey", {400, 240, JpegKind::Grey, 1, 1, true, 0, true}, 2, MaxJpegPasses, nullptr},
        {"grey", {400, 240, JpegKind::Grey, 1, 1, true, 0, true}, 2, MaxJpegPasses + 1, " times, more than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(c.Total) + " scans");
        const Bytes plain = WriteJpeg(c.Shape);
        HeldRows reference;
        ASSERT_TRUE(DecodeBytes(plain, reference).Ok);
        std::size_t last = std::string::npos;
        for (std::size_t at = FindMarker(plain, 0xDA); at != std::string::npos; at = FindMarker(plain, 0xDA, at + 2))
            last = at;
        ASSERT_NE(last, std::string::npos);
        const std::size_t eoi = plain.size() - 2;
        const Bytes scan(plain.begin() + static_cast<std::ptrdiff_t>(last),
                         plain.begin() + static_cast<std::ptrdiff_t>(eoi));
        Bytes bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(eoi));
        for (int i = c.FirstScans; i < c.Total; ++i) bytes.insert(bytes.end(), scan.begin(), scan.end());
        bytes.insert(bytes.end(), {0xFF, 0xD9});
        HeldRows sink;
        const DecodeOutcome outcome = DecodeBytes(bytes, sink);
        if (c.Refusal == nullptr) {
            ASSERT_TRUE(outcome.Ok) << outcome.Error;
            EXPECT_EQ(std::memcmp(sink.Row(100), reference.Row(100), static_cast<std::size_t>(reference.Width()) * 4),
                      0);
        } else {
            EXPECT_FALSE(outcome.Ok);
            EXPECT_NE(outcome.Error.find(c.Refusal), std::string::npos) << outcome.Error;
        }
    }
}

std::size_t FrameHeaderOf(const Bytes& bytes) {
    std::size_t sof = FindMarker(bytes, 0xC0);
    if (sof == std::string::npos) sof = FindMarker(bytes, 0xC2);
    EXPECT_NE(sof, std::string::npos);
    return sof;
}

// The frame's size in a small file rewritten: what the header claims is refused before any row.
Bytes Claiming(Bytes bytes, int width, int height) {
    const std::size_t sof = FrameHeaderOf(bytes);
    bytes[sof + 5] = static_cast<std::uint8_t>(height >> 8);
    bytes[sof + 6] = static_cast<std::uint8_t>(height & 0xFF);
    bytes[sof + 7] = static_cast<std::uint8_t>(width >> 8);
    bytes[sof + 8] = static_cast<std::uint8_t>(width & 0xFF);
    return bytes;
}

Bytes WithPrecision(Bytes bytes, std::uint8_t bits) {
    bytes[FrameHeaderOf(bytes) + 4] = bits;
    return bytes;
}

// The coefficient buffer of a multi-scan file is made before its first scan is decoded: a file of
// repeated scans is refused from its markers before that, within a budget far below the buffer.
TEST(JpegDecoder, RefusesRepeatedScansBeforeTheirCoefficientsAreMade) {
    const Bytes plain = WriteJpeg({2000, 1000, JpegKind::Colour, 1, 1, true, 0, true});  // 12 MB of coefficients
    std::size_t last = std::string::npos;
    for (std::size_t at = FindMarker(plain, 0xDA); at != std::string::npos; at = FindMarker(plain, 0xDA, at + 2))
        last = at;
    ASSERT_NE(last, std::string::npos);
    const std::size_t eoi = plain.size() - 2;
    Bytes bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(eoi));
    for (int i = 0; i < 1000; ++i)
        bytes.insert(bytes.end(), plain.begin() + static_cast<std::ptrdiff_t>(last),
                     plain.begin() + static_cast<std::ptrdiff_t>(eoi));
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    testing::BudgetLeft budget(4 << 20);
    HeldRows sink;
    const DecodeOutcome outcome = DecodeBytes(bytes, sink);
    EXPECT_FALSE(outcome.Ok);
    EXPECT_NE(outcome.Error.find(" scans, more than"), std::string::npos) << outcome.Error;
}

// A multi-scan file's coefficients may pass the budget as far as the file's own size vouches for
// them: 2000 x 1000 in 4:4:4 is 12 MB of coefficients, with 4 MB of the budget left; the flat
// file vouches for 5 MB of it.
TEST(JpegDecoder, ProgressiveCoefficientsPastTheBudgetOpenWhenTheFileVouchesForThem) {
    const struct {
        const char* Name;
        bool Flat;
        bool Opens;
    } cases[] = {
        {"detail and noise, about a bit a pixel", false, true},
        {"one grey all over, a few bits a block", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes bytes = WriteJpeg({2000, 1000, JpegKind::Colour, 1, 1, true, 0, false, c.Flat});
        testing::BudgetLeft budget(4 << 20);
        HeldRows sink;
        const DecodeOutcome outcome = DecodeBytes(bytes, sink);
        EXPECT_EQ(outcome.Ok, c.Opens) << outcome.Error << " (" << bytes.size() << " bytes)";
        if (!c.Opens) {
            EXPECT_EQ(outcome.Error.rfind(OverBudgetText(0).substr(0, 17), 0), 0u) << outcome.Error;
        }
    }
}

TEST(JpegDecoder, RefusesFromTheHeaderWhatItCannotDecode) {
    const Bytes baseline = WriteJpeg({64, 64, JpegKind::Colour, 2, 2});
    const Bytes progressive = WriteJpeg({64, 64, JpegKind::Colour, 1, 1, true});
    const std::string unreadable = "the JPEG is of a kind that cannot be read (";
    const struct {
        const char* Name;
        Bytes File;
        std::string Error;
    } cases[] = {
        {"60000 x 60000", Claiming(baseline, 60000, 60000), TooManyPixelsText(60000, 60000)},
        {"11000 x 11000, just past the limit", Claiming(baseline, 11000, 11000), TooManyPixelsText(11000, 11000)},
        // 117 megapixels of three full components: 700 MB of coefficients until the last scan, in a
        // file far too small for the one bit a block its DC scan alone takes.
        {"progressive 65000 x 1800", Claiming(progressive, 65000, 1800),
         "the file is truncated or corrupt (a progressive JPEG of 65000 x 1800 pixels needs at least 685546 bytes; the "
         "file has "},
        {"baseline 10954 x 10954", Claiming(baseline, 10954, 10954),
         "the file is truncated or corrupt (a JPEG of 10954 x 10954 pixels needs at least "},
        {"progressive 10954 x 10954", Claiming(progressive, 10954, 10954),
         "the file is truncated or corrupt (a progressive JPEG of 10954 x 10954 pixels needs at least 703837 bytes"},
        {"65535 x 65535, beyond libjpeg's own limit", Claiming(baseline, 65535, 65535),
         TooManyPixelsText(65535, 65535)},
        {"65535 x 8, beyond libjpeg's own limit only", Claiming(baseline, 65535, 8),
         "the picture is 65535 x 8 pixels, wider"},
        {"64 x 0", Claiming(baseline, 64, 0), "the picture claims a size of 64 x 0 pixels"},
        {"12 bits a sample", WithPrecision(baseline, 12), unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HeldRows sink;
        const DecodeOutcome outcome = DecodeBytes(c.File, sink);
        EXPECT_FALSE(outcome.Ok);
        EXPECT_EQ(outcome.Error.rfind(c.Error, 0), 0u) << outcome.Error;
        EXPECT_EQ(sink.Begins(), 0);
        EXPECT_EQ(PictureMemoryInUse(), 0u);
    }
}

// The smallest progressive files an encoder writes for their size, one grey all over, are well
// above the bit a block that a file must hold.
TEST(JpegDecoder, DecodesTheSmallestProgressiveFilesOfTheirSize) {
    for (const JpegShape shape : {JpegShape{2000, 1000, JpegKind::Colour, 1, 1, true, 0, false, true},
                                  JpegShape{4000, 3000, JpegKind::Colour, 2, 2, true, 0, false, true},
                                  JpegShape{3000, 3000, JpegKind::Grey, 1, 1, true, 0, false, true}}) {
        SCOPED_TRACE(std::to_string(shape.Width) + " x " + std::to_string(shape.Height));
        HeldRows sink;
        const DecodeOutcome outcome = DecodeBytes(WriteJpeg(shape), sink);
        EXPECT_TRUE(outcome.Ok) << outcome.Error;
    }
}

TEST(JpegDecoder, ClaimsFilesThatStartWithAMarkerAfterTheStartOfImage) {
    const JpegDecoder decoder;
    const std::uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
    const std::uint8_t png[] = {0x89, 'P', 'N', 'G'};
    const std::uint8_t start[] = {0xFF, 0xD8, 0x00, 0x00};
    EXPECT_TRUE(decoder.Claims(jpeg, sizeof jpeg));
    EXPECT_FALSE(decoder.Claims(jpeg, 2));
    EXPECT_FALSE(decoder.Claims(png, sizeof png));
    EXPECT_FALSE(decoder.Claims(start, sizeof start));
}

TEST(JpegDecoder, HasOneFrame) {
    HeldRows sink;
    const DecodeOutcome outcome = DecodeBytes(WriteJpeg({32, 32}), sink, {}, 1);
    EXPECT_FALSE(outcome.Ok);
    EXPECT_EQ(outcome.Error, FramePastTheLastText(1, 1));
    EXPECT_EQ(outcome.Frames, 1);
}

}  // namespace
}  // namespace qelt::image
