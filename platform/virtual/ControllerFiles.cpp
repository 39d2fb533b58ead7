#include "platform/virtual/ControllerFiles.h"

#include "support/HexText.h"
#include "support/WholeFileWrite.h"
#include "support/png/PngFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace qelt::platform {

namespace {

using namespace protocol;

std::string HexLine(std::span<const std::uint8_t> bytes) { return support::HexBytes(bytes) + '\n'; }

}  // namespace

void ControllerFiles::ReportReceived(std::span<const std::uint8_t> report) {
    if (paths_.ReportLog.empty()) return;
    std::ofstream out(paths_.ReportLog, std::ios::binary | std::ios::app);
    out << HexLine(report);
    // The flush makes the stream state below tell whether this line was really written.
    out.flush();
    if (out || reportLogFailed_) return;
    reportLogFailed_ = true;
    std::cerr << "qelt: the virtual controller cannot append to " << paths_.ReportLog << "\n";
}

void ControllerFiles::DisplayShown(std::span<const std::uint8_t, DisplayBytes> display) {
    if (!paths_.Recording.empty()) Record(display);
    if (paths_.DisplayImage.empty()) return;
    std::string error;
    const std::string png = DisplayPng(display, error);
    if (!png.empty()) {
        // Replaced whole, so that a viewer that reloads the picture never sees half of one.
        const support::WriteResult written = support::WriteWholeFile(paths_.DisplayImage, png);
        if (written) return;
        error = written.Reason;
    }
    if (displayImageFailed_) return;
    displayImageFailed_ = true;
    std::cerr << "qelt: the virtual controller cannot write " << paths_.DisplayImage << (error.empty() ? "" : ": ")
              << error << "\n";
}

void ControllerFiles::Record(std::span<const std::uint8_t, DisplayBytes> display) {
    // The time is the image's arrival, taken before the picture costs anything.
    const auto now = std::chrono::steady_clock::now();
    if (recordingFailed_) return;
    if (recorded_ == 0) firstRecorded_ = now;
    const double ms = std::chrono::duration<double, std::milli>(now - firstRecorded_).count();
    char name[32];
    std::snprintf(name, sizeof name, "%06d", recorded_);
    char time[32];
    std::snprintf(time, sizeof time, " %.3f\n", ms);
    const std::filesystem::path folder(paths_.Recording);
    std::error_code ignored;
    if (recorded_ == 0) std::filesystem::create_directories(folder, ignored);
    std::string error;
    const std::string png = DisplayPng(display, error);
    // Each frame is a new file, written plainly: a flush to the disk for each would cost the bus's time.
    bool written = !png.empty();
    if (written) {
        std::ofstream picture(folder / ("frame-" + std::string(name) + ".png"), std::ios::binary | std::ios::trunc);
        picture.write(png.data(), static_cast<std::streamsize>(png.size()));
        picture.flush();
        written = static_cast<bool>(picture);
    }
    if (written) {
        std::ofstream times(folder / "times.txt", std::ios::binary | std::ios::app);
        times << name << time;
        times.flush();
        written = static_cast<bool>(times);
    }
    ++recorded_;
    if (written) return;
    recordingFailed_ = true;
    std::cerr << "qelt: the virtual controller cannot record into " << paths_.Recording << (error.empty() ? "" : ": ")
              << error << "\n";
}

std::string DisplayPng(std::span<const std::uint8_t, DisplayBytes> display, std::string& error) {
    const auto lit = [&](int x, int y) {
        // Eight rows share one byte, lowest bit on top: with 128 columns, dot (5, 10) is bit 2 of
        // byte 128 * 1 + 5 = 133.
        return ((display[static_cast<std::size_t>(DisplayWidth * (y / 8) + x)] >> (y % 8)) & 1) != 0;
    };
    return support::EncodePng(support::DrawDotGrid(DisplayWidth, DisplayHeight, DisplayPictureZoom, lit), error);
}

}  // namespace qelt::platform
