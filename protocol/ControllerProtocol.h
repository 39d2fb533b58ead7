// The display controller's protocol: its USB IDs, command bytes, image blocks and EEPROM slots.
#pragma once

#include <array>
#include <cstdint>

namespace qelt::protocol {

// The controller's USB identity.
constexpr std::uint16_t TargetVendorId = 0x2007;
constexpr std::uint16_t TargetProductId = 0x484F;

// The display: 128 x 64 dots as eight pages of 128 column bytes.
constexpr int DisplayWidth = 128;
constexpr int DisplayHeight = 64;
constexpr int DisplayBytes = DisplayWidth * DisplayHeight / 8;

// The command, bytes 0..5 of the payload, each byte by its place.
constexpr int CommandMarkIndex = 0;      // always CommandMark
constexpr int CommandCodeIndex = 1;      // which command: CommandLcd, CommandEprom or CommandShowEprom
constexpr int CommandZeroIndex2 = 2;     // always 0
constexpr int CommandSlotByteIndex = 3;  // the Eprom command's slot byte; 0 in the others
constexpr int CommandZeroIndex4 = 4;     // always 0
constexpr int CommandZeroIndex5 = 5;     // always 0
constexpr int CommandLength = 6;
using Command = std::array<std::uint8_t, CommandLength>;

constexpr std::uint8_t CommandMark = 0x2A;  // '*'
constexpr std::uint8_t CommandLcd = 0x31;
constexpr std::uint8_t CommandEprom = 0x32;
constexpr std::uint8_t CommandShowEprom = 0x33;

// The image that follows an LCD or Eprom command.
constexpr int ImageBlockBytes = 32;
constexpr int ImageBlocks = 32;
static_assert(ImageBlocks * ImageBlockBytes == DisplayBytes);

// The controller's reports: report ID 0 and one image block.
constexpr int ReportLength = 1 + ImageBlockBytes;

// The slot byte counts 256-byte units of the controller's EEPROM; one image spans four of them.
constexpr int SlotByteUnit = 256;
constexpr int SlotByteMax = 255;
constexpr int SlotBytesPerSlot = DisplayBytes / SlotByteUnit;
constexpr int SlotCount = (SlotByteMax + 1) / SlotBytesPerSlot;  // 64
constexpr int HighestSlot = SlotCount - 1;                       // 63
constexpr int EepromBytes = (SlotByteMax + 1) * SlotByteUnit;

}  // namespace qelt::protocol
