/*
 * Saves the window position and extra text, then checks the exact bytes of the file and what else
 * is left in the folder. Most tests load first, because LoadSettings records the directory that
 * SaveSettings later writes to. The failure tests make the save run into permissions, a full file
 * system, a FIFO without a reader, a size limit or a missing directory, and check that the old
 * contents stay. Whatever would change the test process for good, such as another user, private
 * mounts or resource limits, happens in a forked child that reports by exit code, signal or pipe.
 */
#include "tests/settings/SettingsFixture.h"
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <thread>

namespace qelt::settings::test {
namespace {

// What a save writes for the design position and no extra text: lines of 9, 10 and 4 bytes, line
// ends included, 23 in all.
const char* const kExample = "\" 7965\"\r\n\" 19410\"\r\n\"\"\r\n";

TEST_F(SettingsFixture, ExampleIsTheExact23Bytes) {
    module_.LoadSettings(window_);
    std::string error;
    ASSERT_TRUE(module_.SaveSettings(window_, error)) << error;
    const unsigned char expected[] = {0x22, 0x20, 0x37, 0x39, 0x36, 0x35, 0x22, 0x0D, 0x0A, 0x22, 0x20, 0x31,
                                      0x39, 0x34, 0x31, 0x30, 0x22, 0x0D, 0x0A, 0x22, 0x22, 0x0D, 0x0A};
    EXPECT_EQ(ReadFile(), std::string(reinterpret_cast<const char*>(expected), sizeof expected));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SettingsFixture, NegativePositionAndExtraAsTheyAre) {
    module_.LoadSettings(window_);
    // The minus sign takes the place of the blank that stands before zero and positive numbers.
    window_.top = -120;
    window_.left = 0;
    module_.SettingsExtra = "a,\"b";  // nothing is escaped
    std::string error;
    ASSERT_TRUE(module_.SaveSettings(window_, error)) << error;
    EXPECT_EQ(ReadFile(), "\"-120\"\r\n\" 0\"\r\n\"a,\"b\"\r\n");
}

TEST_F(SettingsFixture, NextSaveWritesTheThreeLinesAlone) {
    // Each pair is a file before and after one load and save. Whatever follows the third field is
    // lost, a missing second field leaves Left at 19410, and a first field without a number
    // becomes 0.
    const std::pair<std::string, std::string> cases[] = {
        {"7965,19410,abc\r\nmore,stuff\r\n", "\" 7965\"\r\n\" 19410\"\r\n\"abc\"\r\n"},
        {"1000", "\" 1000\"\r\n\" 19410\"\r\n\"\"\r\n"},
        {std::string("\xff\x00garbage", 9), "\" 0\"\r\n\" 19410\"\r\n\"\"\r\n"},
    };
    for (const auto& [before, after] : cases) {
        WriteFile(before);
        // A new module and window for each case, or a value from the case before could pass for a
        // field that this file lacks.
        Module1 module;
        FakeWindow window;
        module.LoadSettings(window);
        std::string error;
        ASSERT_TRUE(module.SaveSettings(window, error)) << error;
        EXPECT_EQ(ReadFile(), after);
    }
}

TEST_F(SettingsFixture, SavedValuesReadBack) {
    module_.LoadSettings(window_);
    window_.top = -32000;
    // Just inside FakeWindow's limit of 1e6, so the later load accepts it, and small enough for a
    // float to hold exactly.
    window_.left = 999999;
    // The leading blank, the comma and the line end survive because the field is written in
    // quotes.
    module_.SettingsExtra = " lead, comma\r\nand line";
    std::string error;
    ASSERT_TRUE(module_.SaveSettings(window_, error)) << error;

    Module1 again;
    FakeWindow window;
    again.LoadSettings(window);
    EXPECT_EQ(window.top, -32000);
    EXPECT_EQ(window.left, 999999);
    EXPECT_EQ(again.SettingsExtra, module_.SettingsExtra);
}

TEST_F(SettingsFixture, WritesIntoTheStartDirectory) {
    module_.LoadSettings(window_);
    const auto elsewhere = dir_ / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    // The current directory moves after the load, so a save that used a relative name would land
    // in the wrong folder.
    std::filesystem::current_path(elsewhere);

    std::string error;
    ASSERT_TRUE(module_.SaveSettings(window_, error)) << error;
    EXPECT_EQ(ReadFile(), kExample);
    EXPECT_FALSE(std::filesystem::exists(elsewhere / SettingsFileName));
}

// Runs SaveSettings as a user whom file permissions bind; the test's own user unless that is root.
bool SaveAsOtherUser(Module1& module, const FakeWindow& window, std::string& error) {
    // The child's memory is a copy, so a string set there never reaches the test; the pipe carries
    // the error text back.
    int ends[2];
    if (::pipe(ends) != 0) return false;
    const auto end = qelt::testing::RunInChild([&] {
        ::close(ends[0]);
        // Giving up root cannot be undone, which is why this happens in the child and before the
        // save.
        if (!qelt::testing::BecomeOtherUser()) return qelt::testing::ChildSkipped;
        std::string reason;
        const bool saved = module.SaveSettings(window, reason);
        (void)!::write(ends[1], reason.data(), reason.size());
        return saved ? 0 : 1;
    });
    ::close(ends[1]);
    char buffer[512];
    error.clear();
    // Reads until the pipe ends, which needs the test's own write end closed first. The child has
    // already exited by now, so its message has to fit into the pipe; an error line does.
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) error.append(buffer, std::size_t(n));
    ::close(ends[0]);
    EXPECT_NE(end.code, qelt::testing::ChildSkipped) << "cannot become another user";
    // A child that was killed has code -1 and so counts as not saved.
    return end.code == 0;
}

TEST_F(SettingsFixture, FileThatCannotBeWrittenKeepsItsOldContents) {
    WriteFile("\" 1\"\r\n\" 2\"\r\n\"old\"\r\n");
    module_.LoadSettings(window_);
    // Differs from the 1 in the file, so a save that got through would show in the contents.
    window_.top = 3;
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        mode_t directoryMode, fileMode;
        bool foreign;  // owned by root while the save runs as another user
    };
    // In the first two cases the folder would allow a rename over the file, so the refusal must
    // come from the file's own permissions. In the third the file is writable but its folder takes
    // no new entries.
    const Case cases[] = {
        {"read-only file in a folder anyone may write", 0777, 0444, false},
        {"foreign file", 0777, 0644, true},
        {"read-only folder", 0555, 0644, false},
    };
    for (const Case& c : cases) {
        // Only root can give files to another owner, so without root there is no foreign file to
        // test.
        if (c.foreign && !root) continue;
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chmod(File().c_str(), c.fileMode), 0);
        if (root) {
            // Apart from the foreign case the file belongs to the user who saves, so the mode bits
            // alone decide.
            ASSERT_EQ(::chown(File().c_str(), c.foreign ? 0 : qelt::testing::OtherUser, 0), 0);
        }
        ASSERT_EQ(::chmod(dir_.c_str(), c.directoryMode), 0);
        std::string error;
        EXPECT_FALSE(SaveAsOtherUser(module_, window_, error));
        EXPECT_EQ(error, "cannot write " + File().string() + ": Permission denied");
        // Opens the folder to its owner again before the checks and the next case.
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
        EXPECT_EQ(ReadFile(), "\" 1\"\r\n\" 2\"\r\n\"old\"\r\n");
        EXPECT_TRUE(Leftovers().empty());
    }
}

TEST_F(SettingsFixture, LinkedFileIsUpdatedWhereTheLinkLeads) {
    std::filesystem::create_directory(dir_ / "kept");
    std::ofstream(dir_ / "kept" / "Qelt.INI") << "1,2,linked";
    // The relative target counts from the folder of the link, not from the current directory.
    std::filesystem::create_symlink("kept/Qelt.INI", File());
    module_.LoadSettings(window_);
    EXPECT_EQ(module_.SettingsExtra, "linked");
    std::string error;
    ASSERT_TRUE(module_.SaveSettings(window_, error)) << error;
    // A rename onto the link's own name would have put a regular file in its place.
    EXPECT_TRUE(std::filesystem::is_symlink(File()));
    EXPECT_EQ(ReadAll(dir_ / "kept" / "Qelt.INI"), "\" 1\"\r\n\" 2\"\r\n\"linked\"\r\n");
}

TEST_F(SettingsFixture, LinkToADeviceWritesTheDeviceAndStaysALink) {
    std::filesystem::create_symlink("/dev/null", File());
    module_.LoadSettings(window_);
    std::string error;
    EXPECT_TRUE(module_.SaveSettings(window_, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(File()));
    // Run as root, a save that replaced its target could have put a regular file here.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SettingsFixture, FullFileSystemKeepsTheOldFile) {
    const auto small = dir_ / "small";
    std::filesystem::create_directory(small);
    const auto end = qelt::testing::RunInChild([&] {
        if (!qelt::testing::EnterPrivateMounts()) return qelt::testing::ChildSkipped;
        // Three inodes are enough for the root directory, the settings file and the filler, so
        // none remains for a temporary file.
        if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=4k,nr_inodes=3") != 0) return qelt::testing::ChildSkipped;
        std::ofstream(small / SettingsFileName) << "1,2,old";
        // Has to come before the load, which records the current directory. The test process keeps
        // its own.
        std::filesystem::current_path(small);
        Module1 module;
        FakeWindow window;
        module.LoadSettings(window);
        std::ofstream(small / "filler") << std::string(4096, 'f');  // the last block and the last inode
        std::string error;
        // Each fault has its own bit, so an exit code of 6 means both a wrong reason and a changed
        // file.
        int failures = module.SaveSettings(window, error) ? 1 : 0;
        if (error.find(": No space left on device") == std::string::npos) failures |= 2;
        if (ReadAll(small / SettingsFileName) != "1,2,old") failures |= 4;
        return failures;
    });
    if (end.code == qelt::testing::ChildSkipped) GTEST_SKIP() << "cannot mount a small file system here";
    EXPECT_EQ(end.code, 0) << "1: saved anyway, 2: not the system's reason, 4: the old file changed";
}

TEST_F(SettingsFixture, FifoIsNeverReplaced) {
    ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    module_.LoadSettings(window_);  // not read: it could block the start

    // No reader: the save fails at once and leaves the FIFO.
    std::string error;
    EXPECT_FALSE(module_.SaveSettings(window_, error));
    // The system's text for ENXIO, which a non-blocking open for writing gives when no process
    // reads the FIFO.
    EXPECT_EQ(error, "cannot write " + File().string() + ": No such device or address");
    EXPECT_TRUE(std::filesystem::is_fifo(File()));

    // A reader gets the three lines through it.
    const int reader = ::open(File().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(module_.SaveSettings(window_, error)) << error;
    char buffer[64] = {};
    // The 23 bytes fit into the pipe, so the save finishes before anything is read. One byte of
    // the zeroed buffer stays free to end the string.
    EXPECT_EQ(::read(reader, buffer, sizeof buffer - 1), 23);
    ::close(reader);
    EXPECT_STREQ(buffer, kExample);
    EXPECT_TRUE(std::filesystem::is_fifo(File()));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SettingsFixture, SaveKilledHalfWayLeavesTheOldFileAndNoLookalike) {
    WriteFile("\" 1\"\r\n\" 2\"\r\n\"old\"\r\n");
    module_.LoadSettings(window_);
    // The file size limit makes the system end the child in the middle of writing the 23 bytes.
    const auto end = qelt::testing::RunInChild([&] {
        // Writing past 10 bytes raises SIGXFSZ, which ends the process by default. With the core
        // size at 0 no core file can turn up among the leftovers.
        const rlimit noCore{0, 0}, tenBytes{10, 10};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &tenBytes);
        std::string error;
        return module_.SaveSettings(window_, error) ? 0 : 1;
    });
    EXPECT_EQ(end.signal, SIGXFSZ);
    EXPECT_EQ(ReadFile(), "\" 1\"\r\n\" 2\"\r\n\"old\"\r\n");
    // A killed process cannot clean up, so a temporary may remain, but its name must not pass for
    // the settings file. Without leftovers the loop checks nothing.
    for (const std::string& name : Leftovers()) {
        EXPECT_FALSE(name.starts_with(SettingsFileName)) << name;
        EXPECT_EQ(name.front(), '.') << name;  // hidden, and marked as temporary
        EXPECT_TRUE(name.ends_with(".tmp")) << name;
    }
    Module1 next;
    FakeWindow window;
    next.LoadSettings(window);
    EXPECT_EQ(next.SettingsExtra, "old");
}

TEST_F(SettingsFixture, StartDirectoryGoneFailsWithTheReason) {
    const auto gone = dir_ / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    module_.LoadSettings(window_);
    std::filesystem::current_path(dir_);
    std::filesystem::remove(gone);

    std::string error;
    EXPECT_FALSE(module_.SaveSettings(window_, error));
    // The message names the directory recorded at load, although the process has since moved
    // elsewhere.
    EXPECT_EQ(error, "cannot write " + (gone / SettingsFileName).string() + ": No such file or directory");
}

TEST_F(SettingsFixture, CurrentDirectoryDeletedBeforeStart) {
    const auto gone = dir_ / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    // The system can no longer name the current directory here; the load must get through that and
    // leave the window alone.
    module_.LoadSettings(window_);
    EXPECT_EQ(window_.top, FakeWindow::kDesignTop);

    std::string error;
    EXPECT_FALSE(module_.SaveSettings(window_, error));
    // With no directory known the message has the bare file name. Only its beginning is compared,
    // so the system's reason may vary.
    EXPECT_EQ(error.rfind("cannot write Qelt.INI: ", 0), 0u) << error;
    std::filesystem::current_path(dir_);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SettingsFixture, FailedRenameRemovesTheTemporary) {
    // A non-empty directory named like the file cannot be replaced by a rename.
    std::filesystem::create_directories(File() / "inside");
    module_.LoadSettings(window_);

    std::string error;
    // The load treats the directory as no file, so the fault comes up only in the save.
    EXPECT_FALSE(module_.SaveSettings(window_, error));
    EXPECT_EQ(error.rfind("cannot write " + File().string() + ": ", 0), 0u) << error;
    EXPECT_TRUE(std::filesystem::is_directory(File() / "inside"));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SettingsFixture, ReplacesTheOldFileWhole) {
    // The 10000 letters are a first field without a number and read as 0. The new file is far
    // shorter, so any tail left from the old one would show.
    WriteFile(std::string(10000, 'x') + ",1,2");
    module_.LoadSettings(window_);
    std::string error;
    ASSERT_TRUE(module_.SaveSettings(window_, error)) << error;
    EXPECT_EQ(ReadFile(), "\" 0\"\r\n\" 1\"\r\n\"2\"\r\n");
    EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
}  // namespace qelt::settings::test
