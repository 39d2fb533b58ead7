#include "platform/virtual/VirtualController.h"

#include "platform/virtual/PngWriter.h"
#include "protocol/ControllerProtocol.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace qelt::platform {

namespace {

using namespace protocol;

// Payload byte `index` of a report (the byte after the report ID); 0 beyond what arrived.
std::uint8_t PayloadByte(std::span<const std::uint8_t> report, std::size_t index) {
    return index + 1 < report.size() ? report[index + 1] : 0;
}

std::string HexLine(std::span<const std::uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(bytes.size() * 2 + 1);
    for (std::uint8_t b : bytes) {
        line += Digits[b >> 4];
        line += Digits[b & 0xF];
    }
    line += '\n';
    return line;
}

// Writes beside the target and renames, so a reader never sees half a picture.
bool WriteFileWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) std::filesystem::remove(temporary, error);
    return !error;
}

std::string EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

SimulatedInterface VirtualControllerInterface() {
    SimulatedInterface controller;
    controller.Path = VirtualControllerPath;
    controller.VendorID = TargetVendorId;
    controller.ProductID = TargetProductId;
    controller.VersionNumber = 0x0100;
    // One vendor-defined collection with a 32-byte input and a 32-byte output value.
    controller.Caps.Usage = 1;
    controller.Caps.UsagePage = 0xFF00;
    controller.Caps.InputReportByteLength = ReportLength;
    controller.Caps.OutputReportByteLength = ReportLength;
    controller.Caps.NumberLinkCollectionNodes = 1;
    controller.Caps.NumberInputValueCaps = 1;
    controller.Caps.NumberInputDataIndices = 1;
    controller.Caps.NumberOutputValueCaps = 1;
    controller.Caps.NumberOutputDataIndices = 1;
    controller.InputValueCapRecords = 1;
    return controller;
}

std::unique_ptr<HidPlatform> CreateVirtualControllerPlatform() {
    return std::make_unique<VirtualControllerPlatform>(
        VirtualController::Files{EnvironmentText("QELT_VIRTUAL_LOG"), EnvironmentText("QELT_VIRTUAL_DISPLAY")});
}

VirtualControllerPlatform::VirtualControllerPlatform(VirtualController::Files files)
    : SimulatedHid({VirtualControllerInterface()}), controller_(std::move(files)) {
    OnReport = [this](const std::string&, std::span<const std::uint8_t> bytes) { controller_.Receive(bytes); };
}

VirtualController::VirtualController(Files files) : files_(std::move(files)) {}

void VirtualController::Receive(std::span<const std::uint8_t> report) {
    reports_.emplace_back(report.begin(), report.end());
    AppendToReportLog(report);
    if (blocksPending_ > 0)
        ReceiveBlock(report);
    else
        ReceiveCommand(report);
}

void VirtualController::ReceiveCommand(std::span<const std::uint8_t> report) {
    for (std::size_t i = 0; i < lastCommand_.Bytes.size(); ++i) lastCommand_.Bytes[i] = PayloadByte(report, i);
    lastCommand_.Kind = CommandKind::Unknown;
    if (PayloadByte(report, 0) != CommandMark) return;
    switch (PayloadByte(report, 1)) {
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
    for (int j = 0; j < ImageBlockBytes; ++j) incoming_[start + j] = PayloadByte(report, j);
    ++blocksReceived_;
    if (--blocksPending_ > 0) return;

    if (incomingFor_ == CommandKind::Lcd) {
        display_ = incoming_;
        SaveDisplayImage();
    } else {
        for (std::size_t i = 0; i < incoming_.size(); ++i) eeprom_[(eepromStart_ + i) % EepromBytes] = incoming_[i];
    }
    incomingFor_ = CommandKind::None;
}

void VirtualController::AppendToReportLog(std::span<const std::uint8_t> report) {
    if (files_.ReportLog.empty()) return;
    std::ofstream out(files_.ReportLog, std::ios::binary | std::ios::app);
    out << HexLine(report);
    out.flush();
    if (out || reportLogFailed_) return;
    reportLogFailed_ = true;
    std::cerr << "qelt: the virtual controller cannot append to " << files_.ReportLog << "\n";
}

void VirtualController::SaveDisplayImage() {
    if (files_.DisplayImage.empty()) return;
    if (WriteFileWhole(files_.DisplayImage, DisplayPng(display_)) || displayImageFailed_) return;
    displayImageFailed_ = true;
    std::cerr << "qelt: the virtual controller cannot write " << files_.DisplayImage << "\n";
}

std::vector<std::uint8_t> DisplayPng(const std::array<std::uint8_t, VirtualController::DisplayBytes>& display) {
    std::vector<std::uint8_t> grey(std::size_t(DisplayWidth) * DisplayHeight, 0);
    for (int y = 0; y < DisplayHeight; ++y)
        for (int x = 0; x < DisplayWidth; ++x) {
            const std::uint8_t column = display[std::size_t(DisplayWidth) * (y / 8) + x];
            if ((column >> (y % 8)) & 1) grey[std::size_t(y) * DisplayWidth + x] = 255;
        }
    return EncodeGreyPng(DisplayWidth, DisplayHeight, grey);
}

}  // namespace qelt::platform
