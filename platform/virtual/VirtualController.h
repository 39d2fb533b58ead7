// A virtual display controller on the simulated backend, for users without the hardware.
#pragma once

#include "platform/HidPlatform.h"
#include "platform/simulated/SimulatedHid.h"
#include "protocol/ControllerProtocol.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qelt::platform {

// One controller (TargetVendorId:TargetProductId, output reports of ReportLength bytes); QELT_VIRTUAL_LOG and
// QELT_VIRTUAL_DISPLAY name its report log and display picture.
std::unique_ptr<HidPlatform> CreateVirtualControllerPlatform();

// The interface the virtual controller shows to the search.
constexpr const char* VirtualControllerPath = "/dev/qelt-virtual";
SimulatedInterface VirtualControllerInterface();

// Decodes the reports the controller receives: a command, and for LCD and Eprom the 32 image
// blocks that follow it, whatever their bytes.
class VirtualController {
public:
    static constexpr std::size_t DisplayBytes = protocol::DisplayBytes;
    static constexpr std::size_t EepromBytes = protocol::EepromBytes;

    enum class CommandKind { None, Lcd, Eprom, ShowEprom, Unknown };
    struct Command {
        CommandKind Kind = CommandKind::None;
        std::array<std::uint8_t, protocol::CommandLength> Bytes{};  // payload bytes 0..5
    };

    // Files to keep up to date; an empty path keeps none.
    struct Files {
        std::string ReportLog;     // every report as a line of upper-case hex, appended
        std::string DisplayImage;  // a PNG of the display after each LCD image
    };

    explicit VirtualController(Files files = {});

    // One report as written, report ID first.
    void Receive(std::span<const std::uint8_t> report);

    // Page image as on the wire: byte n = 128 * page + column, bit k = row 8 * page + k.
    const std::array<std::uint8_t, DisplayBytes>& Display() const { return display_; }
    const std::vector<std::uint8_t>& Eeprom() const { return eeprom_; }
    // The last report received while no image was expected.
    const Command& LastCommand() const { return lastCommand_; }
    const std::vector<std::vector<std::uint8_t>>& ReportsReceived() const { return reports_; }
    // Image blocks still expected for the command last received; 0 when idle.
    int BlocksPending() const { return blocksPending_; }

private:
    void ReceiveCommand(std::span<const std::uint8_t> report);
    void ReceiveBlock(std::span<const std::uint8_t> report);
    void AppendToReportLog(std::span<const std::uint8_t> report);
    void SaveDisplayImage();

    Files files_;
    std::array<std::uint8_t, DisplayBytes> display_{};
    std::vector<std::uint8_t> eeprom_ = std::vector<std::uint8_t>(EepromBytes, 0);
    Command lastCommand_;
    std::vector<std::vector<std::uint8_t>> reports_;

    // The image being received.
    std::array<std::uint8_t, DisplayBytes> incoming_{};
    int blocksPending_ = 0;
    int blocksReceived_ = 0;
    CommandKind incomingFor_ = CommandKind::None;
    std::size_t eepromStart_ = 0;

    bool reportLogFailed_ = false;     // said once on stderr, then quiet
    bool displayImageFailed_ = false;
};

// The simulated backend with the virtual controller plugged in and listening to every report.
class VirtualControllerPlatform final : public SimulatedHid {
public:
    explicit VirtualControllerPlatform(VirtualController::Files files = {});
    VirtualControllerPlatform(const VirtualControllerPlatform&) = delete;
    VirtualControllerPlatform& operator=(const VirtualControllerPlatform&) = delete;

    VirtualController& Controller() { return controller_; }

private:
    VirtualController controller_;
};

// The display as a 128 x 64 greyscale PNG, lit dots white on black.
std::vector<std::uint8_t> DisplayPng(const std::array<std::uint8_t, VirtualController::DisplayBytes>& display);

}  // namespace qelt::platform
