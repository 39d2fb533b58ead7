#include "tests/settings/SettingsFixture.h"

#include <filesystem>

namespace qelt::settings::test {
namespace {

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
    window_.top = -120;
    window_.left = 0;
    module_.SettingsExtra = "a,\"b";  // nothing is escaped
    std::string error;
    ASSERT_TRUE(module_.SaveSettings(window_, error)) << error;
    EXPECT_EQ(ReadFile(), "\"-120\"\r\n\" 0\"\r\n\"a,\"b\"\r\n");
}

TEST_F(SettingsFixture, NextSaveWritesTheThreeLinesAlone) {
    const std::pair<std::string, std::string> cases[] = {
        {"7965,19410,abc\r\nmore,stuff\r\n", "\" 7965\"\r\n\" 19410\"\r\n\"abc\"\r\n"},
        {"1000", "\" 1000\"\r\n\" 19410\"\r\n\"\"\r\n"},
        {std::string("\xff\x00garbage", 9), "\" 0\"\r\n\" 19410\"\r\n\"\"\r\n"},
    };
    for (const auto& [before, after] : cases) {
        WriteFile(before);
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
    window_.left = 999999;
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
    std::filesystem::current_path(elsewhere);

    std::string error;
    ASSERT_TRUE(module_.SaveSettings(window_, error)) << error;
    EXPECT_EQ(ReadFile(), kExample);
    EXPECT_FALSE(std::filesystem::exists(elsewhere / SettingsFileName));
}

TEST_F(SettingsFixture, ReadOnlyDirectoryKeepsTheOldFile) {
    WriteFile("old");
    module_.LoadSettings(window_);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (std::ofstream(dir_ / "probe")) {
        std::filesystem::remove(dir_ / "probe");
        GTEST_SKIP() << "permissions are not enforced for this user (root)";
    }

    std::string error;
    EXPECT_FALSE(module_.SaveSettings(window_, error));
    EXPECT_EQ(error, "cannot write " + File().string() + ": Permission denied");
    EXPECT_EQ(ReadFile(), "old");
    EXPECT_TRUE(Leftovers().empty());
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
    EXPECT_EQ(error, "cannot write " + (gone / SettingsFileName).string() + ": No such file or directory");
}

TEST_F(SettingsFixture, CurrentDirectoryDeletedBeforeStart) {
    const auto gone = dir_ / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    module_.LoadSettings(window_);
    EXPECT_EQ(window_.top, FakeWindow::kDesignTop);

    std::string error;
    EXPECT_FALSE(module_.SaveSettings(window_, error));
    EXPECT_EQ(error.rfind("cannot write Qelt.INI: ", 0), 0u) << error;
    std::filesystem::current_path(dir_);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SettingsFixture, FailedRenameRemovesTheTemporary) {
    // A non-empty directory named like the file cannot be replaced by a rename.
    std::filesystem::create_directories(File() / "inside");
    module_.LoadSettings(window_);

    std::string error;
    EXPECT_FALSE(module_.SaveSettings(window_, error));
    EXPECT_EQ(error.rfind("cannot write " + File().string() + ": ", 0), 0u) << error;
    EXPECT_TRUE(std::filesystem::is_directory(File() / "inside"));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SettingsFixture, ReplacesTheOldFileWhole) {
    WriteFile(std::string(10000, 'x') + ",1,2");
    module_.LoadSettings(window_);
    std::string error;
    ASSERT_TRUE(module_.SaveSettings(window_, error)) << error;
    EXPECT_EQ(ReadFile(), "\" 0\"\r\n\" 1\"\r\n\"2\"\r\n");
    EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
}  // namespace qelt::settings::test
