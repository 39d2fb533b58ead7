#include "platform/virtual/ControllerFiles.h"

#include "support/HexText.h"
#include "support/WholeFileWrite.h"
#include "support/png/PngFile.h"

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
    out.flush();
    if (out || reportLogFailed_) return;
    reportLogFailed_ = true;
    std::cerr << "qelt: the virtual controller cannot append to " << paths_.ReportLog << "\n";
}

void ControllerFiles::DisplayShown(std::span<const std::uint8_t, DisplayBytes> display) {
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

std::string DisplayPng(std::span<const std::uint8_t, DisplayBytes> display, std::string& error) {
    const auto lit = [&](int x, int y) {
        return ((display[static_cast<std::size_t>(DisplayWidth * (y / 8) + x)] >> (y % 8)) & 1) != 0;
    };
    return support::EncodePng(support::DrawDotGrid(DisplayWidth, DisplayHeight, DisplayPictureZoom, lit), error);
}

}  // namespace qelt::platform
