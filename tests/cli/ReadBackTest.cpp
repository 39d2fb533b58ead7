// The outputs read by the tools made for them: assemblers, the C compiler, Qt's readers, and
// qelt render reading back what convert wrote.
#include "tests/cli/ConvertFixture.h"
#include "tests/cli/ProcessRun.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

namespace qelt::cli {
namespace {

using testing::DotsBytes;

using qelt::testing::Outcome;

class ReadBack : public testing::ConvertFixture {
protected:
    // Runs `program` in the test's folder; `input` goes to its standard input.
    Outcome Run(const QString& program, const QStringList& args, const std::string& input = {}) {
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(dir_.string()));
        return qelt::testing::RunProcess(process, program, args, input);
    }
    Outcome Qelt(const QStringList& args, const std::string& input = {}) {
        return Run(QStringLiteral(QELT_BINARY), args, input);
    }
    std::string Converted(const QStringList& args) {
        const Outcome run = Qelt(QStringList{"convert", QString::fromStdString(picture_)} + args);
        EXPECT_EQ(run.code, 0) << run.err;
        return run.out;
    }
    static bool Have(const char* tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }
};

// The bytes of an Intel HEX file, from address 0.
std::string HexFileBytes(const std::string& text) {
    std::string bytes;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 11 || line[0] != ':') continue;
        const auto byteAt = [&](std::size_t i) { return std::stoi(line.substr(1 + 2 * i, 2), nullptr, 16); };
        const int count = byteAt(0);
        const int address = byteAt(1) * 256 + byteAt(2);
        if (byteAt(3) != 0) continue;
        if (bytes.size() < static_cast<std::size_t>(address + count)) bytes.resize(static_cast<std::size_t>(address + count));
        for (int i = 0; i < count; ++i) bytes[static_cast<std::size_t>(address + i)] = static_cast<char>(byteAt(4 + static_cast<std::size_t>(i)));
    }
    return bytes;
}

TEST_F(ReadBack, AsmAssemblesToThePageImage) {
    if (!Have("nasm")) GTEST_SKIP() << "nasm is not installed";
    for (const char* directive : {"DB", "db"}) {
        WriteFile(Path("image.asm"), Converted({"--format", "asm", "--directive", directive}));
        const Outcome nasm = Run("nasm", {"-f", "bin", "-o", "image.bin", "image.asm"});
        ASSERT_EQ(nasm.code, 0) << nasm.err;
        EXPECT_EQ(ReadFile(Path("image.bin")), DotsBytes()) << directive;
    }
}

TEST_F(ReadBack, AsmAssemblesWithGpasmAndGnuAs) {
    // PIC18 program memory holds the bytes in order, two to a word.
    if (Have("gpasm")) {
        WriteFile(Path("pic.asm"), "        org 0\n" + Converted({"--format", "asm", "--directive", "db"}) + "        end\n");
        const Outcome gpasm = Run("gpasm", {"-p", "18f452", "-o", "pic.hex", "pic.asm"});
        ASSERT_EQ(gpasm.code, 0) << gpasm.out << gpasm.err;
        EXPECT_EQ(HexFileBytes(ReadFile(Path("pic.hex"))), DotsBytes());
    }
    if (Have("as") && Have("objcopy")) {
        WriteFile(Path("gas.s"), Converted({"--format", "asm", "--directive", ".byte"}));
        ASSERT_EQ(Run("as", {"-o", "gas.o", "gas.s"}).code, 0);
        ASSERT_EQ(Run("objcopy", {"-O", "binary", "-j", ".text", "gas.o", "gas.bin"}).code, 0);
        EXPECT_EQ(ReadFile(Path("gas.bin")), DotsBytes());
    }
    if (!Have("gpasm") && !Have("as")) GTEST_SKIP() << "neither gpasm nor GNU as is installed";
}

TEST_F(ReadBack, CHeaderIncludedInTwoFilesCompilesAndLinks) {
    if (!Have("cc")) GTEST_SKIP() << "no C compiler";
    // AVR's header only needs to name PROGMEM here.
    std::filesystem::create_directories(dir_ / "avr");
    WriteFile(Path("avr/pgmspace.h"), "#define PROGMEM\n");
    for (const bool progmem : {false, true}) {
        SCOPED_TRACE(progmem ? "progmem" : "plain");
        QStringList args = {"--format", "c", "--name", "logo"};
        if (progmem) args << "--progmem";
        WriteFile(Path("logo.h"), Converted(args));
        WriteFile(Path("other.c"), "#include \"logo.h\"\n#include \"logo.h\"\nint Other(void) { return logo[1023] + LOGO_WIDTH; }\n");
        WriteFile(Path("main.c"),
                  "#include <stdio.h>\n#include \"logo.h\"\nint Other(void);\n"
                  "int main(void) { fwrite(logo, 1, sizeof logo, stdout); return Other() == 0x80 + 128 ? 0 : 1; }\n");
        const Outcome cc = Run("cc", {"-std=c99", "-Wall", "-Wextra", "-Werror", "-I.", "-o", "logo", "main.c", "other.c"});
        ASSERT_EQ(cc.code, 0) << cc.err;
        const Outcome logo = Run(Path("logo").c_str(), {});
        EXPECT_EQ(logo.code, 0);
        EXPECT_EQ(logo.out, DotsBytes());
    }
}

TEST_F(ReadBack, ConvertThenRenderGivesBackTheSameDots) {
    const std::string dots = DotsBytes();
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
        const Outcome render = Qelt(QStringList{"render"} + c.renderArgs, ReadFile(Path("image")));
        ASSERT_EQ(render.code, 0) << render.err;
        const QImage picture = render.out.empty() ? QImage(QString::fromStdString(Path("image.png")))
                                                  : QImage::fromData(QByteArray::fromStdString(render.out), "PNG");
        ASSERT_EQ(picture.size(), QSize(128 * c.zoom, 64 * c.zoom));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                ASSERT_EQ(qGray(picture.pixel(x * c.zoom, y * c.zoom)) < 128, dotOn(x, y) == 1) << x << ", " << y;
    }
}

TEST_F(ReadBack, StandardInputAndOutputAndPictureFormatsThatQtReads) {
    const Outcome piped = Qelt({"convert", "-", "--format", "bin", "-o", "-"}, ReadFile(picture_));
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out, DotsBytes());
    for (const char* format : {"pbm", "xbm", "png"}) {
        SCOPED_TRACE(format);
        const std::string file = Path(std::string("out.") + format);
        ASSERT_EQ(Qelt({"convert", QString::fromStdString(picture_), "--format", format, "-o", QString::fromStdString(file)}).code, 0);
        const QImage back(QString::fromStdString(file));
        ASSERT_EQ(back.size(), QSize(128, 64));
        EXPECT_EQ(qGray(back.pixel(0, 1)), 0);  // byte 1 = 0x0A: dots (0, 1) and (0, 3)
        EXPECT_EQ(qGray(back.pixel(0, 0)), 255);
        EXPECT_EQ(qGray(back.pixel(127, 63)), 0);
    }
}

TEST_F(ReadBack, RenderRefusesWhatIsNoPageImage) {
    WriteFile(Path("short.hex"), std::string(2046, 'F'));
    WriteFile(Path("text.hex"), std::string(2048, 'x'));
    const struct {
        QString file;
        int code;
        const char* err;
    } cases[] = {{"short.hex", 1, "qelt render: short.hex is neither 1024 raw bytes nor 2048 hex digits (it has 2046 hex digits)\n"},
                 {"text.hex", 1, "qelt render: text.hex is neither 1024 raw bytes nor 2048 hex digits"},
                 {"missing.bin", 1, "qelt render: missing.bin No such file or directory\n"},
                 {"short.hex", 2, "qelt render: --zoom takes a whole number from 1 to 32, not '100'\n"}};
    for (const auto& c : cases) {
        QStringList args = {"render", c.file, "-o", "out.png"};
        if (c.code == 2) args << "--zoom" << "100";
        const Outcome run = Qelt(args);
        EXPECT_EQ(run.code, c.code) << c.file.toStdString();
        EXPECT_EQ(run.err.substr(0, std::strlen(c.err)), c.err);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out.png")));

    WriteFile(Path("page.bin"), DotsBytes());
    const Outcome itself = Qelt({"render", "page.bin", "-o", "./page.bin"});
    EXPECT_EQ(itself.code, 2);
    EXPECT_EQ(itself.err, "qelt render: the output file ./page.bin is the input page.bin itself; give -o another file\n");
    EXPECT_EQ(ReadFile(Path("page.bin")), DotsBytes());
}

}  // namespace
}  // namespace qelt::cli
