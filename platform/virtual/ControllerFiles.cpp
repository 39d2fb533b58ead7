#include "platform/virtual/ControllerFiles.h"

#include "platform/virtual/PngWriter.h"
#include "support/HexText.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace qelt::platform {

namespace {

using namespace protocol;

std::string HexLine(std::span<const std::uint8_t> bytes) { return support::HexBytes(bytes) + '\n'; }

// Writes beside the target and renames, so a reader never sees half a picture.
bool WriteFileWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) std::filesystem::remove(temporary, error);
    return !error;
}

}  // namespace

void ControllerFiles::ReportReceived(std::span<const std::uint8_t> report) {
    if (paths_.ReportLog.empty()) return;
    std::ofstream out(paths_.ReportLog, std::ios::binary | std::ios::app);
    out << HexLine(report);
    out.flush();
    if (out || reportLogFailed_) return;
    reportLogFailed_ = true;
    std::cerr << "qelt: the virtual controller cannot append to " << paths_.ReportLog << "\n";
}

void ControllerFiles::DisplayShown(std::span<const std::uint8_t, DisplayBytes> display) {
    if (paths_.DisplayImage.empty()) return;
    if (WriteFileWhole(paths_.DisplayImage, DisplayPng(display)) || displayImageFailed_) return;
    displayImageFailed_ = true;
    std::cerr << "qelt: the virtual controller cannot write " << paths_.DisplayImage << "\n";
}

std::vector<std::uint8_t> DisplayPng(std::span<const std::uint8_t, DisplayBytes> display) {
    std::vector<std::uint8_t> grey(std::size_t(DisplayWidth) * DisplayHeight, 0);
    for (int y = 0; y < DisplayHeight; ++y)
        for (int x = 0; x < DisplayWidth; ++x) {
            const std::uint8_t column = display[std::size_t(DisplayWidth) * std::size_t(y / 8) + std::size_t(x)];
            if ((column >> (y % 8)) & 1) grey[std::size_t(y) * DisplayWidth + std::size_t(x)] = 255;
        }
    return EncodeGreyPng(DisplayWidth, DisplayHeight, grey);
}

}  // namespace qelt::platform
