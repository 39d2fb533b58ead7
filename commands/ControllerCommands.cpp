#include "commands/ControllerCommands.h"

#include "app/NumberText.h"

#include <cmath>

namespace qelt::commands {

using namespace protocol;

namespace {

static_assert(image::ImageBytes == DisplayBytes);

// Halfway values go to the even neighbour whatever the floating-point rounding mode is.
double RoundHalfToEven(double value) {
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction < 0.5) return lower;
    if (fraction > 0.5) return lower + 1;
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

void WriteCommand(device::DeviceState& state, std::uint8_t command, std::uint8_t slotByte = 0) {
    auto& payload = state.ReportPayload;
    payload[CommandMarkIndex] = CommandMark;
    payload[CommandCodeIndex] = command;
    payload[CommandZeroIndex2] = 0;
    payload[CommandSlotByteIndex] = slotByte;
    payload[CommandZeroIndex4] = 0;
    payload[CommandZeroIndex5] = 0;
}

}  // namespace

std::optional<std::uint8_t> SlotByte(std::string_view slotText) {
    const std::optional<double> number = TextToNumber(slotText);
    if (!number) return std::nullopt;
    const double units = *number * DisplayBytes / SlotByteUnit;
    // Checked before rounding so that huge and infinite values never reach the arithmetic.
    if (!(units >= -1 && units <= SlotByteMax + 1)) return std::nullopt;
    const double rounded = RoundHalfToEven(units);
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
    WriteCommand(link_.State(), CommandLcd);
    link_.SendToDevice();
    if (!link_.State().DeviceDetected) return;
    SendDisplayImage();
}

bool ControllerCommands::Eprom() {
    auto& payload = link_.State().ReportPayload;
    payload[CommandMarkIndex] = CommandMark;
    payload[CommandCodeIndex] = CommandEprom;
    const std::string slotText = slotField_.Text();
    const std::optional<std::uint8_t> slotByte = SlotByte(slotText);
    if (!slotByte) {
        // Selected so that it is in view; the log is trimmed only when a send is attempted.
        device::DiagnosticLog& log = link_.Log();
        log.AddItem("  " + SlotOutOfRangeText(slotText));
        log.SetListIndex(log.ListCount() - 1);
        return false;
    }
    WriteCommand(link_.State(), CommandEprom, *slotByte);
    link_.SendToDevice();
    if (!link_.State().DeviceDetected) return true;
    SendDisplayImage();
    const int position = slotField_.ListIndex();
    slotField_.SetListIndex(position < 0 ? 0 : position + 1);
    return true;
}

void ControllerCommands::ShowEprom() {
    WriteCommand(link_.State(), CommandShowEprom);
    link_.SendToDevice();
}

void ControllerCommands::SendDisplayImage() {
    for (int b = 0; b < ImageBlocks; ++b) {
        auto& payload = link_.State().ReportPayload;
        for (int j = 0; j < ImageBlockBytes; ++j) payload[j] = displayBuffer_[1 + ImageBlockBytes * b + j];
        link_.SendToDevice();
        if (!link_.State().DeviceDetected) return;
    }
}

}  // namespace qelt::commands
