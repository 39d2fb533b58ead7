// A scripted HID backend: a set of interfaces with their identities, capabilities and failures to inject.
#pragma once

#include "platform/interfaceset/EmulatedInterface.h"
#include "platform/interfaceset/EmulatedInterfaceSet.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qelt::platform {

struct SimulatedInterface : EmulatedInterface {
    SimulatedInterface() = default;
    // An interface as described elsewhere (the virtual controller's, say), with no failure injected.
    SimulatedInterface(const EmulatedInterface& described) : EmulatedInterface(described) {}

    // Failures to inject; an errno value of 0 means the call succeeds.
    std::uint32_t OpenError = 0;                      // CreateFileA
    std::uint32_t OverlappedOpenError = 0;            // CreateFileA with FILE_FLAG_OVERLAPPED only
    std::uint32_t AttributesError = 0;                // HidD_GetAttributes
    std::optional<std::uint32_t> ReportedDetailSize;  // the size query reports this instead of the true size
    bool SizeQueryStoresNothing = false;              // the size query fails without storing a size
    std::uint32_t DetailReadError = 0;                // the detail read fails and writes nothing
    std::uint32_t PreparsedDataError = 0;             // HidD_GetPreparsedData
    std::uint32_t WriteError = 0;                     // WriteFile fails, writes nothing
    std::optional<std::uint32_t> ShortWrite;          // WriteFile succeeds but writes only this many bytes
};

class SimulatedHid : public EmulatedInterfaceSet {
public:
    struct WrittenReport {
        std::string Path;
        std::vector<std::uint8_t> Bytes;  // as handed to WriteFile, report ID first
    };
    // The arguments of one CreateFileA call and the handle it returned.
    struct OpenCall {
        std::string Path;
        std::uint32_t DesiredAccess = 0;
        std::uint32_t ShareMode = 0;
        std::uint32_t SecurityLength = 0;  // nLength of the security record, 0 when none was given
        std::uint32_t CreationDisposition = 0;
        std::uint32_t FlagsAndAttributes = 0;
        Handle Result = 0;
    };

    explicit SimulatedHid(std::vector<SimulatedInterface> interfaces = {});

    std::vector<SimulatedInterface>& Interfaces() { return interfaces_; }

    // The class GUID HidD_GetHidGuid gives; only interfaces of this class are enumerated.
    Guid HidGuid = HidInterfaceClassGuid;

    // Failures beyond one interface.
    std::uint32_t ClassDevsError = 0;    // SetupDiGetClassDevsA returns InvalidHandleValue
    std::uint32_t CreateEventError = 0;  // CreateEventA returns 0

    // What happened.
    const std::vector<WrittenReport>& Reports() const { return reports_; }
    // Names of the platform calls in the order they were made ("CreateFileA", "WriteFile", ...).
    const std::vector<std::string>& Calls() const { return calls_; }
    int OpenHandles() const;                                    // device handles open right now
    int CloseOfClosedHandle() const { return closeOfClosed_; }  // CloseHandle on a handle already closed
    int EnumerationCalls() const { return enumerationCalls_; }
    const std::vector<OpenCall>& Opens() const { return opens_; }
    // Every value handed to CloseHandle, in order, whether or not the close succeeded.
    const std::vector<Handle>& CloseArguments() const { return closeArguments_; }
    int LivePreparsedData() const { return static_cast<int>(preparsed_.size()); }

    // Called for every report written in full or in part, with the bytes that went out.
    std::function<void(const std::string& path, std::span<const std::uint8_t> bytes)> OnReport;

    // HidPlatform.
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
    bool OpenDeniedFor(const char* path, std::uint16_t vendorId, std::uint16_t productId) override;

protected:
    std::uint32_t PresentInterfaces(const Guid& classGuid, std::vector<SetMember>& members) override;
    Handle NewHandle() override { return nextHandle_++; }
    Guid HidClassGuid() const override { return HidGuid; }
    void Called(const char* name) override;
    std::uint32_t SizeQuery(const SetMember& member, std::uint32_t neededSize, std::uint32_t* requiredSize) override;
    std::uint32_t DetailReadError(const SetMember& member) override;

private:
    std::vector<SimulatedInterface> interfaces_;
    std::vector<WrittenReport> reports_;
    std::vector<std::string> calls_;
    std::vector<OpenCall> opens_;
    std::vector<Handle> closeArguments_;
    std::map<Handle, std::size_t> openHandles_;  // handle -> interface index (SIZE_MAX for events)
    std::map<Handle, bool> everOpened_;          // every device or event handle handed out
    std::map<PreparsedDataHandle, std::size_t> preparsed_;
    Handle nextHandle_ = 0x100;
    int closeOfClosed_ = 0;
    int enumerationCalls_ = 0;
    std::map<std::string, bool> lastOpenDenied_;  // path -> its last open failed for want of rights

    const SimulatedInterface* DeviceOf(Handle handle) const;  // null unless an open device handle
};

}  // namespace qelt::platform
