// The qelt binary's exit code when its standard output cannot be written, for every command.
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qelt::cli {
namespace {

// Runs the qelt binary once with its output going to /dev/full and once normally, for each kind of
// help, the version and the device list. The first run must exit with 1 and give the system's
// reason on standard error, the second must succeed, so the failure can only come from the output.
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
        {{"devices"}, "qelt: cannot write to standard output: No space left on device\n"},
    };
    const std::string folder = std::filesystem::temp_directory_path().string();
    for (const auto& c : cases) {
        std::vector<std::string> args = {QELT_BINARY};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args[1]);
        // /dev/full opens normally but refuses each write with "No space left on device", so the
        // error appears only when the program's text is really written out, which buffering may
        // delay until the end.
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

}  // namespace
}  // namespace qelt::cli
