// A temporary folder with a picture whose page image is known byte for byte.
#pragma once

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qelt::cli::testing {

// Dark dots on white chosen so the page image holds the bytes that text streams mangle:
// byte 1 = 0x0A (LF), byte 2 = 0x0D (CR), byte 3 = 0xFF, byte 4 = 0x1A (^Z), byte 1024 = 0x80,
// all other bytes 0.
inline QImage DotsPicture() {
    QImage picture(128, 64, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const int dots[][2] = {{0, 1}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {3, 1}, {3, 3}, {3, 4}, {127, 63}};
    for (const auto& [x, y] : dots) picture.setPixel(x, y, qRgb(0, 0, 0));
    for (int y = 0; y < 8; ++y) picture.setPixel(2, y, qRgb(0, 0, 0));
    return picture;
}

inline std::string DotsBytes(bool inverse = false) {
    std::string bytes(1024, '\0');
    bytes[0] = '\x0A';
    bytes[1] = '\x0D';
    bytes[2] = '\xFF';
    bytes[3] = '\x1A';
    bytes[1023] = '\x80';
    if (inverse)
        for (char& b : bytes) b = static_cast<char>(~b);
    return bytes;
}

class ConvertFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("qelt-convert-" + std::to_string(std::random_device{}()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        picture_ = Path("dots.png");
        ASSERT_TRUE(DotsPicture().save(QString::fromStdString(picture_)));
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    void WriteFile(const std::string& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Names in the folder, to see that nothing was left behind.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir_;
    std::string picture_;
};

}  // namespace qelt::cli::testing
