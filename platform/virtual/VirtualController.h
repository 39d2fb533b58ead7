// The virtual display controller: what it makes of the reports it receives.
#pragma once

#include "protocol/ControllerProtocol.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qelt::platform {

// Told of what the controller receives and shows, for keeping it in files.
class ControllerListener {
public:
    virtual ~ControllerListener() = default;
    virtual void ReportReceived(std::span<const std::uint8_t> report) = 0;
    virtual void DisplayShown(std::span<const std::uint8_t, protocol::DisplayBytes> display) = 0;
};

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

    explicit VirtualController(ControllerListener* listener = nullptr) : listener_(listener) {}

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

    ControllerListener* listener_;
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
};

}  // namespace qelt::platform
