#include "cli/StandardInputFile.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <random>

namespace qelt::cli {

namespace {

class StandardInputFile {
public:
    ~StandardInputFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    const std::string& Path(std::string& error) {
        if (!path_.empty() || !error_.empty()) {
            error = error_;
            return path_;
        }
        const std::string bytes(std::istreambuf_iterator<char>(std::cin), {});
        std::random_device random;
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
        for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
            const std::string candidate = (folder / ("qelt-stdin-" + std::to_string(random()))).string();
            std::FILE* file = std::fopen(candidate.c_str(), "wbx");
            if (file == nullptr) continue;
            const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
            if (std::fclose(file) == 0 && written) path_ = candidate;
            else std::remove(candidate.c_str());
        }
        if (path_.empty()) error_ = "cannot keep standard input in a temporary file";
        error = error_;
        return path_;
    }

private:
    std::string path_;
    std::string error_;
};

}  // namespace

const std::string& StandardInputPath(std::string& error) {
    static StandardInputFile file;
    return file.Path(error);
}

}  // namespace qelt::cli
