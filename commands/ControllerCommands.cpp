#include "commands/ControllerCommands.h"

#include "app/NumberText.h"

#include <cmath>
#include <span>

namespace qelt::commands {

using namespace protocol;

namespace {

// Halfway values go to the even neighbour whatever the floating-point rounding mode is.
double RoundHalfToEven(double value) {
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction < 0.5) return lower;
    if (fraction > 0.5) return lower + 1;
    // An exact half: 1.5 goes to 2 and 0.5 to 0; -0.5 has the floor -1, which is odd, so it goes
    // up to 0.
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

// Every command has the same six bytes; only Eprom fills the slot byte.
Command MakeCommand(std::uint8_t code, std::uint8_t slotByte = 0) {
    Command command{};
    command[CommandMarkIndex] = CommandMark;
    command[CommandCodeIndex] = code;
    command[CommandZeroIndex2] = 0;
    command[CommandSlotByteIndex] = slotByte;
    command[CommandZeroIndex4] = 0;
    command[CommandZeroIndex5] = 0;
    return command;
}

}  // namespace

std::optional<std::uint8_t> SlotByte(std::string_view slotText) {
    const std::optional<double> number = TextToNumber(slotText);
    if (!number) return std::nullopt;
    const double units = *number * DisplayBytes / SlotByteUnit;
    // Checked before rounding so that huge and infinite values never reach the arithmetic.
    if (!(units >= -1 && units <= SlotByteMax + 1)) return std::nullopt;
    const double rounded = RoundHalfToEven(units);
    // The margin of one unit above leaves the edges to the rounding: -0.5 becomes 0 and passes,
    // 255.5 becomes 256 and is refused.
    if (rounded < 0 || rounded > SlotByteMax) return std::nullopt;
    return static_cast<std::uint8_t>(rounded);
}

std::string SlotOutOfRangeText(std::string_view slotText) {
    return "Slot \"" + std::string(slotText) + "\" is out of range: choose a slot from 0 to " +
           std::to_string(HighestSlot) + " (slot byte 0 to " + std::to_string(SlotByteMax) + "); nothing was sent.";
}

ControllerCommands::ControllerCommands(device::DeviceLink& link, const image::DisplayBuffer& displayBuffer,
                                       SlotField& slotField)
    : link_(link), displayBuffer_(displayBuffer), slotField_(slotField) {}

void ControllerCommands::Lcd() {
    link_.SendCommand(MakeCommand(CommandLcd));
    if (!link_.Found()) return;
    SendDisplayImage();
}

bool ControllerCommands::Eprom() {
    // The slot is read before any byte of the command is made, so a refused one leaves the link untouched.
    const std::string slotText = slotField_.Text();
    const std::optional<std::uint8_t> slotByte = SlotByte(slotText);
    if (!slotByte) {
        // Selected so that it is in view; the log is trimmed only when a send is attempted.
        device::DiagnosticLog& log = link_.Log();
        log.AddItem("  " + SlotOutOfRangeText(slotText));
        log.SetListIndex(log.ListCount() - 1);
        return false;
    }
    link_.SendCommand(MakeCommand(CommandEprom, *slotByte));
    if (!link_.Found()) return true;
    SendDisplayImage();
    const int position = slotField_.ListIndex();
    slotField_.SetListIndex(position < 0 ? 0 : position + 1);
    return true;
}

void ControllerCommands::ShowEprom() { link_.SendCommand(MakeCommand(CommandShowEprom)); }

void ControllerCommands::SendDisplayImage() {
    for (int b = 0; b < ImageBlocks; ++b) {
        const std::size_t first = 1 + std::size_t(ImageBlockBytes) * std::size_t(b);
        link_.SendBlock(std::span<const std::uint8_t, ImageBlockBytes>(displayBuffer_.data() + first, ImageBlockBytes));
        if (!link_.Found()) return;
    }
}

}  // namespace qelt::commands
