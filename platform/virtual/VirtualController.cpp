#include "platform/virtual/VirtualController.h"

namespace qelt::platform {

namespace {

using namespace protocol;

// Payload byte `index` of a report (the byte after the report ID); 0 beyond what arrived.
std::uint8_t PayloadByte(std::span<const std::uint8_t> report, std::size_t index) {
    return index + 1 < report.size() ? report[index + 1] : 0;
}

}  // namespace

void VirtualController::Receive(std::span<const std::uint8_t> report) {
    reports_.emplace_back(report.begin(), report.end());
    if (listener_) listener_->ReportReceived(report);
    if (blocksPending_ > 0)
        ReceiveBlock(report);
    else
        ReceiveCommand(report);
}

void VirtualController::ReceiveCommand(std::span<const std::uint8_t> report) {
    for (std::size_t i = 0; i < lastCommand_.Bytes.size(); ++i) lastCommand_.Bytes[i] = PayloadByte(report, i);
    lastCommand_.Kind = CommandKind::Unknown;
    if (PayloadByte(report, CommandMarkIndex) != CommandMark) return;
    switch (PayloadByte(report, CommandCodeIndex)) {
        case CommandLcd:
            lastCommand_.Kind = CommandKind::Lcd;
            break;
        case CommandEprom:
            lastCommand_.Kind = CommandKind::Eprom;
            eepromStart_ = std::size_t(PayloadByte(report, CommandSlotByteIndex)) * SlotByteUnit;
            break;
        case CommandShowEprom:
            // What the real controller shows then is its own business; the display stays as it is.
            lastCommand_.Kind = CommandKind::ShowEprom;
            return;
        default:
            return;
    }
    incomingFor_ = lastCommand_.Kind;
    blocksPending_ = ImageBlocks;
    blocksReceived_ = 0;
}

void VirtualController::ReceiveBlock(std::span<const std::uint8_t> report) {
    // Blocks carry no marker: their place after the command is all that counts.
    const std::size_t start = std::size_t(blocksReceived_) * ImageBlockBytes;
    for (int j = 0; j < ImageBlockBytes; ++j) incoming_[start + std::size_t(j)] = PayloadByte(report, std::size_t(j));
    ++blocksReceived_;
    if (--blocksPending_ > 0) return;

    if (incomingFor_ == CommandKind::Lcd) {
        display_ = incoming_;
        if (listener_) listener_->DisplayShown(display_);
    } else {
        for (std::size_t i = 0; i < incoming_.size(); ++i) eeprom_[(eepromStart_ + i) % EepromBytes] = incoming_[i];
    }
    incomingFor_ = CommandKind::None;
}

}  // namespace qelt::platform
