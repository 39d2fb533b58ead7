/*
 * Checks how the bytes of a settings file become a window's top, its left and a free text, and
 * what a save writes back. The tests put a file, or none, into the fixture's scratch directory,
 * load it through Module1 into a FakeWindow and compare the window and SettingsExtra. The
 * directory has to be current before the load, because the load takes its path from there. A
 * window still at its design position shows that a value was not applied.
 */
#include "settings/SettingsFields.h"
#include "tests/settings/SettingsFixture.h"

#include <filesystem>

namespace qelt::settings::test {
namespace {

constexpr float kTop = FakeWindow::kDesignTop;
constexpr float kLeft = FakeWindow::kDesignLeft;

struct ReadCase {
    const char* name;
    std::string bytes;
    float top;
    float left;
    std::string extra;
};

// Fields are taken in order, and the first one that fails ends the reading: 1e39 is beyond a
// float, so "5,1e39,x" moves the top to 5 but leaves the left and the text alone. A word is no
// failure but counts as 0. The window refuses values beyond its limit of 1e6, which ends the
// reading in the same way. Strings holding NUL bytes need their length given, or they would end at
// the first one.
const ReadCase kReadCases[] = {
    {"as written", "\" 7965\"\r\n\" 19410\"\r\n\"\"\r\n", 7965, 19410, ""},
    {"quoted values", "\"-120\"\r\n\" 300\"\r\n\"keep, me\"\r\n", -120, 300, "keep, me"},
    {"digits alone", "1000", 1000, kLeft, ""},
    {"digits alone with line end", "1000\r\n", 1000, kLeft, ""},
    {"unquoted on one line", "7965,19410,abc", 7965, 19410, "abc"},
    {"word as first field", "hello\r\n5\r\nx", 0, 5, "x"},
    {"after the third field", "1,2,3,4,5\r\n6", 1, 2, "3"},
    {"text after a closing quote", "   \"10\"  junk,20\n\"x\"", 10, 20, "x"},
    {"lone CR and LF end lines", "1\r2\n3", 1, 2, "3"},
    {"empty line is an empty field", "\r\n\r\n\r\n", 0, 0, ""},
    {"two fields only", "5,6", 5, 6, ""},
    {"two fields and a line end", "5\r\n6\r\n", 5, 6, ""},
    {"blanks only before the third", "5,6,   ", 5, 6, ""},
    {"unterminated quote", "5,6,\"open to the end", 5, 6, "open to the end"},
    {"quote runs over line ends", "\"5\r\n\",\"6\",\"a\r\nb\"", 5, 6, "a\r\nb"},
    {"empty file", "", kTop, kLeft, ""},
    {"number too large for a double", "1e400,5,x", kTop, kLeft, ""},
    {"number too large for a float", "5,1e39,x", 5, kLeft, ""},
    {"refused by the window as Top", "2000000,5,x", kTop, kLeft, ""},
    {"refused by the window as Left", "5,-2000000,x", 5, kLeft, ""},
    {"NUL bytes", std::string("7\0 8,9,\0z", 9), 7, 9, std::string("\0z", 2)},
    {"binary garbage", std::string("\xff\xfe\x00\x80\x01,\x1b[2J,\"\xc3\x28\"", 15), 0, 0, "\xc3\x28"},
};

class SettingsReadTest : public SettingsFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsReadTest, ReadsWhatTheFileDefines) {
    const ReadCase& c = GetParam();
    WriteFile(c.bytes);
    module_.LoadSettings(window_);
    EXPECT_EQ(window_.top, c.top);
    EXPECT_EQ(window_.left, c.left);
    EXPECT_EQ(module_.SettingsExtra, c.extra);
    EXPECT_EQ(module_.SettingsDir, std::filesystem::current_path().string());
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsReadTest, ::testing::ValuesIn(kReadCases), [](const auto& test) {
    std::string name;
    // Test names may hold only letters, digits and underscores, so "as written" becomes
    // as_written; two names that differ only in other characters would clash.
    for (char ch : std::string(test.param.name)) name += std::isalnum(ch) ? ch : '_';
    return name;
});

TEST_F(SettingsFixture, NoFileKeepsTheDesignPositionAndSaveCreatesIt) {
    module_.LoadSettings(window_);
    EXPECT_EQ(window_.top, kTop);
    EXPECT_EQ(window_.left, kLeft);
    EXPECT_EQ(module_.SettingsExtra, "");

    std::string error;
    ASSERT_TRUE(module_.SaveSettings(window_, error)) << error;
    EXPECT_EQ(ReadFile(), "\" 7965\"\r\n\" 19410\"\r\n\"\"\r\n");
}

TEST_F(SettingsFixture, SettingsPathJoinsTheStartDirectory) {
    module_.LoadSettings(window_);
    const std::string separator(1, std::filesystem::path::preferred_separator);
    EXPECT_EQ(module_.SettingsPath(), dir_.string() + separator + "Qelt.INI");

    // "/" on Linux, "C:\" on Windows: the separator follows the root's own.
    const std::filesystem::path rootDir = dir_.root_path();
    // TearDown puts the old directory back, and dir_ is absolute, so it can still be removed from
    // here.
    std::filesystem::current_path(rootDir);
    Module1 root;
    FakeWindow ignored;
    root.LoadSettings(ignored);
    EXPECT_EQ(root.SettingsPath(), rootDir.string() + separator + "Qelt.INI");
}

TEST_F(SettingsFixture, HugeFilesAreReadOnlyAsFarAsNeeded) {
    // A 100 MB single line (sparse, all NUL bytes): the first field is too long to be a value.
    WriteFile("");
    // Growing the file this way fills it with NUL bytes without writing them.
    std::filesystem::resize_file(File(), 100u << 20);
    module_.LoadSettings(window_);
    EXPECT_EQ(window_.top, kTop);
    EXPECT_EQ(window_.left, kLeft);
    std::string error;
    ASSERT_TRUE(module_.SaveSettings(window_, error)) << error;
    EXPECT_EQ(ReadFile(), "\" 7965\"\r\n\" 19410\"\r\n\"\"\r\n");

    // Three good lines in front of 100 MB of anything still count.
    WriteFile("\" 10\"\r\n\" 20\"\r\n\"x\"\r\n");
    // The third field is already closed by its line end, so the NUL bytes behind it belong to no
    // field that is read.
    std::filesystem::resize_file(File(), 100u << 20);
    module_.LoadSettings(window_);
    EXPECT_EQ(window_.top, 10);
    EXPECT_EQ(window_.left, 20);
    EXPECT_EQ(module_.SettingsExtra, "x");
}

TEST_F(SettingsFixture, FieldLengthLimit) {
    const std::string longest(MaxSettingsFieldBytes, 'a');
    WriteFile("1,2,\"" + longest + "\"");
    module_.LoadSettings(window_);
    EXPECT_EQ(module_.SettingsExtra, longest);

    Module1 other;
    // One byte over the limit drops the whole text; it is not cut to the longest length allowed.
    WriteFile("1,2,\"" + longest + "b\"");
    other.LoadSettings(window_);
    EXPECT_EQ(other.SettingsExtra, "");

    // The long tail after a closing quote counts against the field too.
    FakeWindow fresh;
    // The value 5 is complete before the blanks exceed the limit, so it still counts, but the 6
    // behind them is not reached. The load needs a new window, since window_ already stands at 1
    // and 2.
    WriteFile("\"5\"" + std::string(MaxSettingsFieldBytes, ' ') + ",6,x");
    other.LoadSettings(fresh);
    EXPECT_EQ(fresh.top, 5);
    EXPECT_EQ(fresh.left, kLeft);
}

TEST_F(SettingsFixture, DirectoryInPlaceOfTheFileIsNoFile) {
    // The directory takes the settings file's own name, so the path exists but holds nothing to
    // read.
    std::filesystem::create_directory(File());
    module_.LoadSettings(window_);
    EXPECT_EQ(window_.top, kTop);
    EXPECT_EQ(window_.left, kLeft);
}

}  // namespace
}  // namespace qelt::settings::test
