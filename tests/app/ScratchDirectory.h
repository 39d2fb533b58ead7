// A fresh current directory for one test, where the window reads and writes its settings file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace qelt::testing {

// Gives a test an empty directory under the system's temporary one: construction deletes what is
// there, creates it and enters it; destruction goes back and deletes it. The current directory
// belongs to the whole process, so nested instances must end in reverse order, as scopes do.
// Construction needs a running test, whose name goes into the path.
class ScratchDirectory {
public:
    // `part` tells apart several directories of one test.
    explicit ScratchDirectory(const std::string& part = "")
        : previous_(std::filesystem::current_path()),
          path_(std::filesystem::temp_directory_path() /
                ("qelt-window-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + part)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory() {
        // Leaving comes first, so the process never stands in a directory that is being deleted.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        // A file that cannot be opened reads as an empty string, not as an error.
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace qelt::testing
