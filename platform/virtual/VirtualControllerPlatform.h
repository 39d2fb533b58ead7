// The virtual controller as a HID backend: one interface whose reports go to the controller.
#pragma once

#include "platform/HidPlatform.h"
#include "platform/interfaceset/EmulatedInterface.h"
#include "platform/interfaceset/EmulatedInterfaceSet.h"
#include "platform/virtual/ControllerFiles.h"
#include "platform/virtual/InterruptEndpoint.h"
#include "platform/virtual/VirtualController.h"

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace qelt::platform {

// One controller (TargetVendorId:TargetProductId, reports of ReportLength bytes); QELT_VIRTUAL_LOG,
// QELT_VIRTUAL_DISPLAY and QELT_VIRTUAL_RECORD name its report log, display picture and recording,
// and QELT_VIRTUAL_TIMING=bus has it take reports at the real bus's pace.
std::unique_ptr<HidPlatform> CreateVirtualControllerPlatform();

// The interface the virtual controller shows to the search.
constexpr const char* VirtualControllerPath = "/dev/qelt-virtual";
// Returns a separate description by value, so a caller can alter its copy, to simulate a variant
// for instance, without touching a running platform.
EmulatedInterface VirtualControllerInterface();

class VirtualControllerPlatform final : public EmulatedInterfaceSet {
public:
    // With `bus`, each write waits until its report is taken in a frame of that bus, as the
    // controller's interrupt endpoint takes them.
    explicit VirtualControllerPlatform(ControllerFiles::Paths files = {}, BusClock* bus = nullptr);
    VirtualControllerPlatform(const VirtualControllerPlatform&) = delete;
    VirtualControllerPlatform& operator=(const VirtualControllerPlatform&) = delete;

    // The reference is valid only as long as this platform lives.
    VirtualController& Controller() { return controller_; }

    Handle CreateFileA(const char* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                       const SecurityAttributes* security, std::uint32_t creationDisposition,
                       std::uint32_t flagsAndAttributes, Handle templateFile) override;
    std::int32_t CloseHandle(Handle handle) override;
    std::int32_t HidD_GetAttributes(Handle device, DeviceAttributes& attributes) override;
    std::int32_t HidD_GetPreparsedData(Handle device, PreparsedDataHandle& preparsedData) override;
    std::int32_t HidP_GetCaps(PreparsedDataHandle preparsedData, HidpCaps& capabilities) override;
    std::int32_t HidP_GetValueCaps(HidpReportType reportType, std::uint8_t* valueCaps, std::uint16_t& valueCapsLength,
                                   PreparsedDataHandle preparsedData) override;
    std::int32_t HidD_FreePreparsedData(PreparsedDataHandle preparsedData) override;
    Handle CreateEventA(const SecurityAttributes* security, std::int32_t manualReset, std::int32_t initialState,
                        const char* name) override;
    std::int32_t WriteFile(Handle file, const std::uint8_t* buffer, std::uint32_t length, std::uint32_t* bytesWritten,
                           Overlapped* overlapped) override;

protected:
    std::uint32_t PresentInterfaces(const Guid& classGuid, std::vector<SetMember>& members) override;
    // Numbers given to the base class come from the same counter as the others, so they cannot
    // match a device or event handle.
    Handle NewHandle() override { return nextHandle_++; }

private:
    const EmulatedInterface interface_ = VirtualControllerInterface();
    ControllerFiles files_;
    VirtualController controller_{&files_};
    std::map<Handle, bool> devices_;  // open device handle -> opened for overlapped access
    std::set<Handle> events_;
    std::set<PreparsedDataHandle> preparsed_;
    Handle nextHandle_ = 0x100;
    std::optional<InterruptEndpoint> endpoint_;
};

}  // namespace qelt::platform
