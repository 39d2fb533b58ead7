// The interface set as the Linux-side backends emulate it: enumeration, the two-step detail call, error texts.
#pragma once

#include "platform/HidPlatform.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qelt::platform {

// One interface as an information set holds it.
struct SetMember {
    std::string Path;
    Guid InterfaceClassGuid = HidInterfaceClassGuid;
    std::uint32_t Flags = 1;  // SPINT_ACTIVE
    std::size_t Key = 0;      // the backend's own reference to the interface
};

// The calls every emulating backend makes alike; each backend supplies its interfaces and devices.
// Error codes are errno values, and every call stores the last-error code as HidPlatform says.
class EmulatedInterfaceSet : public HidPlatform {
public:
    void HidD_GetHidGuid(Guid& hidGuid) override;
    // The interfaces present now; the set does not follow later plugging.
    Handle SetupDiGetClassDevsA(const Guid& classGuid, const char* enumerator, Handle hwndParent,
                                std::uint32_t flags) override;
    std::int32_t SetupDiEnumDeviceInterfaces(Handle deviceInfoSet, void* deviceInfoData, const Guid& classGuid,
                                             std::uint32_t memberIndex, DeviceInterfaceData& data) override;
    std::int32_t SetupDiGetDeviceInterfaceDetailA(Handle deviceInfoSet, const DeviceInterfaceData& data,
                                                  std::uint8_t* detail, std::uint32_t detailSize,
                                                  std::uint32_t* requiredSize, void* deviceInfoData) override;
    std::int32_t SetupDiDestroyDeviceInfoList(Handle deviceInfoSet) override;
    std::uint32_t FormatMessageA(std::uint32_t flags, const void* source, std::uint32_t messageId,
                                 std::uint32_t languageId, char* buffer, std::uint32_t size, void* arguments) override;
    std::uint32_t GetLastError() const override { return lastError_; }

protected:
    // Fills `members` with the interfaces of `classGuid` present now; returns 0, or the errno of a
    // listing that failed.
    virtual std::uint32_t PresentInterfaces(const Guid& classGuid, std::vector<SetMember>& members) = 0;
    // A handle value for a new information set, from the backend's own series.
    virtual Handle NewHandle() = 0;
    virtual Guid HidClassGuid() const { return HidInterfaceClassGuid; }
    // Told the name of every call above before it is carried out.
    virtual void Called(const char* name) { (void)name; }
    // The size query of the detail call: stores the size to report and returns the code it fails with.
    virtual std::uint32_t SizeQuery(const SetMember& member, std::uint32_t neededSize, std::uint32_t* requiredSize) {
        (void)member;
        if (requiredSize) *requiredSize = neededSize;
        return ENOBUFS;
    }
    // A code for the detail read to fail with before it writes anything; 0 lets it go ahead.
    virtual std::uint32_t DetailReadError(const SetMember& member) {
        (void)member;
        return 0;
    }

    void Store(std::uint32_t error) { lastError_ = error; }
    std::int32_t Fail(std::uint32_t error) {
        Store(error);
        return 0;
    }
    Handle FailHandle(std::uint32_t error, Handle value) {
        Store(error);
        return value;
    }
    std::int32_t Succeed() {
        Store(0);
        return 1;
    }

private:
    struct InfoSet {
        Guid ClassGuid;
        std::vector<SetMember> Members;
    };
    std::map<Handle, InfoSet> infoSets_;
    std::uint32_t lastError_ = 0;
};

}  // namespace qelt::platform
