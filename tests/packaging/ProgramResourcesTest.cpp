// Both Windows programs carry the project's icon in every size Windows asks for and a version
// record of the project's version, read back through the system's own resource and version calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qelt::testing {
namespace {

namespace fs = std::filesystem;

// The build's unix path as Wine names it on the current drive.
std::string WindowsPath(const std::string& path) {
    char full[MAX_PATH * 4] = {};
    GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return full;
}

std::vector<std::string> Programs() {
    const fs::path folder = fs::path(WindowsPath(QELT_BINARY)).parent_path();
    return {(folder / "qelt.exe").string(), (folder / "qelt.com").string()};
}

// The numbers of "a.b.c".
std::vector<unsigned> VersionNumbers(const std::string& text) {
    std::vector<unsigned> numbers;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, '.');) numbers.push_back(static_cast<unsigned>(std::stoul(part)));
    return numbers;
}

#pragma pack(push, 2)
struct IconGroupEntry {
    BYTE Width, Height, Colours, Reserved;
    WORD Planes, BitCount;
    DWORD Bytes;
    WORD Id;
};
struct IconGroup {
    WORD Reserved, Type, Count;
    IconGroupEntry Entries[1];
};
#pragma pack(pop)

TEST(ProgramResourcesTest, EachProgramHasTheProjectsVersion) {
    const std::vector<unsigned> version = VersionNumbers(QELT_VERSION);
    ASSERT_EQ(version.size(), 3u);
    for (const std::string& program : Programs()) {
        SCOPED_TRACE(program);
        DWORD ignored = 0;
        std::vector<char> record(GetFileVersionInfoSizeA(program.c_str(), &ignored));
        ASSERT_FALSE(record.empty()) << "no version record";
        ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, static_cast<DWORD>(record.size()), record.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(record.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
        EXPECT_EQ(fixed->dwFileVersionMS, version[0] << 16 | version[1]);
        EXPECT_EQ(fixed->dwFileVersionLS, version[2] << 16);
        EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
        EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
        const auto text = [&](const char* name) {
            char* value = nullptr;
            UINT size = 0;
            const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
            return VerQueryValueA(record.data(), path.c_str(), reinterpret_cast<void**>(&value), &size) && size > 0
                       ? std::string(value)
                       : std::string("(none)");
        };
        EXPECT_EQ(text("ProductVersion"), QELT_VERSION);
        EXPECT_EQ(text("FileVersion"), QELT_VERSION);
        EXPECT_EQ(text("ProductName"), "Qelt");
        EXPECT_EQ(text("OriginalFilename"), fs::path(program).filename().string());
    }
}

TEST(ProgramResourcesTest, EachProgramHasTheIconInFiveSizes) {
    for (const std::string& program : Programs()) {
        SCOPED_TRACE(program);
        HMODULE module =
            LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr);
        HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
        ASSERT_NE(found, nullptr) << "no icon group 1";
        const auto* group = static_cast<const IconGroup*>(LockResource(LoadResource(module, found)));
        ASSERT_NE(group, nullptr);
        std::set<int> sizes;
        for (WORD i = 0; i < group->Count; ++i) {
            const IconGroupEntry& entry = group->Entries[i];
            const int width = entry.Width == 0 ? 256 : entry.Width;  // 0 stands for 256
            EXPECT_EQ(entry.Width, entry.Height);
            EXPECT_EQ(entry.BitCount, 32) << width;
            // Every entry's image is there and of the size the group says.
            HRSRC image = FindResourceA(module, MAKEINTRESOURCEA(entry.Id), MAKEINTRESOURCEA(3));  // RT_ICON
            ASSERT_NE(image, nullptr) << width;
            EXPECT_EQ(SizeofResource(module, image), entry.Bytes) << width;
            sizes.insert(width);
        }
        EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 256}));
        FreeLibrary(module);
    }
}

}  // namespace
}  // namespace qelt::testing
