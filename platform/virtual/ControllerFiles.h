// The virtual controller's files: its report log and a picture of its display.
#pragma once

#include "platform/virtual/VirtualController.h"

#include <array>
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
    };

    explicit ControllerFiles(Paths paths) : paths_(std::move(paths)) {}

    void ReportReceived(std::span<const std::uint8_t> report) override;
    void DisplayShown(std::span<const std::uint8_t, protocol::DisplayBytes> display) override;

private:
    Paths paths_;
    bool reportLogFailed_ = false;  // said once on stderr, then quiet
    bool displayImageFailed_ = false;
};

// The display as the glass shows it: each dot 4 x 4 pixels with a thin gap, lit dots dark on a
// light ground; empty with `error` set when no PNG can be made.
constexpr int DisplayPictureZoom = 4;
std::string DisplayPng(std::span<const std::uint8_t, protocol::DisplayBytes> display, std::string& error);

}  // namespace qelt::platform
