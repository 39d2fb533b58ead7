// The command layer on the simulated backend: a link, a slot field, and a display buffer with a pattern.
#pragma once

#include "commands/ControllerCommands.h"
#include "device/DeviceLink.h"
#include "device/DiagnosticLog.h"
#include "testing/device/DeviceLinkProbe.h"
#include "testing/simulated/SimulatedHid.h"
#include "platform/virtual/VirtualControllerPlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qelt::testing {

using Bytes = std::vector<std::uint8_t>;

// The slot combo box: a text and the position of the selected item.
class TestSlot final : public commands::SlotField {
public:
    std::string Text() const override { return text; }
    int ListIndex() const override { return index; }
    void SetListIndex(int newIndex) override { index = newIndex; }

    std::string text = " 0";
    int index = 0;
};

// DisplayBuffer(n) for n = 1..1024: a value that differs between neighbouring bytes and blocks.
inline std::uint8_t Pattern(int n) { return static_cast<std::uint8_t>(n * 37 + n / 256); }

// The report for `payload` as the wire carries it with 33-byte reports: ID 0, payload, zero padding.
inline Bytes Wire(Bytes payload) {
    payload.insert(payload.begin(), 0);
    payload.resize(33, 0);
    return payload;
}

// DisplayBuffer(first .. first + count - 1).
inline Bytes BufferBytes(const image::DisplayBuffer& buffer, int first, int count) {
    return Bytes(buffer.begin() + first, buffer.begin() + first + count);
}

template <typename Hid>
class CommandsFixture : public ::testing::Test {
protected:
    CommandsFixture() {
        // Bytes outside the image hold a marker, so reading past it shows.
        buffer.fill(0xEE);
        for (int n = 1; n <= 1024; ++n) buffer[n] = Pattern(n);
    }

    int Calls(const std::string& name) const {
        int n = 0;
        for (const std::string& call : hid.Calls()) n += call == name;
        return n;
    }
    const Bytes& Report(std::size_t i) const { return hid.Reports().at(i).Bytes; }

    Hid hid;
    device::DiagnosticLog log;
    device::DeviceLink link{hid, log};
    TestSlot slotField;
    image::DisplayBuffer buffer{};
    commands::ControllerCommands buttons{link, buffer, slotField};
};

// A SimulatedHid that starts with the controller plugged in.
class PluggedHid : public platform::SimulatedHid {
public:
    PluggedHid() : SimulatedHid({platform::VirtualControllerInterface()}) {}
};

}  // namespace qelt::testing
