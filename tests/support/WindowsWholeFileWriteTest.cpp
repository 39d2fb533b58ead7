// The whole-file write on Windows: replaced in one rename, nothing left beside it, refusals keep the old file.
#include "support/windows/WholeFileWriteWindows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace qelt::support {
namespace {

namespace fs = std::filesystem;

// Each test works in a directory of its own, so Names() shows everything a write left there,
// hidden files included.
class WindowsWholeFileWrite : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps two runs at the same time out of each other's directory.
        dir_ = fs::temp_directory_path() / ("qelt-write-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    // Attributes are reset before the removal because Windows refuses to delete a file still
    // marked read-only, as the refusal test leaves one. The error_code overload keeps a failed
    // removal from throwing.
    void TearDown() override {
        for (const auto& entry : fs::directory_iterator(dir_))
            SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // Binary mode keeps "\r\n" as two bytes. A file that cannot be opened reads as an empty
    // string, so Seen() checks for existence first.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The bytes a reader sees under the name now; "(none)" while the name does not exist.
    static std::string Seen(const std::string& path) {
        return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? "(none)" : Read(path);
    }
    // Directory order is unspecified, so callers compare a single name or just the count.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        return names;
    }
    fs::path dir_;
};

TEST_F(WindowsWholeFileWrite, CreatesOrReplacesWithNothingLeftBeside) {
    const std::string path = Path("Qelt.INI");
    // The first pass creates the file, the second replaces its 23 bytes with 15; an overwrite in
    // place without truncation would leave 8 old bytes at the end.
    for (const std::string& content :
         {std::string("\" 7965\"\r\n\" 19410\"\r\n\"\"\r\n"), std::string("second, shorter")}) {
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
    // The unnamed stream closes at the end of the statement, so no open handle causes the refusal,
    // only the attribute set next.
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

TEST_F(WindowsWholeFileWrite, BytesReachTheDiskBeforeTheyTakeTheName) {
    // The names differ per pass, so old.ini is still there for the read-only handle below.
    for (const bool existing : {true, false}) {
        const std::string path = Path(existing ? "old.ini" : "new.ini");
        if (existing) std::ofstream(path, std::ios::binary) << "old";
        std::vector<std::pair<LONGLONG, std::string>> flushed;  // the flushed file's size, the target's bytes then
        // The callback stands in for the flush and records what a reader would find under the
        // target name at that moment. Returning 0 reports success.
        const WriteResult written = windows::WriteWholeFile(path, "new bytes", [&](HANDLE file) {
            LARGE_INTEGER size{};
            GetFileSizeEx(file, &size);
            flushed.emplace_back(size.QuadPart, Seen(path));
            return DWORD{0};
        });
        ASSERT_TRUE(written) << written.Reason;
        // Exactly one flush is expected; the assertion also guards the indexing below.
        ASSERT_EQ(flushed.size(), 1u);
        // "new bytes" is 9 bytes long, so the whole content was already in the file when it was
        // flushed.
        EXPECT_EQ(flushed[0].first, 9);
        EXPECT_EQ(flushed[0].second, existing ? "old" : "(none)") << "flushed after the rename";
        EXPECT_EQ(Read(path), "new bytes");
    }
    // The product's flush is FlushFileBuffers, which a handle opened only for reading cannot take.
    const HANDLE reading =
        CreateFileA(Path("old.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reading, INVALID_HANDLE_VALUE);
    EXPECT_EQ(windows::FlushToDisk(reading), DWORD{ERROR_ACCESS_DENIED});
    CloseHandle(reading);
}

TEST_F(WindowsWholeFileWrite, FailedFlushKeepsTheOldFileAndLeavesNothing) {
    // The deletion at the end of the first pass lets the second start without a target, and leaves
    // only a forgotten temporary for Names() to find.
    for (const bool existing : {true, false}) {
        const std::string path = Path("Qelt.INI");
        if (existing) std::ofstream(path, std::ios::binary) << "old";
        const WriteResult written =
            windows::WriteWholeFile(path, "new", [](HANDLE) { return DWORD{ERROR_WRITE_FAULT}; });
        // The flush's own error code must come through unchanged.
        EXPECT_EQ(written.Code, ERROR_WRITE_FAULT);
        EXPECT_FALSE(written.Reason.empty());
        EXPECT_EQ(Seen(path), existing ? "old" : "(none)");
        DeleteFileA(path.c_str());
        EXPECT_TRUE(Names().empty()) << "a temporary left";
    }
}

// NUL is a device, not a file in a folder that a rename could replace, yet the write must still
// succeed.
TEST_F(WindowsWholeFileWrite, DeviceIsWrittenWhereItIs) {
    const WriteResult written = WriteWholeFile("NUL", "bytes for nobody");
    EXPECT_TRUE(written) << written.Reason;
}

}  // namespace
}  // namespace qelt::support
