// A fake window and a scratch current directory for the settings tests.
#pragma once

#include "settings/Module1.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace qelt::settings::test {

// Stands at a design position; refuses positions beyond `limit` the way a window may.
class FakeWindow : public WindowPlacement {
public:
    static constexpr float kDesignTop = 7965;
    static constexpr float kDesignLeft = 19410;

    float top = kDesignTop;
    float left = kDesignLeft;
    float limit = 1e6f;

    float Top() const override { return top; }
    float Left() const override { return left; }
    bool SetTop(float twips) override { return Accept(twips, top); }
    bool SetLeft(float twips) override { return Accept(twips, left); }

private:
    bool Accept(float twips, float& field) const {
        if (twips > limit || twips < -limit) return false;
        field = twips;
        return true;
    }
};

// Runs each test in a fresh current directory and puts the old one back afterwards.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("qelt-settings-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path File() const { return dir_ / SettingsFileName; }

    void WriteFile(const std::string& bytes) const {
        std::ofstream out(File(), std::ios::binary);
        out << bytes;
    }

    std::string ReadFile() const { return ReadAll(File()); }

    static std::string ReadAll(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Names in the directory other than the settings file: a temporary left behind shows here.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            if (entry.path().filename() != SettingsFileName) names.push_back(entry.path().filename().string());
        return names;
    }

    std::filesystem::path dir_;
    std::filesystem::path previous_;
    FakeWindow window_;
    Module1 module_;
};

}  // namespace qelt::settings::test
