// The outputs read by the tools made for them: assemblers, the C compiler, Qt's readers, and
// qelt render reading back what convert wrote.
#include "tests/cli/ConvertFixture.h"
#include "tests/cli/ProcessRun.h"
#include "tests/image/GifFile.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace qelt::cli {
namespace {

using testing::DotsBytes;

using qelt::testing::Outcome;

// Adds running other programs to the convert fixture. Most tests here convert the known picture,
// give the output to an outside tool, and compare what the tool makes with DotsBytes(). Where a
// tool is not installed, its check is skipped.
class ReadBack : public testing::ConvertFixture {
protected:
    // Runs `program` in the test's folder; `input` goes to its standard input.
    Outcome Run(const QString& program, const QStringList& args, const std::string& input = {}) {
        QProcess process;
        // File names in the arguments are taken relative to this folder, so the tests can pass
        // plain names such as image.asm.
        process.setWorkingDirectory(QString::fromStdString(dir_.string()));
        return qelt::testing::RunProcess(process, program, args, input);
    }
    Outcome Qelt(const QStringList& args, const std::string& input = {}) {
        return Run(QStringLiteral(QELT_BINARY), args, input);
    }
    // Converts the fixture's known picture with the given options and returns standard output. The
    // check is an EXPECT because ASSERT cannot be used in a function that returns a value, so
    // after a failure the caller still gets whatever was printed.
    std::string Converted(const QStringList& args) {
        const Outcome run = Qelt(QStringList{"convert", QString::fromStdString(picture_)} + args);
        EXPECT_EQ(run.code, 0) << run.err;
        return run.out;
    }
    // Looks for the tool on the PATH of the test itself.
    static bool Have(const char* tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }

public:
    // Public because WriteTwoFiles is a free function and cannot reach the protected helpers of
    // the fixture.
    void Write(const std::string& name, const std::string& bytes) const { WriteFile(Path(name), bytes); }
};

// The bytes of an Intel HEX file, from address 0.
std::string HexFileBytes(const std::string& text) {
    std::string bytes;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The shortest record is the colon and five bytes of two digits each: count, two of
        // address, type and checksum. That makes 11 characters, and shorter lines are passed over.
        if (line.size() < 11 || line[0] != ':') continue;
        // Byte i of a record starts at character 1 + 2 * i, after the colon. Byte 0 is the count,
        // 1 and 2 the address, 3 the type, and the data starts at 4.
        const auto byteAt = [&](std::size_t i) { return std::stoi(line.substr(1 + 2 * i, 2), nullptr, 16); };
        const int count = byteAt(0);
        // The address has its high byte first: 01 and 20 give 1 * 256 + 32 = 288.
        const int address = byteAt(1) * 256 + byteAt(2);
        // Only data records, type 0, are used. Records that extend the address are skipped too, so
        // this suits images below 64 KB.
        if (byteAt(3) != 0) continue;
        // The result grows to the furthest byte seen, so records may come in any order, and
        // addresses that none of them covers read as zero.
        if (bytes.size() < static_cast<std::size_t>(address + count))
            bytes.resize(static_cast<std::size_t>(address + count));
        for (int i = 0; i < count; ++i)
            bytes[static_cast<std::size_t>(address + i)] = static_cast<char>(byteAt(4 + static_cast<std::size_t>(i)));
    }
    return bytes;
}

TEST_F(ReadBack, AsmAssemblesToThePageImage) {
    if (!Have("nasm")) GTEST_SKIP() << "nasm is not installed";
    // The directive is tried in both cases, as nasm accepts either.
    for (const char* directive : {"DB", "db"}) {
        WriteFile(Path("image.asm"), Converted({"--format", "asm", "--directive", directive}));
        // -f bin writes the bare bytes with no header or sections, so the file can be compared
        // with the page image directly.
        const Outcome nasm = Run("nasm", {"-f", "bin", "-o", "image.bin", "image.asm"});
        ASSERT_EQ(nasm.code, 0) << nasm.err;
        EXPECT_EQ(ReadFile(Path("image.bin")), DotsBytes()) << directive;
    }
}

TEST_F(ReadBack, AsmAssemblesWithGpasmAndGnuAs) {
    // PIC18 program memory holds the bytes in order, two to a word.
    if (Have("gpasm")) {
        // convert writes the data lines only. gpasm also needs a start address and an end, which
        // are put around them here.
        WriteFile(Path("pic.asm"),
                  "        org 0\n" + Converted({"--format", "asm", "--directive", "db"}) + "        end\n");
        const Outcome gpasm = Run("gpasm", {"-p", "18f452", "-o", "pic.hex", "pic.asm"});
        ASSERT_EQ(gpasm.code, 0) << gpasm.out << gpasm.err;
        EXPECT_EQ(HexFileBytes(ReadFile(Path("pic.hex"))), DotsBytes());
    }
    if (Have("as") && Have("objcopy")) {
        // GNU as puts data in .text when no section is named, so objcopy takes that section out of
        // the object file as plain bytes.
        WriteFile(Path("gas.s"), Converted({"--format", "asm", "--directive", ".byte"}));
        ASSERT_EQ(Run("as", {"-o", "gas.o", "gas.s"}).code, 0);
        ASSERT_EQ(Run("objcopy", {"-O", "binary", "-j", ".text", "gas.o", "gas.bin"}).code, 0);
        EXPECT_EQ(ReadFile(Path("gas.bin")), DotsBytes());
    }
    if (!Have("gpasm") && !Have("as")) GTEST_SKIP() << "neither gpasm nor GNU as is installed";
}

// On this PIC, dt turns each byte into an instruction that returns it, so the program is twice as
// long as the data: 1024 bytes become 2048.
TEST_F(ReadBack, DtAssemblesWithGpasmToOneRetlwAByteOnAPic16) {
    if (!Have("gpasm")) GTEST_SKIP() << "gpasm is not installed";
    WriteFile(Path("pic16.asm"),
              "        org 0\n" + Converted({"--format", "asm", "--directive", "dt"}) + "        end\n");
    const Outcome gpasm = Run("gpasm", {"-p", "16f877a", "-o", "pic16.hex", "pic16.asm"});
    ASSERT_EQ(gpasm.code, 0) << gpasm.out << gpasm.err;
    // gpasm only warns when it cuts a value to fit, and the exit code stays 0, so its output has
    // to be searched as well.
    EXPECT_EQ(gpasm.out.find("Truncated"), std::string::npos) << gpasm.out;
    // Each 14-bit word, low byte first, is RETLW k: 0x34 above the byte.
    const std::string words = HexFileBytes(ReadFile(Path("pic16.hex")));
    ASSERT_EQ(words.size(), 2048u);
    const std::string dots = DotsBytes();
    for (std::size_t i = 0; i < dots.size(); ++i) {
        // The byte 0x0A of the known picture, at index 1, must appear as 0x0A in words[2] with
        // 0x34 in words[3].
        ASSERT_EQ(words[2 * i], dots[i]) << i;
        ASSERT_EQ(words[2 * i + 1], '\x34') << i;
    }
}

// A program of two source files that both include the header; `main` writes `bytes` of each of
// the header's arrays that `arrays` names to standard output.
void WriteTwoFiles(ReadBack& test, const std::string& header, const std::string& macro, const std::string& arrays,
                   bool extern_) {
    test.Write("logo.h", header);
    // The double include shows that the header guards itself. This file does not define the
    // implementation macro, so with extern storage it sees declarations only and has to link
    // against main.c.
    test.Write("other.c",
               "#include \"logo.h\"\n#include \"logo.h\"\nint Other(void) { return " + macro + "_WIDTH; }\n");
    // With extern storage the macro must come before the include, as it makes this one file hold
    // the arrays. The exit code is 0 only if both files see the same width.
    test.Write("main.c", std::string(extern_ ? "#define " + macro + "_IMPLEMENTATION\n" : "") +
                             "#include <stdio.h>\n#include \"logo.h\"\nint Other(void);\n"
                             "int main(void) {\n" +
                             arrays + "    return Other() == " + macro + "_WIDTH ? 0 : 1;\n}\n");
}

TEST_F(ReadBack, CHeaderIncludedInTwoFilesCompilesAndLinksStaticOrWithOneDefinition) {
    if (!Have("cc")) GTEST_SKIP() << "no C compiler";
    // Runs every mix of plain or progmem with static or extern, each under both compilers where
    // they are installed.
    for (const bool progmem : {false, true}) {
        for (const char* storage : {"static", "extern"}) {
            SCOPED_TRACE(std::string(progmem ? "progmem, " : "") + storage);
            QStringList args = {"--format", "c", "--name", "logo", "--storage", storage};
            if (progmem) args << "--progmem";
            const bool external = std::string(storage) == "extern";
            WriteTwoFiles(*this, Converted(args), "LOGO", "    fwrite(logo, 1, sizeof logo, stdout);\n", external);
            for (const char* compiler : {"cc", "c++"}) {
                if (!Have(compiler)) continue;
                SCOPED_TRACE(compiler);
                // With -Werror a warning caused by the header fails the build, as it would in a
                // project that compiles this strictly.
                QStringList flags = {"-Wall", "-Wextra", "-Werror", "-I.", "-o", "logo"};
                // The sources are named .c, so -x c++ states outright that they are to be read as
                // C++.
                if (std::string(compiler) == "c++")
                    flags << "-x"
                          << "c++";
                else
                    flags << "-std=c99";
                const Outcome cc = Run(compiler, flags + QStringList{"main.c", "other.c"});
                ASSERT_EQ(cc.code, 0) << cc.err;
                const Outcome logo = Run(Path("logo").c_str(), {});
                EXPECT_EQ(logo.code, 0);
                EXPECT_EQ(logo.out, DotsBytes());
                // One definition: the bytes are in the program once.
                const std::string program = ReadFile(Path("logo"));
                // Looks for the whole page image inside the finished program file. The search
                // after it starts one byte further on, so it finds a second copy only.
                const std::size_t first = program.find(DotsBytes());
                // Static storage may leave a copy for each source file, so only extern is held to
                // a single one.
                if (external) {
                    EXPECT_EQ(program.find(DotsBytes(), first + 1), std::string::npos);
                }
            }
        }
    }
}

TEST_F(ReadBack, CHeaderWithProgmemBuildsForAvrArmAnd8051WhereTheirCompilersAreInstalled) {
    // Each compiler and what gives the linked image's bytes: the flash image, or its Intel HEX.
    const struct {
        // objcopy and section say how to get plain bytes out of the linked file. They are empty
        // for sdcc, which writes Intel HEX itself. The array is looked for in .text on AVR and in
        // .rodata on ARM.
        const char* compiler;
        QStringList flags;
        const char* objcopy;
        const char* section;
    } targets[] = {
        {"avr-gcc", {"-mmcu=atmega328p", "-Os", "-std=c99", "-Wall", "-Wextra", "-Werror"}, "avr-objcopy", ".text"},
        {"arm-none-eabi-gcc",
         {"-mcpu=cortex-m0", "-mthumb", "-Os", "-std=c99", "-Wall", "-Wextra", "-Werror", "-nostdlib",
          "-Wl,--entry=main"},
         "arm-none-eabi-objcopy",
         ".rodata"},
        {"sdcc", {"-mmcs51"}, "", ""},
    };
    int built = 0;
    for (const auto& t : targets) {
        // A missing compiler is passed over, and built counts the builds that were checked, so the
        // test is reported as skipped only if there were none.
        if (!Have(t.compiler)) continue;
        SCOPED_TRACE(t.compiler);
        for (const char* storage : {"static", "extern"}) {
            SCOPED_TRACE(storage);
            const bool external = std::string(storage) == "extern";
            Write("logo.h", Converted({"--format", "c", "--name", "logo", "--progmem", "--storage", storage}));
            // Here both files read the array, each at its own index, and main.c stores the result
            // in a volatile variable so that the optimiser cannot drop the reads and the array
            // with them.
            Write("other.c",
                  "#include \"logo.h\"\n#include \"logo.h\"\nint Other(int i) { return logo[i] + LOGO_WIDTH; }\n");
            Write("main.c", std::string(external ? "#define LOGO_IMPLEMENTATION\n" : "") +
                                "#include \"logo.h\"\nint Other(int i);\nvolatile int sink;\n"
                                "int main(void) { sink = Other(5) + logo[7]; return 0; }\n");
            std::string image;
            if (std::string(t.compiler) == "sdcc") {
                // sdcc compiles one source file at a time, so other.c is made into other.rel first
                // and linked with main.c after. The output takes its name from main.c, hence
                // main.ihx.
                ASSERT_EQ(Run("sdcc", t.flags + QStringList{"-c", "other.c"}).code, 0);
                const Outcome link = Run("sdcc", t.flags + QStringList{"main.c", "other.rel"});
                ASSERT_EQ(link.code, 0) << link.out << link.err;
                image = HexFileBytes(ReadFile(Path("main.ihx")));
            } else {
                // The ARM build uses no standard libraries and names main as its entry. That is
                // enough, since the image is searched and not run.
                const Outcome cc = Run(t.compiler, t.flags + QStringList{"-o", "logo.elf", "main.c", "other.c"});
                ASSERT_EQ(cc.code, 0) << cc.err;
                ASSERT_EQ(Run(t.objcopy, {"-O", "binary", "-j", t.section, "logo.elf", "logo.bin"}).code, 0);
                image = ReadFile(Path("logo.bin"));
            }
            // The page image may have code or start-up data before it, so it is searched for and
            // not expected at offset 0.
            const std::size_t at = image.find(DotsBytes());
            ASSERT_NE(at, std::string::npos) << "the page image is not in the program";
            if (external) {
                EXPECT_EQ(image.find(DotsBytes(), at + 1), std::string::npos);
            }
            ++built;
        }
    }
    if (built == 0) GTEST_SKIP() << "none of avr-gcc, arm-none-eabi-gcc and sdcc is installed";
}

TEST_F(ReadBack, SetsOfPicturesAndEveryFrameGiveOneHeaderWhoseArraysAreEachPicturesOwn) {
    if (!Have("cc")) GTEST_SKIP() << "no C compiler";
    // Three pictures: the known one, its negative, and one with a single dot.
    QImage negative = testing::DotsPicture();
    // The negative differs from the known picture wherever the two are compared, so arrays in the
    // wrong order or filled from the wrong picture show up.
    negative.invertPixels();
    ASSERT_TRUE(negative.save(QString::fromStdString(Path("negative.png"))));
    QImage single(40, 20, QImage::Format_RGB32);
    single.fill(Qt::white);
    single.setPixel(3, 2, qRgb(0, 0, 0));
    ASSERT_TRUE(single.save(QString::fromStdString(Path("dot.png"))));
    // Ten frames, each a black band in another place.
    std::vector<QImage> frames;
    // The bands are 5 wide and 10 apart, so no two frames share a black dot. The last one covers x
    // = 90 to 94.
    for (int k = 0; k < 10; ++k) {
        QImage frame(128, 64, QImage::Format_RGB32);
        frame.fill(Qt::white);
        for (int y = 0; y < 64; ++y)
            for (int x = 10 * k; x < 10 * k + 5; ++x) frame.setPixel(x, y, qRgb(0, 0, 0));
        frames.push_back(frame);
    }
    WriteFile(Path("ten.gif"), image::testing::GifFile(frames));

    const QString dots = QString::fromStdString(picture_);
    const struct {
        const char* what;
        QStringList pictures;            // with --all-frames or not
        QStringList prepare;             // for each conversion
        QStringList cOnly;               // for the header
        std::vector<QStringList> each;   // each array as its own conversion
        std::vector<const char*> names;  // the arrays without --name
    } sets[] = {
        {"three pictures",
         {dots, "negative.png", "dot.png"},
         {"--threshold", "50%", "--size", "24x16", "--layout", "rows-msb"},
         {},
         {{dots}, {"negative.png"}, {"dot.png"}},
         {"dots", "negative", "dot"}},
        {"ten frames", {"ten.gif", "--all-frames"}, {}, {"--storage", "extern", "--progmem"}, {}, {"ten_0", "ten_9"}},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(set.what);
        std::vector<QStringList> each = set.each;
        // An empty list stands for the ten frames of the GIF, each converted on its own with
        // --frame.
        if (each.empty())
            for (int k = 0; k < 10; ++k) each.push_back({"ten.gif", "--frame", QString::number(k)});
        // The reference is built from single conversions, joined in order. Three pictures of 24 x
        // 16 in rows take 3 x 16 = 48 bytes each, 144 in all.
        std::string expected;
        for (const QStringList& one : each) {
            const Outcome run = Qelt(QStringList{"convert"} + one + set.prepare + QStringList{"--format", "bin"});
            ASSERT_EQ(run.code, 0) << run.err;
            expected += run.out;
        }
        const QStringList convert = QStringList{"convert"} + set.pictures + set.prepare;
        const Outcome c = Qelt(convert + set.cOnly + QStringList{"--format", "c", "--name", "set"});
        ASSERT_EQ(c.code, 0) << c.err;
        // With --name set the arrays are called set_0, set_1 and so on. The bracket in the search
        // text keeps set_1 from matching a longer name.
        for (std::size_t i = 0; i < each.size(); ++i)
            EXPECT_NE(c.out.find("const uint8_t set_" + std::to_string(i) + "["), std::string::npos) << i;
        // The program goes through the table of arrays the header offers, using its count and its
        // common size, so those three are tested along with the bytes.
        WriteTwoFiles(*this, c.out, "SET",
                      "    for (int i = 0; i < SET_COUNT; ++i) fwrite(set[i], 1, SET_BYTES, stdout);\n",
                      set.cOnly.contains("extern"));
        const Outcome cc =
            Run("cc", {"-std=c99", "-Wall", "-Wextra", "-Werror", "-I.", "-o", "set", "main.c", "other.c"});
        ASSERT_EQ(cc.code, 0) << cc.err;
        const Outcome program = Run(Path("set").c_str(), {});
        EXPECT_EQ(program.code, 0);
        // Compares inside EXPECT_TRUE so that a failure prints the two sizes and not thousands of
        // raw bytes.
        EXPECT_TRUE(program.out == expected) << program.out.size() << " bytes, " << expected.size() << " expected";

        // Without --name, each array is named after its file (and frame).
        const Outcome named = Qelt(convert + QStringList{"--format", "c"});
        for (const char* name : set.names)
            EXPECT_NE(named.out.find(std::string("const uint8_t ") + name + "["), std::string::npos) << name;
        // bin is the blocks one after another, and asm assembles to them.
        const Outcome bin = Qelt(convert + QStringList{"--format", "bin"});
        EXPECT_TRUE(bin.out == expected) << bin.err;
        if (Have("nasm")) {
            // Uses the same conversion as before, written as assembler data, so the joined
            // reference applies to it unchanged.
            WriteFile(Path("set.asm"), Qelt(convert + QStringList{"--format", "asm", "--directive", "db"}).out);
            ASSERT_EQ(Run("nasm", {"-f", "bin", "-o", "set.bin", "set.asm"}).code, 0);
            EXPECT_TRUE(ReadFile(Path("set.bin")) == expected);
        }
    }
}

TEST_F(ReadBack, SizesAndLayoutsRoundTripThroughRenderAndRowsLsbIsWhatQtsXbmReaderReads) {
    // 13 x 13: a size whose rows and pages both end part way through a byte.
    QImage corner(13, 13, QImage::Format_RGB32);
    corner.fill(Qt::white);
    // The line falls one dot for every two it goes across, so it looks different when mirrored or
    // transposed, and a mixed-up layout cannot pass. The dot at (12, 12) tests the last bit in use
    // of the last byte.
    for (int i = 0; i < 13; ++i) corner.setPixel(i, i / 2, qRgb(0, 0, 0));
    corner.setPixel(12, 12, qRgb(0, 0, 0));
    const QString picture = QString::fromStdString(Path("corner.png"));
    ASSERT_TRUE(corner.save(picture));
    const QStringList sized = {"convert", picture, "--size", "13x13", "--threshold", "50%"};
    const Outcome png = Qelt(sized + QStringList{"--format", "png"});
    ASSERT_EQ(png.code, 0) << png.err;
    const QImage shown = QImage::fromData(QByteArray::fromStdString(png.out), "PNG");
    ASSERT_EQ(shown.size(), QSize(13, 13));
    // One black and one white corner make sure that the reference picture is the right way up and
    // not blank before the layouts are compared with it.
    EXPECT_EQ(qGray(shown.pixel(12, 12)), 0);
    EXPECT_EQ(qGray(shown.pixel(12, 0)), 255);
    for (const char* layout : {"page-lsb", "page-msb", "rows-msb", "rows-lsb"}) {
        for (const char* format : {"bin", "hex"}) {
            SCOPED_TRACE(std::string(layout) + ", " + format);
            const Outcome bytes = Qelt(sized + QStringList{"--format", format, "--layout", layout});
            ASSERT_EQ(bytes.code, 0) << bytes.err;
            // A row of 13 dots takes 2 bytes, and 13 rows make 26. By pages it is 2 pages of 13
            // columns, again 26. In hex that is 52 digits and a newline, 53 characters.
            EXPECT_EQ(bytes.out.size(), std::string(format) == "bin" ? 26u : 53u);
            const Outcome render =
                Qelt({"render", "-", "--size", "13x13", "--layout", layout, "--zoom", "1"}, bytes.out);
            ASSERT_EQ(render.code, 0) << render.err;
            // Both pictures are brought to one format first, as QImage also counts a difference of
            // format as unequal.
            EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(render.out), "PNG")
                          .convertToFormat(QImage::Format_Grayscale8),
                      shown.convertToFormat(QImage::Format_Grayscale8));
        }
    }
    // rows-lsb bytes as an X bitmap's bits.
    const Outcome rows = Qelt(sized + QStringList{"--format", "bin", "--layout", "rows-lsb"});
    // An X bitmap stores rows padded to whole bytes with the leftmost dot in the lowest bit, the
    // same order as rows-lsb. The bytes can therefore be listed as they are, and Qt's reader acts
    // as an independent check.
    std::string xbm = "#define corner_width 13\n#define corner_height 13\nstatic unsigned char corner_bits[] = {\n";
    for (const char byte : rows.out)
        xbm += QStringLiteral("0x%1,").arg(static_cast<unsigned char>(byte), 2, 16, QChar('0')).toStdString();
    xbm += "};\n";
    const QImage fromXbm = QImage::fromData(QByteArray::fromStdString(xbm), "XBM");
    ASSERT_EQ(fromXbm.size(), QSize(13, 13));
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x) ASSERT_EQ(qGray(fromXbm.pixel(x, y)), qGray(shown.pixel(x, y))) << x << ", " << y;

    // 1024 bytes would be right for the full 128 x 64 display, but --size 13x13 asks for 26 bytes
    // or 52 digits. The message must follow the size given and not the default.
    const Outcome wrong = Qelt({"render", "-", "--size", "13x13"}, std::string(1024, '\0'));
    EXPECT_EQ(wrong.code, 1);
    EXPECT_EQ(wrong.err,
              "qelt render: standard input is neither 26 raw bytes nor 52 hex digits (it has 1024 bytes and other "
              "characters than hex digits and white space)\n");
}

TEST_F(ReadBack, ConvertThenRenderGivesBackTheSameDots) {
    const std::string dots = DotsBytes();
    // In the page image a byte holds 8 dots one above the other, the top one in the lowest bit.
    // Dot (5, 20) is in page 2, so it is bit 4 of byte 128 * 2 + 5 = 261.
    const auto dotOn = [&](int x, int y) { return (dots[static_cast<std::size_t>(128 * (y / 8) + x)] >> (y % 8)) & 1; };
    const struct {
        const char* format;
        QStringList renderArgs;
        int zoom;
    } cases[] = {{"hex", {"image", "-o", "image.png", "--zoom", "1"}, 1},
                 {"bin", {"-", "-o", "-"}, 4}};  // standard input to standard output, the default zoom
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        WriteFile(Path("image"), Converted({"--format", c.format}));
        // The file's bytes go to standard input in both cases, but only the case with "-" as its
        // input names standard input.
        const Outcome render = Qelt(QStringList{"render"} + c.renderArgs, ReadFile(Path("image")));
        ASSERT_EQ(render.code, 0) << render.err;
        // Empty output means that the picture went to image.png, so the place to read it from
        // follows from the output itself.
        const QImage picture = render.out.empty() ? QImage(QString::fromStdString(Path("image.png")))
                                                  : QImage::fromData(QByteArray::fromStdString(render.out), "PNG");
        ASSERT_EQ(picture.size(), QSize(128 * c.zoom, 64 * c.zoom));
        // Reads the top left pixel of each dot's square. At zoom 4, dot (3, 2) is read at pixel
        // (12, 8).
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                ASSERT_EQ(qGray(picture.pixel(x * c.zoom, y * c.zoom)) < 128, dotOn(x, y) == 1) << x << ", " << y;
    }
}

TEST_F(ReadBack, StandardInputAndOutputAndPictureFormatsThatQtReads) {
    // The picture comes through a pipe with no file name, so convert has only the bytes to tell
    // its format from.
    const Outcome piped = Qelt({"convert", "-", "--format", "bin", "-o", "-"}, ReadFile(picture_));
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out, DotsBytes());
    for (const char* format : {"pbm", "xbm", "png"}) {
        SCOPED_TRACE(format);
        const std::string file = Path(std::string("out.") + format);
        ASSERT_EQ(
            Qelt({"convert", QString::fromStdString(picture_), "--format", format, "-o", QString::fromStdString(file)})
                .code,
            0);
        const QImage back(QString::fromStdString(file));
        ASSERT_EQ(back.size(), QSize(128, 64));
        EXPECT_EQ(qGray(back.pixel(0, 1)), 0);  // byte 1 = 0x0A: dots (0, 1) and (0, 3)
        EXPECT_EQ(qGray(back.pixel(0, 0)), 255);
        // The last dot of the picture, which would be lost if a writer stopped a row or a byte too
        // early.
        EXPECT_EQ(qGray(back.pixel(127, 63)), 0);
    }
}

TEST_F(ReadBack, RenderRefusesWhatIsNoPageImage) {
    // 2046 digits are one byte short of the 2048 needed. text.hex has the right length but holds
    // no hex digits, so length alone must not be enough.
    WriteFile(Path("short.hex"), std::string(2046, 'F'));
    WriteFile(Path("text.hex"), std::string(2048, 'x'));
    const struct {
        QString file;
        int code;
        const char* err;
    } cases[] = {{"short.hex", 1,
                  "qelt render: short.hex is neither 1024 raw bytes nor 2048 hex digits (it has 2046 hex digits)\n"},
                 {"text.hex", 1, "qelt render: text.hex is neither 1024 raw bytes nor 2048 hex digits"},
                 {"missing.bin", 1, "qelt render: missing.bin No such file or directory\n"},
                 {"short.hex", 2, "qelt render: --zoom takes a whole number from 1 to 32, not '100'\n"}};
    for (const auto& c : cases) {
        QStringList args = {"render", c.file, "-o", "out.png"};
        // The case with code 2 also gets a zoom of 100, above the limit of 32. It names the same
        // short file as the first case, so the complaint about the option has to come before any
        // about the file.
        if (c.code == 2)
            args << "--zoom"
                 << "100";
        const Outcome run = Qelt(args);
        EXPECT_EQ(run.code, c.code) << c.file.toStdString();
        // Only the start is compared, because the expected text for text.hex leaves out the end of
        // the message.
        EXPECT_EQ(run.err.substr(0, std::strlen(c.err)), c.err);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // None of the refused runs may leave an output file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(Path("out.png")));

    // The two names are spelled differently but lead to one file, so comparing the text of the
    // arguments would not notice. Reading the file again at the end shows that the refusal came
    // before anything was written to it.
    WriteFile(Path("page.bin"), DotsBytes());
    const Outcome itself = Qelt({"render", "page.bin", "-o", "./page.bin"});
    EXPECT_EQ(itself.code, 2);
    EXPECT_EQ(itself.err,
              "qelt render: the output file ./page.bin is the input page.bin itself; give -o another file\n");
    EXPECT_EQ(ReadFile(Path("page.bin")), DotsBytes());
}

}  // namespace
}  // namespace qelt::cli
