// The virtual controller's files: its report log and a picture of its display.
#pragma once

#include "platform/virtual/VirtualController.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qelt::platform {

class ControllerFiles final : public ControllerListener {
public:
    // Files to keep up to date; an empty path keeps none.
    struct Paths {
        std::string ReportLog;     // every report as a line of upper-case hex, appended
        std::string DisplayImage;  // a PNG of the display after each LCD image
        // A folder that keeps every LCD image as "frame-NNNNNN.png" and, in "times.txt", a line
        // "NNNNNN MILLISECONDS" for each, its time from the first.
        std::string Recording;
    };

    explicit ControllerFiles(Paths paths) : paths_(std::move(paths)) {}

    void ReportReceived(std::span<const std::uint8_t> report) override;
    void DisplayShown(std::span<const std::uint8_t, protocol::DisplayBytes> display) override;

private:
    void Record(std::span<const std::uint8_t, protocol::DisplayBytes> display);

    Paths paths_;
    int recorded_ = 0;
    std::chrono::steady_clock::time_point firstRecorded_;
    bool recordingFailed_ = false;
    bool reportLogFailed_ = false;  // said once on stderr, then quiet
    bool displayImageFailed_ = false;
};

// The display as the glass shows it: each dot 4 x 4 pixels with a thin gap, lit dots dark on a
// light ground; empty with `error` set when no PNG can be made.
constexpr int DisplayPictureZoom = 4;
std::string DisplayPng(std::span<const std::uint8_t, protocol::DisplayBytes> display, std::string& error);

}  // namespace qelt::platform
