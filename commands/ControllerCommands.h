// The controller's commands: LCD, Eprom and Show Eprom, and the image transfer that follows the first two.
#pragma once

#include "device/DeviceLink.h"
#include "image/preview/DisplayImage.h"
#include "protocol/ControllerProtocol.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qelt::commands {

// The slot field as the Eprom button sees it (the combo box's text and selected item).
class SlotField {
public:
    virtual ~SlotField() = default;
    virtual std::string Text() const = 0;
    virtual int ListIndex() const = 0;  // -1 when no item is selected
    virtual void SetListIndex(int index) = 0;
};

// TextToNumber(text) * 1024 / 256, rounded half to even; nullopt outside 0..255 or when unreadable.
std::optional<std::uint8_t> SlotByte(std::string_view slotText);

// Says that `slotText` names no slot that can be sent, and what to choose instead.
std::string SlotOutOfRangeText(std::string_view slotText);

class ControllerCommands {
public:
    ControllerCommands(device::DeviceLink& link, const image::DisplayBuffer& displayBuffer, SlotField& slotField);

    void Lcd();
    // Returns false (nothing sent) when the slot text is out of range; a plain line in the log says so.
    bool Eprom();
    void ShowEprom();
    void SendDisplayImage();

private:
    device::DeviceLink& link_;
    const image::DisplayBuffer& displayBuffer_;
    SlotField& slotField_;
};

}  // namespace qelt::commands
