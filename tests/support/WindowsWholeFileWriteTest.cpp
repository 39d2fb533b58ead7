// The whole-file write on Windows: replaced in one rename, nothing left beside it, refusals keep the old file.
#include "support/WholeFileWrite.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace qelt::support {
namespace {

namespace fs = std::filesystem;

class WindowsWholeFileWrite : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qelt-write-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        for (const auto& entry : fs::directory_iterator(dir_)) SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        return names;
    }
    fs::path dir_;
};

TEST_F(WindowsWholeFileWrite, CreatesOrReplacesWithNothingLeftBeside) {
    const std::string path = Path("Qelt.INI");
    for (const std::string& content : {std::string("\" 7965\"\r\n\" 19410\"\r\n\"\"\r\n"), std::string("second, shorter")}) {
        const WriteResult written = WriteWholeFile(path, content);
        ASSERT_TRUE(written) << written.Reason;
        EXPECT_EQ(Read(path), content);
        EXPECT_EQ(Names(), std::vector<std::string>{"Qelt.INI"});
        // The temporary's hidden mark does not come along with the name.
        EXPECT_FALSE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    }
}

TEST_F(WindowsWholeFileWrite, RefusalsKeepTheOldFileAndSayWhy) {
    const std::string locked = Path("locked.ini");
    std::ofstream(locked, std::ios::binary) << "old";
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    fs::create_directories(dir_ / "folder");
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"read-only file", locked},
        {"a folder", Path("folder")},
        {"missing folder", (dir_ / "nowhere" / "Qelt.INI").string()},
    };
    for (const auto& c : cases) {
        const WriteResult written = WriteWholeFile(c.path, "new");
        EXPECT_FALSE(written) << c.what;
        EXPECT_NE(written.Code, 0) << c.what;
        EXPECT_FALSE(written.Reason.empty()) << c.what;
    }
    EXPECT_EQ(Read(locked), "old");
    EXPECT_EQ(Names().size(), 2u);  // the locked file and the folder: no temporary left
}

TEST_F(WindowsWholeFileWrite, DeviceIsWrittenWhereItIs) {
    const WriteResult written = WriteWholeFile("NUL", "bytes for nobody");
    EXPECT_TRUE(written) << written.Reason;
}

}  // namespace
}  // namespace qelt::support
