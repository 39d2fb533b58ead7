// qelt convert run in-process: output formats, options, exit codes and the output file.
#include "cli/Cli.h"
#include "tests/cli/ConvertFixture.h"

#include <sstream>

namespace qelt::cli {
namespace {

using testing::DotsBytes;

struct Result {
    int code;
    std::string out;
    std::string err;
};

Result Convert(const Args& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunConvert(args, out, err);
    return {code, out.str(), err.str()};
}

std::string Hex(const std::string& bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) text += {Digits[b >> 4], Digits[b & 15]};
    return text;
}

class ConvertCommand : public testing::ConvertFixture {};

TEST_F(ConvertCommand, BinIsTheRawPageImageInBothModes) {
    for (bool inverse : {false, true}) {
        Args args = {picture_, "--format", "bin"};
        if (inverse) args.push_back("--inverse");
        const Result run = Convert(args);
        EXPECT_EQ(run.code, ExitOk) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Hex(run.out), Hex(DotsBytes(inverse))) << (inverse ? "inverse" : "normal");
    }
}

TEST_F(ConvertCommand, HexIsTheDefaultWithOneNewline) {
    const Result run = Convert({picture_});
    EXPECT_EQ(run.code, ExitOk) << run.err;
    EXPECT_EQ(run.out, "0A0DFF1A" + std::string(2038, '0') + "80\n");
    EXPECT_EQ(Convert({picture_, "--format", "hex"}).out, run.out);
}

TEST_F(ConvertCommand, AsmIsTheListingWithCrLf) {
    const Result run = Convert({picture_, "--format", "asm"});
    EXPECT_EQ(run.code, ExitOk) << run.err;
    ASSERT_EQ(run.out.size(), 5536u);
    std::string zeros;
    for (int i = 0; i < 32; ++i) zeros += ",0x00";
    EXPECT_EQ(run.out.substr(0, 173), "        DB ,0x0A,0x0D,0xFF,0x1A" + zeros.substr(0, 140) + "\r\n");
    EXPECT_EQ(run.out.substr(173, 173), "        DB " + zeros + "\r\n");
    EXPECT_EQ(run.out.substr(5536 - 173), "        DB " + zeros.substr(0, 155) + ",0x80\r\n");
}

TEST_F(ConvertCommand, CIsAnArrayOfSixteenBytesALine) {
    const Result run = Convert({picture_, "--format", "c"});
    EXPECT_EQ(run.code, ExitOk) << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[0], "const unsigned char dots[1024] = {");
    EXPECT_EQ(lines[1], "    0x0A, 0x0D, 0xFF, 0x1A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,");
    EXPECT_EQ(lines[2], "    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,");
    EXPECT_EQ(lines[64], "    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80,");
    EXPECT_EQ(lines[65], "};");
    EXPECT_EQ(run.out.back(), '\n');
}

TEST_F(ConvertCommand, ArrayNameIsTheFileStemMadeAnIdentifier) {
    const std::pair<const char*, const char*> cases[] = {
        {"logo.png", "logo"},           {"my logo-2.png", "my_logo_2"}, {"8x8.png", "_8x8"},
        {"int.png", "int_"},            {"bild\xC3\xA4.png", "bild__"}, {".png", "_png"},
        {"Dots.Big.PNG", "Dots_Big"},   {"_ok_.bmp", "_ok_"},
    };
    const std::string bytes = ReadFile(picture_);
    for (const auto& [file, name] : cases) {
        const std::string path = Path(file);
        WriteFile(path, bytes);
        const Result run = Convert({path, "--format", "c"});
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), std::string("const unsigned char ") + name + "[1024] = {")
            << file << ": " << run.err;
    }
}

TEST_F(ConvertCommand, OptionsComeInAnyOrder) {
    const Args orders[] = {
        {picture_, "--inverse", "--format", "bin"},
        {"--format", "bin", picture_, "--inverse"},
        {"--inverse", "--format=bin", picture_},
        {"--format", "hex", "--inverse", "--format", "bin", "--", picture_},
    };
    for (const Args& args : orders) {
        const Result run = Convert(args);
        EXPECT_EQ(run.code, ExitOk) << run.err;
        EXPECT_EQ(Hex(run.out), Hex(DotsBytes(true))) << ::testing::PrintToString(args);
    }
}

TEST_F(ConvertCommand, UsageErrorsComplainInOneLineThenShowTheUsage) {
    const std::pair<Args, const char*> cases[] = {
        {{}, "no picture given"},
        {{"--inverse", "--format", "bin"}, "no picture given"},
        {{picture_, "--bogus"}, "unknown option '--bogus'"},
        {{"-x", picture_}, "unknown option '-x'"},
        {{picture_, "second.png"}, "unexpected extra argument 'second.png'"},
        {{picture_, "--format"}, "--format needs a value: hex, asm, c or bin"},
        {{picture_, "--format", "png"}, "unknown format 'png': use hex, asm, c or bin"},
        {{picture_, "--format=HEX"}, "unknown format 'HEX': use hex, asm, c or bin"},
        {{picture_, "-o"}, "-o needs a file name"},
        {{picture_, "-o", ""}, "-o needs a file name"},
    };
    for (const auto& [args, complaint] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Result run = Convert(args);
        EXPECT_EQ(run.code, ExitUsage);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("qelt convert: ") + complaint + "\n\n" + UsageText());
    }
    EXPECT_TRUE(Entries() == std::vector<std::string>{"dots.png"});
}

TEST_F(ConvertCommand, PicturesThatCannotBeLoadedGiveOneLineAndNoOutput) {
    WriteFile(Path("garbage.bmp"), std::string(300, '\x42'));
    std::filesystem::create_directories(dir_ / "folder");
    const std::pair<std::string, const char*> cases[] = {
        {Path("missing.png"), "No such file or directory"},
        {Path("folder"), "is a directory, not a picture file"},
        {Path("garbage.bmp"), ""},
    };
    for (const auto& [path, reason] : cases) {
        for (const char* format : {"hex", "bin"}) {
            const Result run = Convert({path, "--format", format, "-o", Path("out.bin")});
            EXPECT_EQ(run.code, ExitFailure) << path;
            EXPECT_EQ(run.out, "");
            const std::string start = "qelt convert: the picture " + path + " cannot be loaded: ";
            EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
            EXPECT_NE(run.err.find(reason, start.size()), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
}

TEST_F(ConvertCommand, OutputFileGetsTheBytesAndNothingElseIsLeft) {
    WriteFile(Path("out.bin"), "old contents that are longer than nothing");
    const Result run = Convert({"-o", Path("out.bin"), picture_, "--format", "bin"});
    EXPECT_EQ(run.code, ExitOk) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Hex(ReadFile(Path("out.bin"))), Hex(DotsBytes()));

    EXPECT_EQ(Convert({picture_, "--output=" + Path("out.txt")}).code, ExitOk);
    EXPECT_EQ(ReadFile(Path("out.txt")), Convert({picture_}).out);
    EXPECT_TRUE(Entries() == (std::vector<std::string>{"dots.png", "out.bin", "out.txt"}));
}

TEST_F(ConvertCommand, UnwritableOutputFailsAndLeavesNoHalfFile) {
    std::filesystem::create_directories(dir_ / "taken");
    const std::pair<std::string, const char*> cases[] = {
        {Path("no-such-folder/out.bin"), "No such file or directory"},
        {Path("taken"), "directory"},
    };
    for (const auto& [target, reason] : cases) {
        const Result run = Convert({picture_, "-o", target});
        EXPECT_EQ(run.code, ExitFailure) << target;
        EXPECT_EQ(run.out, "");
        const std::string start = "qelt convert: cannot write " + target + ": ";
        EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "taken"));
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "taken"));
    EXPECT_TRUE(Entries() == (std::vector<std::string>{"dots.png", "taken"}));
}

TEST_F(ConvertCommand, FailingStandardOutputIsAFailure) {
    std::ostream broken(nullptr);
    std::ostringstream err;
    EXPECT_EQ(RunConvert({picture_}, broken, err), ExitFailure);
    EXPECT_EQ(err.str(), "qelt convert: cannot write to standard output\n");
}

TEST_F(ConvertCommand, HelpGoesToStandardOutput) {
    const Result run = Convert({"--help"});
    EXPECT_EQ(run.code, ExitOk);
    EXPECT_EQ(run.out, UsageText());
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace qelt::cli
