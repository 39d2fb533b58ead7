// The qelt binary's exit code when its standard output cannot be written, for every command.
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qelt::cli {
namespace {

// Each command line runs twice, first with its standard output on /dev/full and then with it
// captured. The second run shows that the first failed because of its output and not because of
// the command. A command added to qelt needs its own row here, since the list is written by hand.
TEST(MainBinary, OutputThatCannotBeWrittenFailsEveryCommand) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--help"}, "qelt: cannot write to standard output: No space left on device\n"},
        {{"help"}, "qelt: cannot write to standard output: No space left on device\n"},
        {{"--version"}, "qelt: cannot write to standard output: No space left on device\n"},
        {{"convert", "--help"}, "qelt: cannot write to standard output: No space left on device\n"},
        {{"send", "--help"}, "qelt: cannot write to standard output: No space left on device\n"},
        {{"render", "--help"}, "qelt: cannot write to standard output: No space left on device\n"},
        {{"play", "--help"}, "qelt: cannot write to standard output: No space left on device\n"},
        {{"devices"}, "qelt: cannot write to standard output: No space left on device\n"},
    };
    const std::string folder = std::filesystem::temp_directory_path().string();
    for (const auto& c : cases) {
        std::vector<std::string> args = {QELT_BINARY};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // After a failure the trace shows the first word only, so the row for convert --help
        // appears as "convert".
        SCOPED_TRACE(args[1]);
        // On Linux every write to /dev/full fails with ENOSPC, which is where "No space left on
        // device" in the messages comes from.
        const testing::ProgramEnd full = testing::RunProgram(args, folder, "/dev/full");
        EXPECT_EQ(full.code, 1);
        EXPECT_EQ(full.err, c.message);

        // The same command with somewhere to write succeeds and prints nothing else.
        const testing::ProgramEnd fine = testing::RunProgram(args, folder);
        EXPECT_EQ(fine.code, 0) << fine.err;
        EXPECT_FALSE(fine.out.empty());
        EXPECT_EQ(fine.err, "");
    }
}

TEST(MainBinary, MemoryTheSystemRefusesIsAOneLineFailure) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves far more address space for its shadow memory than the 24 MB limit
    // below.
    GTEST_SKIP() << "AddressSanitizer cannot run under an address space limit";
#else
    // A bitmap of 5 000 000 x 1 dots: 625 KB of file, 20 MB for its one RGBA row, which 24 MB of
    // address space cannot hold beside the program.
    const std::filesystem::path picture =
        std::filesystem::temp_directory_path() / ("qelt-wide-" + std::to_string(::getpid()) + ".pbm");
    // The stream is a temporary, so the file is closed and complete before qelt starts. The data
    // has the full 5,000,000 / 8 = 625,000 bytes the header promises, so the file is not refused
    // as cut short.
    std::ofstream(picture, std::ios::binary) << "P4 5000000 1\n" << std::string(625'000, '\0');
    // 24u << 20 is 25,165,824 bytes. The row alone needs 5,000,000 x 4 = 20,000,000 of them, so
    // too little is left for the program.
    const testing::ProgramEnd end = testing::RunProgram({QELT_BINARY, "convert", picture.string(), "--format", "bin"},
                                                        picture.parent_path().string(), nullptr, 24u << 20);
    std::filesystem::remove(picture);
    EXPECT_EQ(end.code, 1);
    EXPECT_EQ(end.out, "");
    EXPECT_EQ(end.err, "qelt: out of memory: the system refused the memory this command needs\n");
#endif
}

TEST(MainBinary, AFirstWordThatIsNoCommandNorFileSaysSoInOneLine) {
    const struct {
        const char* word;
        const char* said;
    } cases[] = {
        {"conver", "qelt: unknown command 'conver' (did you mean 'convert'?)\n"},
        {"sned", "qelt: unknown command 'sned' (did you mean 'send'?)\n"},
        {"device", "qelt: unknown command 'device' (did you mean 'devices'?)\n"},
        {"--versoin", "qelt: unknown command '--versoin' (did you mean '--version'?)\n"},
        {"frobnicate",
         "qelt: unknown command 'frobnicate' (qelt --help lists the commands; a picture file opens in the window)\n"},
        {"sd", "qelt: unknown command 'sd' (qelt --help lists the commands; a picture file opens in the window)\n"},
        // A folder is no picture file to open.
        {".", "qelt: unknown command '.' (qelt --help lists the commands; a picture file opens in the window)\n"},
    };
    const std::string folder = std::filesystem::temp_directory_path().string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // The extra x.png shows that the complaint about the first word stays a single line when
        // more arguments follow.
        const testing::ProgramEnd end = testing::RunProgram({QELT_BINARY, c.word, "x.png"}, folder);
        // A wrong command line exits with 2, while the failures at run time in the tests above
        // exit with 1.
        EXPECT_EQ(end.code, 2);
        EXPECT_EQ(end.out, "");
        EXPECT_EQ(end.err, c.said);
    }
}

}  // namespace
}  // namespace qelt::cli
