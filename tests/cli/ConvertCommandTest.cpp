// qelt convert run in-process: output formats, options, exit codes and the output file.
#include "cli/Cli.h"
#include "cli/Options.h"
#include "support/HexText.h"
#include "tests/cli/ConvertFixture.h"
#include "tests/image/GifFile.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace qelt::cli {
namespace {

using support::HexBytes;
using testing::DotsBytes;

// Calls the command functions directly with string streams in place of the standard ones, so each
// run gives an exit code, an output text and an error text to compare. Most tests pass an argument
// list through one helper that returns these three together; the input is usually the fixture's
// picture, whose page image is known byte for byte. The tests of output files also read the folder
// afterwards, to see both what was written and that nothing else was. Two tests walk the program's
// own option table, so an option added there is checked without a new case here.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// Both streams are new on each call, so results of several runs in one test do not mix. Nothing is
// asserted here; the caller decides whether a failure was wanted.
Result Convert(const Args& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunConvert(args, out, err);
    return {code, out.str(), err.str()};
}

class ConvertCommand : public testing::ConvertFixture {};

TEST_F(ConvertCommand, BinIsTheRawPageImageInBothModes) {
    for (bool inverse : {false, true}) {
        Args args = {picture_, "--format", "bin"};
        if (inverse) args.push_back("--inverse");
        const Result run = Convert(args);
        EXPECT_EQ(run.code, ExitOk) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(HexBytes(run.out), HexBytes(DotsBytes(inverse))) << (inverse ? "inverse" : "normal");
    }
}

TEST_F(ConvertCommand, HexIsTheDefaultWithOneNewline) {
    const Result run = Convert({picture_});
    EXPECT_EQ(run.code, ExitOk) << run.err;
    // The digits add up to 8 + 2038 + 2 = 2048, two for each of the 1024 bytes, then the one
    // newline.
    EXPECT_EQ(run.out, "0A0DFF1A" + std::string(2038, '0') + "80\n");
    EXPECT_EQ(Convert({picture_, "--format", "hex"}).out, run.out);
}

TEST_F(ConvertCommand, ListingIsTheWindowsDataTextWithCrLf) {
    const Result run = Convert({picture_, "--format", "listing"});
    EXPECT_EQ(run.code, ExitOk) << run.err;
    // An ASSERT, because the substr calls below throw when the text is shorter than their start.
    // The size is 32 lines of 173 characters.
    ASSERT_EQ(run.out.size(), 5536u);
    std::string zeros;
    for (int i = 0; i < 32; ++i) zeros += ",0x00";
    // The first line has 4 bytes of its own and 28 zero bytes, and 28 times the 5 characters of
    // ",0x00" is 140.
    EXPECT_EQ(run.out.substr(0, 173), "        DB ,0x0A,0x0D,0xFF,0x1A" + zeros.substr(0, 140) + "\r\n");
    // In this format the comma stands before the first byte of a line too, unlike asm.
    EXPECT_EQ(run.out.substr(173, 173), "        DB " + zeros + "\r\n");
    // The last line has 31 zero bytes, 31 times 5 = 155 characters, and then the 0x80 of the
    // corner dot.
    EXPECT_EQ(run.out.substr(5536 - 173), "        DB " + zeros.substr(0, 155) + ",0x80\r\n");
}

TEST_F(ConvertCommand, AsmLinesHaveNoCommaBeforeTheFirstByteAfterACommentOnTheLayout) {
    // The comment's form goes with the directive: .byte gets a block comment, the other four a
    // semicolon. commentEnd is what the last comment line must end with.
    const struct {
        const char* directive;
        const char* commentStart;
        const char* commentEnd;
    } cases[] = {{"DB", "; ", "is a dot that is on."},
                 {"db", "; ", "on."},
                 {".db", "; ", "on."},
                 {"dt", "; ", "on."},
                 {".byte", "/* ", "on. */"}};
    for (const auto& c : cases) {
        const std::string directive = c.directive;
        Args args = {picture_, "--format", "asm"};
        // DB is left out of the arguments, so its case also proves that it is the default.
        if (directive != "DB") args.insert(args.end(), {"--directive", directive});
        const Result run = Convert(args);
        EXPECT_EQ(run.code, ExitOk) << run.err;
        std::vector<std::string> lines;
        std::istringstream in(run.out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // Data lines are indented and comment lines are not, so the first line that begins with
        // four spaces ends the comment.
        const auto firstByteLine =
            std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("    ", 0) == 0; });
        // There must be a comment before the data. This also stops on empty output, where begin
        // and end are equal, and so makes the step back to the last comment line valid.
        ASSERT_NE(firstByteLine, lines.begin()) << run.out;
        EXPECT_EQ(
            lines[0].rfind(std::string(c.commentStart) + "128 x 64 dots, 1024 bytes in page-lsb order: pages of 8", 0),
            0u)
            << lines[0];
        const std::string& last = firstByteLine[-1];
        EXPECT_EQ(last.substr(last.size() - std::strlen(c.commentEnd)), c.commentEnd);
        // Comment lines stay within 100 characters; the data lines are longer and are not
        // measured.
        for (auto l = lines.begin(); l != firstByteLine; ++l) EXPECT_LE(l->size(), 100u);
        // From here on lines holds data only, so index 0 is the first data line. The erase
        // invalidates firstByteLine, which must not be used after it.
        lines.erase(lines.begin(), firstByteLine);
        ASSERT_EQ(lines.size(), 32u) << run.out;
        std::string zeros;
        for (int i = 0; i < 32; ++i) zeros += ",0x00";
        const std::string start = "        " + directive + " ";
        // Four bytes, then 28 zero bytes of 5 characters each, which is 140.
        EXPECT_EQ(lines[0], start + "0x0A,0x0D,0xFF,0x1A" + zeros.substr(0, 140)) << directive;
        // Dropping the first character of zeros removes the leading comma and leaves 32 bytes.
        EXPECT_EQ(lines[1], start + zeros.substr(1)) << directive;
        // 31 zero bytes take 155 characters, less the leading comma 154; ",0x80" makes the 32nd
        // byte.
        EXPECT_EQ(lines[31], start + zeros.substr(1, 154) + ",0x80") << directive;
    }
    // A name asked for labels the block.
    const Result named = Convert({picture_, "--format", "asm", "--name", "logo"});
    // The label stands between the comment and the first data line, at the left margin with a
    // colon.
    EXPECT_NE(named.out.find("on.\nlogo:\n        DB 0x0A,"), std::string::npos) << named.out;
}

TEST_F(ConvertCommand, CIsAStaticArrayWithItsSizeAndLayout) {
    const Result run = Convert({picture_, "--format", "c"});
    EXPECT_EQ(run.code, ExitOk) << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto at = std::find(lines.begin(), lines.end(), "static const uint8_t dots[1024] = {");
    ASSERT_NE(at, lines.end()) << run.out;
    // The opening line, 64 rows of 16 bytes and the closing brace make 66 lines, so at[65] below
    // is the last one that this guarantees.
    ASSERT_GE(lines.end() - at, 66);
    EXPECT_EQ(at[1],
              "    0x0A, 0x0D, 0xFF, 0x1A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,");
    // Row 64 holds bytes 1008 to 1023, so the 0x80 of the last dot is its final value.
    EXPECT_EQ(at[64],
              "    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80,");
    EXPECT_EQ(at[65], "};");
    // The search ends at the array and returns that position when a line is missing, so each of
    // these must come before the array that uses them.
    for (const char* line : {"#include <stdint.h>", "#define DOTS_WIDTH 128", "#define DOTS_HEIGHT 64",
                             "#define DOTS_PAGES 8", "#define DOTS_BYTES 1024", "#define DOTS_LAYOUT_PAGE_LSB 1"})
        EXPECT_NE(std::find(lines.begin(), at, line), at) << line;
    // Without --progmem the word must not appear at all, not even in a comment or a condition.
    EXPECT_EQ(run.out.find("PROGMEM"), std::string::npos);
    // rfind with position 0 tests for a match at the very start, so the comment is the first thing
    // in the output.
    EXPECT_EQ(
        run.out.rfind("/* dots: a picture for a monochrome display, 128 x 64 dots, 1024 bytes in page-lsb order:", 0),
        0u)
        << run.out;

    // The AVR header only where the compiler is one; PROGMEM from it or an Arduino core, else nothing.
    const Result avr = Convert({picture_, "--format", "c", "--progmem", "--name", "Logo_1"});
    EXPECT_NE(
        avr.out.find("\n#if defined(__AVR__)\n#include <avr/pgmspace.h>\n#define QELT_PROGMEM PROGMEM\n"
                     "#elif defined(PROGMEM)\n#define QELT_PROGMEM PROGMEM\n#else\n#define QELT_PROGMEM\n#endif\n"),
        std::string::npos)
        << avr.out;
    // The array takes the name in the case it was given in, while the macros below take it in
    // capitals: Logo_1 and LOGO_1_WIDTH.
    EXPECT_NE(avr.out.find("static const uint8_t Logo_1[1024] QELT_PROGMEM = {\n"), std::string::npos) << avr.out;
    EXPECT_NE(avr.out.find("#define LOGO_1_WIDTH 128\n"), std::string::npos) << avr.out;
}

TEST_F(ConvertCommand, ArrayNameIsTheFileStemMadeAnIdentifier) {
    // Characters that an identifier cannot have become one underscore per byte, so the two UTF-8
    // bytes after bild give two. A leading digit gets an underscore before it, a C keyword one
    // after it. Only the last extension is dropped, and .png counts as a stem without one.
    const std::pair<const char*, const char*> cases[] = {
        {"logo.png", "logo"},         {"my logo-2.png", "my_logo_2"}, {"8x8.png", "_8x8"},
        {"int.png", "int_"},          {"bild\xC3\xA4.png", "bild__"}, {".png", "_png"},
        {"Dots.Big.PNG", "Dots_Big"}, {"_ok_.bmp", "_ok_"},
    };
    const std::string bytes = ReadFile(picture_);
    for (const auto& [file, name] : cases) {
        const std::string path = Path(file);
        // The same PNG bytes go under each name, even _ok_.bmp, so the case needs a loader that
        // goes by the contents when the extension is wrong.
        WriteFile(path, bytes);
        const Result run = Convert({path, "--format", "c"});
        EXPECT_NE(run.out.find(std::string("static const uint8_t ") + name + "[1024] = {"), std::string::npos)
            << file << ": " << run.err;
    }
}

TEST_F(ConvertCommand, OptionsComeInAnyOrder) {
    // These also cover the value joined with an equals sign, and a repeated option, where the
    // later value wins: hex and then bin gives bin. After -- only pictures follow.
    const Args orders[] = {
        {picture_, "--inverse", "--format", "bin"},
        {"--format", "bin", picture_, "--inverse"},
        {"--inverse", "--format=bin", picture_},
        {"--format", "hex", "--inverse", "--format", "bin", "--", picture_},
    };
    for (const Args& args : orders) {
        const Result run = Convert(args);
        EXPECT_EQ(run.code, ExitOk) << run.err;
        EXPECT_EQ(HexBytes(run.out), HexBytes(DotsBytes(true))) << ::testing::PrintToString(args);
    }
}

TEST_F(ConvertCommand, UsageErrorsComplainInOneLineNamingTheOption) {
    // The numeric cases sit mostly just outside the range, such as 256 for --threshold, 1025 for a
    // side or 33 for --zoom. The case of --frame 1 needs the picture to be read first, as its
    // message gives the frame count, yet it is still a usage error.
    const std::pair<Args, const char*> cases[] = {
        {{}, "no picture given; qelt convert --help lists the options"},
        {{"--inverse", "--format", "bin"}, "no picture given; qelt convert --help lists the options"},
        {{picture_, "--bogus"}, "unknown option '--bogus'"},
        {{"-x", picture_}, "unknown option '-x'"},
        {{picture_, "--quiet"}, "unknown option '--quiet'"},
        {{picture_, "second.png"}, "several pictures go into one output only with --format c, asm or bin"},
        {{picture_, "--all-frames", "--format", "png"},
         "--all-frames writes one output: it is for --format c, asm and bin"},
        {{picture_, "--all-frames", "--frame", "1", "--format", "c"},
         "--all-frames and --frame cannot be used together"},
        {{picture_, "--format", "c", "--layout", "columns"},
         "unknown value 'columns' for --layout: use page-lsb|page-msb|rows-msb|rows-lsb"},
        {{picture_, "--format", "listing", "--layout", "rows-msb"}, "--layout is for --format hex, bin, asm and c"},
        {{picture_, "--format", "listing", "--size", "16x16"},
         "--size is for --format hex, bin, asm, c, pbm, xbm and png"},
        {{picture_, "--size", "0x8"}, "--size takes WxH in dots, 1 to 1024 a side (such as 16x16), not '0x8'"},
        {{picture_, "--size", "1025x8"}, "--size takes WxH in dots, 1 to 1024 a side (such as 16x16), not '1025x8'"},
        {{picture_, "--size", "16"}, "--size takes WxH in dots, 1 to 1024 a side (such as 16x16), not '16'"},
        {{picture_, "--size", "16x16x2"}, "--size takes WxH in dots, 1 to 1024 a side (such as 16x16), not '16x16x2'"},
        {{picture_, "--format", "c", "--storage", "global"}, "unknown value 'global' for --storage: use static|extern"},
        {{picture_, "--storage", "extern"}, "--storage is for --format c"},
        {{picture_, "--format"}, "--format needs a value: hex|bin|asm|listing|c|pbm|xbm|png"},
        {{picture_, "--format", "gif"}, "unknown format 'gif': use hex|bin|asm|listing|c|pbm|xbm|png"},
        {{picture_, "--format=HEX"}, "unknown format 'HEX': use hex|bin|asm|listing|c|pbm|xbm|png"},
        {{picture_, "-o"}, "-o needs a value: FILE"},
        {{picture_, "-o", ""}, "-o needs a value: FILE"},
        {{picture_, "--inverse=yes"}, "--inverse takes no value"},
        {{picture_, "--threshold", "256"}, "--threshold takes 0 to 255, 0% to 100% or auto, not '256'"},
        {{picture_, "--threshold", "101%"}, "--threshold takes 0 to 255, 0% to 100% or auto, not '101%'"},
        {{picture_, "--threshold", "half"}, "--threshold takes 0 to 255, 0% to 100% or auto, not 'half'"},
        {{picture_, "--dither", "ordered"}, "unknown value 'ordered' for --dither: use floyd-steinberg|atkinson|bayer"},
        {{picture_, "--dither", "bayer", "--threshold", "9"}, "--threshold and --dither cannot be used together"},
        {{picture_, "--brightness", "101"}, "--brightness takes a number from -100 to 100, not '101'"},
        {{picture_, "--contrast", "-x"}, "--contrast takes a number from -100 to 100, not '-x'"},
        {{picture_, "--gamma", "0"}, "--gamma takes a number from 0.1 to 10, not '0'"},
        {{picture_, "--gamma", "nan"}, "--gamma takes a number from 0.1 to 10, not 'nan'"},
        {{picture_, "--fit", "fill"}, "unknown value 'fill' for --fit: use stretch|contain|cover|none"},
        {{picture_, "--offset", "3"}, "--offset takes X,Y in whole dots (such as 10,-4), not '3'"},
        {{picture_, "--offset", "1.5,2"}, "--offset takes X,Y in whole dots (such as 10,-4), not '1.5,2'"},
        {{picture_, "--rotate", "45"}, "unknown value '45' for --rotate: use 0|90|180|270"},  // as --help lists them
        {{picture_, "--flip", "x"}, "unknown value 'x' for --flip: use h|v"},
        {{picture_, "--background", "grey"}, "unknown value 'grey' for --background: use white|black"},
        {{picture_, "--frame", "-1"}, "--frame takes a whole number from 0, not '-1'"},
        {{picture_, "--frame", "1"}, "--frame 1: there is no frame 1: the picture has 1 frame"},
        {{picture_, "--format", "asm", "--directive", ".word"},
         "unknown value '.word' for --directive: use DB|db|.db|.byte|dt"},
        {{picture_, "--directive", "db"}, "--directive is for --format asm"},
        {{picture_, "--format", "png", "--progmem"}, "--progmem is for --format c and xbm"},
        {{picture_, "--zoom", "4"}, "--zoom is for --format png"},
        {{picture_, "--format", "png", "--zoom", "0"}, "--zoom takes a whole number from 1 to 32, not '0'"},
        {{picture_, "--format", "png", "--zoom", "33"}, "--zoom takes a whole number from 1 to 32, not '33'"},
        {{picture_, "--format", "c", "--name", "2x"}, "--name takes a C identifier (letters, digits, _), not '2x'"},
        {{picture_, "--format", "c", "--name", "int"}, "--name takes a C identifier (letters, digits, _), not 'int'"},
    };
    for (const auto& [args, complaint] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        // The valid -o goes in front, so that an option at the end of a case still lacks its
        // value. It also gives a wrongly accepted command a file to leave behind.
        Args withOutput = {"-o", Path("out.bin")};
        withOutput.insert(withOutput.end(), args.begin(), args.end());
        const Result run = Convert(withOutput);
        EXPECT_EQ(run.code, ExitUsage);
        EXPECT_EQ(run.out, "");
        // The whole error text is compared, so a second line or a usage text after the complaint
        // would fail.
        EXPECT_EQ(run.err, std::string("qelt convert: ") + complaint + "\n");
    }
    // Looked at once after all the cases: had any of them opened the output before refusing,
    // out.bin would be here.
    EXPECT_TRUE(Entries() == std::vector<std::string>{"dots.png"});
}

TEST_F(ConvertCommand, AChoiceRefusedNamesTheValuesThatHelpLists) {
    for (const OptionInfo& option : Options()) {
        // In the option table a bar between values marks a fixed choice, which is how the loop
        // finds the options to try.
        const std::string values = option.Value;
        const std::string name = option.Name;
        // --threshold's N|N%|auto are a number's forms, not a list.
        if ((option.Commands & CommandConvert) == 0 || values.find('|') == std::string::npos || name == "--threshold")
            continue;
        SCOPED_TRACE(name);
        Args args = {picture_, name, "bogus"};
        // Options other than --format get a format that accepts them, so that the complaint is
        // about the value and not about an option in the wrong place.
        if (name != "--format") args.insert(args.end(), {"--format", name == "--directive" ? "asm" : "c"});
        const Result run = Convert(args);
        EXPECT_EQ(run.code, ExitUsage);
        // The 5 are the characters of "use " and the newline. For h|v the last 3 + 5 = 8
        // characters must be "use h|v" and a newline.
        EXPECT_EQ(run.err.substr(run.err.size() - values.size() - 5), "use " + values + "\n") << run.err;
    }
}

TEST_F(ConvertCommand, PicturesThatCannotBeLoadedGiveOneLineAndNoOutput) {
    // The name promises a bitmap but the contents have no valid header, so the failure comes from
    // decoding and not from opening.
    WriteFile(Path("garbage.bmp"), std::string(300, '\x42'));
    std::filesystem::create_directories(dir_ / "folder");
    // The empty reason matches any text: for the garbage file only the start of the message and
    // its single line are fixed.
    const std::pair<std::string, const char*> cases[] = {
        {Path("missing.png"), "No such file or directory"},
        {Path("folder"), "is a directory, not a picture file"},
        {Path("garbage.bmp"), ""},
    };
    for (const auto& [path, reason] : cases) {
        // A frame asked of a file that is no picture is still an unreadable picture.
        for (const Args& extra : {Args{"--format", "hex"}, Args{"--format", "bin"}, Args{"--frame", "1"}}) {
            Args args = {path, "-o", Path("out.bin")};
            args.insert(args.end(), extra.begin(), extra.end());
            const Result run = Convert(args);
            EXPECT_EQ(run.code, ExitFailure) << path;
            EXPECT_EQ(run.out, "");
            const std::string start = "qelt convert: the picture " + path + " cannot be loaded: ";
            EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
            EXPECT_NE(run.err.find(reason, start.size()), std::string::npos) << run.err;
            // The first newline is also the last character, so the message is exactly one line.
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
}

TEST_F(ConvertCommand, APageImageGivenForAPictureIsPointedToRender) {
    const std::string hex = Path("dump.hex");
    const std::string bin = Path("dump.bin");
    // The dumps are made by convert itself, so they are what a user would have at hand when mixing
    // up the two commands.
    WriteFile(hex, Convert({picture_}).out);
    WriteFile(bin, Convert({picture_, "--format", "bin"}).out);
    WriteFile(Path("notes.txt"), "not a picture and not a page image\n");
    for (const std::string& file : {hex, bin}) {
        const Result run = Convert({file});
        // The hint does not change the result: the file is still a picture that cannot be loaded.
        EXPECT_EQ(run.code, ExitFailure);
        const std::string end = "; it holds a page image, which qelt render " + file + " draws\n";
        // Guards the subtraction below, which would wrap around for a message shorter than the
        // expected end.
        ASSERT_GE(run.err.size(), end.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - end.size()), end) << run.err;
    }
    // The search must stay in lower case. The folder is named after this test, so the path in the
    // message contains "Render" with a capital.
    EXPECT_EQ(Convert({Path("notes.txt")}).err.find("render"), std::string::npos);
}

TEST_F(ConvertCommand, OutputFileGetsTheBytesAndNothingElseIsLeft) {
    // An existing file is the harder case: its text must be gone, neither kept in front of the new
    // bytes nor mixed with them.
    WriteFile(Path("out.bin"), "old contents that are longer than nothing");
    const Result run = Convert({"-o", Path("out.bin"), picture_, "--format", "bin"});
    EXPECT_EQ(run.code, ExitOk) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(HexBytes(ReadFile(Path("out.bin"))), HexBytes(DotsBytes()));

    // The long option with its value joined on. The default format holds for files too, so the
    // file equals what goes to standard output.
    EXPECT_EQ(Convert({picture_, "--output=" + Path("out.txt")}).code, ExitOk);
    EXPECT_EQ(ReadFile(Path("out.txt")), Convert({picture_}).out);
    EXPECT_TRUE(Entries() == (std::vector<std::string>{"dots.png", "out.bin", "out.txt"}));
}

TEST_F(ConvertCommand, UnwritableOutputFailsAndLeavesNoHalfFile) {
    std::filesystem::create_directories(dir_ / "taken");
    // The first target has no folder to be created in, the second is a folder itself. The second
    // reason is one word only, enough to show that the message names the cause.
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
    // A temporary file put into the folder would show here, and one put beside it in the list of
    // names below.
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "taken"));
    EXPECT_TRUE(Entries() == (std::vector<std::string>{"dots.png", "taken"}));
}

TEST_F(ConvertCommand, FailingStandardOutputIsAFailure) {
    // A stream without a buffer is in a failed state from the start, so each write to it fails, as
    // on a closed or full output.
    std::ostream broken(nullptr);
    std::ostringstream err;
    EXPECT_EQ(RunConvert({picture_}, broken, err), ExitFailure);
    EXPECT_EQ(err.str(), "qelt convert: cannot write to standard output\n");
}

TEST_F(ConvertCommand, EachCommandsHelpListsItsOptionsOneALine) {
    // Each function is paired with its bit in the option table's Commands mask, which says what
    // its help must list.
    const struct {
        int (*run)(const Args&, std::ostream&, std::ostream&);
        Command command;
    } commands[] = {{RunConvert, CommandConvert}, {RunSend, CommandSend}, {RunRender, CommandRender}};
    for (const auto& c : commands) {
        std::ostringstream out, err;
        EXPECT_EQ(c.run({"--help"}, out, err), ExitOk);
        EXPECT_EQ(out.str(), CommandUsage(c.command));
        EXPECT_EQ(err.str(), "");
        for (const OptionInfo& option : Options()) {
            // Builds the start of an option's help line. An empty Short has the terminating zero
            // as its first character, so such an option gets no short form and no comma.
            const std::string start =
                std::string("  ") + (*option.Short ? std::string(option.Short) + ", " : "") + option.Name;
            // The newline before and the space after make the match a whole name at the start of a
            // line, so a longer option with the same beginning does not count.
            const bool listed = out.str().find("\n" + start + " ") != std::string::npos;
            // Works both ways: an option of the command must be listed, and one that belongs only
            // to others must not be.
            EXPECT_EQ(listed, (option.Commands & c.command) != 0) << option.Name << " in " << c.command;
            // The general usage text lists all options, whichever commands they belong to.
            EXPECT_NE(UsageText().find("\n" + start + " "), std::string::npos) << option.Name;
        }
    }
}

TEST_F(ConvertCommand, AnAnimationConvertsFrameZeroAndSaysHowManyFramesItHas) {
    QImage black = testing::DotsPicture();
    black.fill(Qt::black);
    const std::string gif = Path("two.gif");
    // The two frames differ in nearly all bytes, so the output shows which one was converted.
    WriteFile(gif, image::testing::GifFile(std::vector<QImage>{testing::DotsPicture(), black}));

    const Result first = Convert({gif, "--format", "bin"});
    EXPECT_EQ(first.code, ExitOk) << first.err;
    EXPECT_EQ(HexBytes(first.out), HexBytes(DotsBytes()));
    // The note goes to the error stream, which keeps the raw bytes on the output intact, and the
    // exit code stays ExitOk.
    EXPECT_EQ(first.err,
              "qelt convert: the picture " + gif + " has 2 frames; frame 0 was converted (--frame N takes another)\n");

    const Result second = Convert({gif, "--format", "bin", "--frame", "1"});
    EXPECT_EQ(second.code, ExitOk) << second.err;
    EXPECT_EQ(second.out, std::string(1024, '\xFF'));
    // Asking for a frame by number settles the choice, so the note about other frames is not
    // given.
    EXPECT_EQ(second.err, "");

    // Frames count from 0, so with two of them 2 is the first number past the end.
    const Result past = Convert({gif, "--frame", "2"});
    EXPECT_EQ(past.code, ExitUsage);
    EXPECT_EQ(past.err, "qelt convert: --frame 2: there is no frame 2: the picture has 2 frames, 0 to 1\n");
}

}  // namespace
}  // namespace qelt::cli
