// Decoding picture files through Qt: formats, the size limits, and files that must be refused.
#include "tests/image/WholePicture.h"
#include "testing/qt/QtPictureDecoder.h"
#include "tests/image/GifFile.h"
#include "tests/image/HandMadePictures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace qelt::image {
namespace {

namespace fs = std::filesystem;

// The file bytes of `image` in `format`; empty when it cannot be written.
std::string Encode(const QImage& image, const char* format) {
    // Qt reads GIF but has no writer for it, so these bytes come from the tests' own encoder.
    if (qstrcmp(format, "GIF") == 0) return testing::GifFile(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed save is recorded
    // here and the caller goes on with whatever bytes there are.
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes.toStdString();
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty directory and
// a decoder that has not read anything yet.
class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps runs going on at the same time out of each other's files; the
        // test name tells whose directory it is if one is left behind.
        dir_ = fs::temp_directory_path() / ("qelt-decoder-" + std::to_string(std::random_device{}()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code these calls report failure without throwing. That matters because
        // locked.png is absent after most tests, and setting its permissions then fails.
        std::error_code ec;
        fs::permissions(dir_ / "locked.png", fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }

    std::string Save(const QImage& image, const std::string& name, const char* format) {
        return Write(name, Encode(image, format));
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before the path is returned. A file of the same name is overwritten, which the loops
        // that reuse a name depend on.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
    // One decoder serves all decodes of a test, so anything left over from a refused file would
    // show in the next one.
    QtPictureDecoder decoder_;
};

// Four 16 x 16 blocks, black and white, far from any threshold even after JPEG.
QImage Quadrants() {
    QImage image(32, 32, QImage::Format_RGB32);
    // The two comparisons agree in the top left and bottom right blocks, which become black; the
    // other two become white.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) image.setPixel(x, y, ((x < 16) == (y < 16)) ? 0xFF000000 : 0xFFFFFFFF);
    return image;
}

// Noise big enough that cutting the file in half lands inside the pixel data.
QImage Noise(int size) {
    // The fixed seed gives the same pixels, and so the same cut positions, on every run.
    std::mt19937 random(3);
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) image.setPixel(x, y, 0xFF000000 | (random() & 0xFFFFFF));
    return image;
}

// The name picks the encoder, the suffix only goes into the file name; JPEG and TIFF show that the
// two can differ.
struct Format {
    const char* name;
    const char* suffix;
};
const Format Formats[] = {{"BMP", "bmp"}, {"PNG", "png"},  {"JPEG", "jpg"}, {"GIF", "gif"},
                          {"ICO", "ico"}, {"TIFF", "tif"}, {"WEBP", "webp"}};

TEST_F(DecoderTest, EachFormatRoundTrips) {
    for (const Format& f : Formats) {
        SCOPED_TRACE(f.name);
        const testing::WholeDecode result =
            testing::DecodeWhole(decoder_, Save(Quadrants(), std::string("quads.") + f.suffix, f.name));
        ASSERT_TRUE(result.Picture) << result.Error;
        ASSERT_EQ(result.Picture->Width(), 32);
        ASSERT_EQ(result.Picture->Height(), 32);
        // The points lie well inside their blocks, away from the border at 16 where JPEG may blur
        // black into white.
        for (const auto& [x, y, dark] : {std::tuple{4, 4, true}, {27, 4, false}, {4, 27, false}, {27, 27, true}}) {
            const std::uint8_t* p = result.Picture->Row(y) + 4 * x;
            // The tolerance of 12 is for JPEG's losses. Alpha gets none: a picture stored without
            // transparency must come out fully opaque.
            for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(p[channel], dark ? 0 : 255, 12) << x << ", " << y;
            EXPECT_EQ(p[3], 255);
        }
    }
}

TEST_F(DecoderTest, TransparencySurvivesAsStraightAlpha) {
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(1, 0, qRgba(200, 100, 50, 255));
    // Straight alpha keeps the red at 255. Premultiplied pixels would come back as (128, 0, 0,
    // 128), which the last check would catch.
    image.setPixel(2, 1, qRgba(255, 0, 0, 128));
    for (const char* format : {"PNG", "ICO"}) {
        SCOPED_TRACE(format);
        const testing::WholeDecode result =
            testing::DecodeWhole(decoder_, Save(image, std::string("alpha.") + format, format));
        ASSERT_TRUE(result.Picture) << result.Error;
        const std::uint8_t* top = result.Picture->Row(0);
        // Only alpha is checked here, since the colour of a fully transparent pixel is never seen.
        EXPECT_EQ(top[3], 0);
        // Bytes 4 to 7 are the second pixel of the row. Copying them into ints makes a failure
        // print numbers rather than characters.
        EXPECT_EQ(std::vector<int>(top + 4, top + 8), (std::vector<int>{200, 100, 50, 255}));
        const std::uint8_t* half = result.Picture->Row(1) + 8;
        EXPECT_EQ(std::vector<int>(half, half + 4), (std::vector<int>{255, 0, 0, 128}));
    }
}

TEST_F(DecoderTest, FramesOfAnAnimationAreReachedByNumber) {
    // Frame k is white with a black column at x = k.
    std::vector<QImage> frames;
    for (int k = 0; k < 3; ++k) {
        QImage frame(8, 4, QImage::Format_RGB32);
        frame.fill(Qt::white);
        for (int y = 0; y < 4; ++y) frame.setPixel(k, y, qRgb(0, 0, 0));
        frames.push_back(frame);
    }
    const std::string gif = Write("three.gif", testing::GifFile(frames));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const testing::WholeDecode result = testing::DecodeWhole(decoder_, gif, k);
        ASSERT_TRUE(result.Picture) << result.Error;
        EXPECT_EQ(result.Frames, 3);
        // Checking all three columns also shows that the black column of an earlier frame is not
        // still there. Red is enough to tell black from white.
        for (int x = 0; x < 3; ++x) EXPECT_EQ(result.Picture->Row(2)[4 * x], x == k ? 0 : 255) << x;
    }
    // Frames count from 0, so 3 is the first number past the end. The refusal still has to report
    // how many frames there are.
    const testing::WholeDecode past = testing::DecodeWhole(decoder_, gif, 3);
    EXPECT_FALSE(past.Picture);
    EXPECT_EQ(past.Frames, 3);
    EXPECT_EQ(past.Error, "there is no frame 3: the picture has 3 frames, 0 to 2");

    const std::string png = Save(Quadrants(), "still.png", "PNG");
    EXPECT_EQ(testing::DecodeWhole(decoder_, png).Frames, 1);
    EXPECT_EQ(testing::DecodeWhole(decoder_, png, 1).Error, "there is no frame 1: the picture has 1 frame");
}

TEST_F(DecoderTest, ContentDecidesOverAMisleadingSuffix) {
    const std::string path = Save(Quadrants(), "quads.png", "PNG");
    // The file is written under its true suffix and then renamed, so nothing but the name is
    // misleading.
    fs::rename(path, dir_ / "really-a-png.bmp");
    const testing::WholeDecode result = testing::DecodeWhole(decoder_, (dir_ / "really-a-png.bmp").string());
    ASSERT_TRUE(result.Picture) << result.Error;
    EXPECT_EQ(result.Picture->Width(), 32);
}

TEST_F(DecoderTest, TruncatedFilesAreRefused) {
    for (const Format& f : Formats) {
        const std::string full = Encode(Noise(f.name == std::string("ICO") ? 128 : 200), f.name);
        // The first cut loses half the pixels, the second just the tail. In a PNG, 8 bytes less
        // leaves all pixel data in place and breaks only the 12-byte IEND chunk, and even that
        // must be refused.
        for (std::size_t keep : {full.size() / 2, full.size() - 8}) {
            SCOPED_TRACE(::testing::Message() << f.name << " cut to " << keep << " of " << full.size() << " bytes");
            const testing::WholeDecode result =
                testing::DecodeWhole(decoder_, Write(std::string("cut.") + f.suffix, full.substr(0, keep)));
            EXPECT_FALSE(result.Picture);
            EXPECT_FALSE(result.Error.empty());
        }
    }
}

using imagetest::Be32;
using imagetest::BmpHeader;
using imagetest::PngChunk;
using imagetest::PngClaiming;
using imagetest::PngFile;
using imagetest::Zlib;

// Rows of an 8-bit RGB PNG, each with its filter byte, all white.
std::string WhiteRows(int width, int height) {
    std::string rows;
    // Adding a char to a string puts the zero byte, PNG's filter type "none", in front of the row.
    // A row is 3 * width + 1 bytes, so 8 x 8 pixels make 200 bytes.
    for (int y = 0; y < height; ++y) rows += '\0' + std::string(3 * width, '\xFF');
    return rows;
}

TEST_F(DecoderTest, HeadersClaimingTooManyOrNoPixelsAreRefusedBeforeDecoding) {
    // The just-over case has 12000 * 10001 = 120,012,000 pixels, only 12,000 above the limit. The
    // huge ones claim 10,000,000,000, a product that no longer fits in 32 bits.
    const struct {
        const char* name;
        std::string bytes;
        const char* mentions;
    } cases[] = {
        {"huge.png", PngClaiming(100000, 100000), "100000 x 100000"},
        {"huge.bmp", BmpHeader(100000, 100000), ""},
        {"just-over.png", PngClaiming(12000, 10001), "more than the 120 megapixels"},
        {"zero-wide.png", PngClaiming(0, 16), ""},
        {"zero-wide.bmp", BmpHeader(0, 16), ""},
        {"zero-high.bmp", BmpHeader(16, 0), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::WholeDecode result = testing::DecodeWhole(decoder_, Write(c.name, c.bytes));
        EXPECT_FALSE(result.Picture);
        EXPECT_NE(result.Error.find(c.mentions), std::string::npos) << result.Error;
        EXPECT_FALSE(result.Error.empty());
    }
}

TEST_F(DecoderTest, PngComplaintsCountOnlyForPixelChunks) {
    // libpng warns and goes on in each case; damage to a text chunk leaves the pixels intact,
    // compressed data beyond the picture's end means the file is not what it claims.
    std::string textWithBadCrc = PngChunk("tEXt", std::string("Comment\0hello", 13));
    // A PNG chunk ends with its CRC, so changing the last byte spoils the checksum and leaves the
    // text itself as it was.
    textWithBadCrc.back() ^= 0x55;
    const std::string rows = WhiteRows(8, 8);
    // The two refused files differ in where the surplus sits: extra-data has bytes after the end
    // of the compressed stream, too-much-data has a sound stream that unpacks to 400 bytes where
    // the picture needs 200.
    const struct {
        const char* name;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"plain.png", PngFile(8, 8, Zlib(rows)), true},
        {"bad-text.png", PngFile(8, 8, Zlib(rows), textWithBadCrc), true},
        {"extra-data.png", PngFile(8, 8, Zlib(rows) + "garbage"), false},
        {"too-much-data.png", PngFile(8, 8, Zlib(rows + rows)), false},
    };
    for (const auto& c : cases) {
        const testing::WholeDecode result = testing::DecodeWhole(decoder_, Write(c.name, c.bytes));
        EXPECT_EQ(result.Picture != nullptr, c.opens) << c.name << ": " << result.Error;
        if (!c.opens) {
            EXPECT_NE(result.Error.find("corrupt"), std::string::npos) << c.name << ": " << result.Error;
        }
    }
}

TEST_F(DecoderTest, LibpngErrorsAreTheReasonAndStayOffStderr) {
    // libpng prints these itself and gives up; the reason is its one line, stderr gets nothing.
    const std::string rows = WhiteRows(8, 8);
    // The chunk is built by hand because its checksum has to be spoilt after it was computed; the
    // signature and header below are there to complete that file.
    std::string pixelsWithBadCrc = PngChunk("IDAT", Zlib(rows));
    pixelsWithBadCrc.back() ^= 0x55;
    std::string badZlibHeader = Zlib(rows);
    // The two zlib header bytes, read as one number, must be a multiple of 31, and this value
    // breaks that. The damage is done before the chunk is made, so the CRC matches and the
    // complaint is about the header.
    badZlibHeader[1] = '\x02';
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    // The explicit length of 5 is needed because the text holds zero bytes, at which a plain C
    // string would end. The bytes are bit depth 8, colour type 2 for RGB, then compression, filter
    // and interlace; PNG defines no colour type 7, which the last case uses.
    const std::string header = PngChunk("IHDR", Be32(8) + Be32(8) + std::string("\x08\x02\x00\x00\x00", 5));
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"bad-crc.png", signature + header + pixelsWithBadCrc + PngChunk("IEND", ""), "IDAT: CRC error"},
        {"bad-zlib.png", PngFile(8, 8, badZlibHeader), "IDAT: incorrect header check"},
        {"bad-colour-type.png",
         signature + PngChunk("IHDR", Be32(8) + Be32(8) + std::string("\x08\x07\x00\x00\x00", 5)) +
             PngChunk("IDAT", Zlib(rows)) + PngChunk("IEND", ""),
         "Invalid IHDR data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.bytes);
        ::testing::internal::CaptureStderr();
        const testing::WholeDecode result = testing::DecodeWhole(decoder_, path);
        // Reading the captured text also ends the capture. It comes before the other checks
        // because GoogleTest allows just one capture of stderr at a time, and the next case starts
        // a new one.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(result.Picture);
        EXPECT_EQ(result.Error, std::string("the file is truncated or corrupt (libpng error: ") + c.reason + ")");
    }
}

TEST_F(DecoderTest, FilesThatAreNoPicturesAreRefusedWithTheReason) {
    std::string garbage(4096, '\0');
    std::mt19937 random(5);
    // The cast keeps the low byte of each random number; the fixed seed makes the garbage the same
    // on every run.
    for (char& c : garbage) c = static_cast<char>(random());
    fs::create_directories(dir_ / "folder.bmp");
    // The files are written while this table is being filled, so they all exist before the loop
    // starts. The same garbage goes under two suffixes, as neither may change the reason.
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {Write("garbage.png", garbage), "not a picture Qt can read (unsupported or corrupt)"},
        {Write("garbage.bmp", garbage), "not a picture Qt can read (unsupported or corrupt)"},
        {Write("text.jpg", "just some text\n"), "not a picture Qt can read (unsupported or corrupt)"},
        {Write("empty.bmp", ""), "the file is empty"},
        {(dir_ / "missing.bmp").string(), "No such file or directory"},
        {(dir_ / "nowhere" / "missing.bmp").string(), "No such file or directory"},
        {(dir_ / "folder.bmp").string(), "is a directory, not a picture file"},
        {"/dev/null", "is not a regular file"},
        {"", "no file name given"},
    };
    for (const auto& c : cases) {
        const testing::WholeDecode result = testing::DecodeWhole(decoder_, c.path);
        EXPECT_FALSE(result.Picture) << c.path;
        EXPECT_EQ(result.Error, c.reason) << c.path;
    }
}

TEST_F(DecoderTest, NamesAreOpenedByTheirBytes) {
    // A Latin-1 name is no UTF-8: a text conversion would turn its first byte into U+FFFD.
    const std::string latin1 = Save(Quadrants(), "\xe9latin1.png", "PNG");
    // This decode runs before the decoy exists, so a converted name would find no file at all; the
    // second decode covers the case where it would find the wrong one.
    const testing::WholeDecode alone = testing::DecodeWhole(decoder_, latin1);
    ASSERT_TRUE(alone.Picture) << alone.Error;
    EXPECT_EQ(alone.Picture->Width(), 32);

    // A file named like the converted text must not be the one opened.
    QImage decoy(8, 8, QImage::Format_RGB32);
    decoy.fill(Qt::white);
    // The three bytes are U+FFFD in UTF-8. The decoy is 8 pixels wide against 32, so the width
    // tells which file was opened.
    Save(decoy, "\xef\xbf\xbdlatin1.png", "PNG");
    const testing::WholeDecode beside = testing::DecodeWhole(decoder_, latin1);
    ASSERT_TRUE(beside.Picture) << beside.Error;
    EXPECT_EQ(beside.Picture->Width(), 32);
}

TEST_F(DecoderTest, UnreadableFileIsRefusedWithTheReason) {
    const std::string path = Save(Quadrants(), "locked.png", "PNG");
    fs::permissions(path, fs::perms::none);
    // Permissions do not stop a user such as root, and then there would be no refusal to check.
    if (std::ifstream(path).is_open()) GTEST_SKIP() << "this user can read any file";
    const testing::WholeDecode result = testing::DecodeWhole(decoder_, path);
    EXPECT_FALSE(result.Picture);
    // The first letter is left out so that the message may start with a capital or not.
    EXPECT_NE(result.Error.find("ermission"), std::string::npos) << result.Error;
}

TEST_F(DecoderTest, LargeCameraSizedPictureOpens) {
    // 56 megapixels: beyond Qt's default allocation limit. One colour keeps the file small.
    QImage image(8000, 7000, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    const std::string path = Save(image, "large.png", "PNG");
    // Frees the source pixels, 8000 * 7000 * 4 = 224,000,000 bytes, before the decoder needs as
    // much again.
    image = QImage();

    // Qt keeps this limit for the whole process, so a decode that changed it and did not put it
    // back would affect every other reader.
    const int limitBefore = QImageReader::allocationLimit();
    const testing::WholeDecode result = testing::DecodeWhole(decoder_, path);
    ASSERT_TRUE(result.Picture) << result.Error;
    EXPECT_EQ(result.Picture->Width(), 8000);
    EXPECT_EQ(result.Picture->Height(), 7000);
    // The last pixel of the last row shows that decoding went all the way to the end.
    const std::uint8_t* last = result.Picture->Row(6999) + 4 * 7999;
    EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{10, 200, 30, 255}));
    EXPECT_EQ(QImageReader::allocationLimit(), limitBefore);
}

// Qt takes a plain function as message handler, which cannot carry state of its own, so the text
// is kept in a global.
QString lastMessage;
void Remember(QtMsgType, const QMessageLogContext&, const QString& message) { lastMessage = message; }

TEST_F(DecoderTest, MessageHandlerIsGivenBackAfterADecode) {
    const std::string full = Encode(Noise(64), "JPEG");
    // Half a JPEG makes the decode fail, so the handler has to come back on the path that ends in
    // a refusal.
    const std::string cut = Write("cut.jpg", full.substr(0, full.size() / 2));
    const QtMessageHandler before = qInstallMessageHandler(&Remember);
    EXPECT_FALSE(testing::DecodeWhole(decoder_, cut).Picture);
    // This reaches Remember only if the decoder has put the handler back. It also replaces
    // anything Remember was given during the decode.
    qWarning("after the decode");
    // Restored before the check, so that later tests do not run with Remember installed.
    qInstallMessageHandler(before);
    EXPECT_EQ(lastMessage, "after the decode");
}

TEST_F(DecoderTest, PluginFormatsLoadWithAndWithoutACoreApplication) {
    const std::string path = Save(Quadrants(), "quads.jpg", "JPEG");
    // The first decode means nothing if an application object already exists, so the test stops
    // here in that case.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_TRUE(testing::DecodeWhole(decoder_, path).Picture);
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives. Both are
    // declared before it and so are destroyed after it.
    int argc = 1;
    char name[] = "decoder-test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    EXPECT_TRUE(testing::DecodeWhole(decoder_, path).Picture);
}

}  // namespace
}  // namespace qelt::image
