#include "platform/interfaceset/EmulatedInterfaceSet.h"

#include "platform/interfaceset/ErrorText.h"

#include <cstring>

namespace qelt::platform {

namespace {
constexpr std::uint32_t DetailHeaderBytes = sizeof(DeviceInterfaceDetailHeader::cbSize);
}  // namespace

void EmulatedInterfaceSet::HidD_GetHidGuid(Guid& hidGuid) {
    Called("HidD_GetHidGuid");
    hidGuid = HidClassGuid();
    Store(0);
}

Handle EmulatedInterfaceSet::SetupDiGetClassDevsA(const Guid& classGuid, const char*, Handle, std::uint32_t flags) {
    Called("SetupDiGetClassDevsA");
    // Only the interface form of the call is emulated.
    if ((flags & DIGCF_DEVICEINTERFACE) == 0) return FailHandle(EINVAL, InvalidHandleValue);
    std::vector<SetMember> members;
    if (const std::uint32_t error = PresentInterfaces(classGuid, members)) return FailHandle(error, InvalidHandleValue);
    const Handle set = NewHandle();
    infoSets_[set] = InfoSet{classGuid, std::move(members)};
    Store(0);
    return set;
}

std::int32_t EmulatedInterfaceSet::SetupDiEnumDeviceInterfaces(Handle deviceInfoSet, void*, const Guid& classGuid,
                                                               std::uint32_t memberIndex, DeviceInterfaceData& data) {
    Called("SetupDiEnumDeviceInterfaces");
    auto set = infoSets_.find(deviceInfoSet);
    if (set == infoSets_.end()) return Fail(EBADF);
    if (data.cbSize != sizeof(DeviceInterfaceData)) return Fail(EINVAL);
    const std::vector<SetMember>& members = set->second.Members;
    if (classGuid != set->second.ClassGuid || memberIndex >= members.size()) return Fail(ENODATA);
    data.InterfaceClassGuid = members[memberIndex].InterfaceClassGuid;
    data.Flags = members[memberIndex].Flags;
    data.Reserved = std::uintptr_t(memberIndex) + 1;  // tells the detail call which member is meant
    return Succeed();
}

std::int32_t EmulatedInterfaceSet::SetupDiGetDeviceInterfaceDetailA(Handle deviceInfoSet,
                                                                    const DeviceInterfaceData& data,
                                                                    std::uint8_t* detail, std::uint32_t detailSize,
                                                                    std::uint32_t* requiredSize, void*) {
    Called("SetupDiGetDeviceInterfaceDetailA");
    auto set = infoSets_.find(deviceInfoSet);
    if (set == infoSets_.end()) return Fail(EBADF);
    const std::vector<SetMember>& members = set->second.Members;
    if (data.Reserved == 0 || data.Reserved > members.size()) return Fail(EINVAL);
    const SetMember& member = members[data.Reserved - 1];
    const std::uint32_t needed = static_cast<std::uint32_t>(DetailHeaderBytes + member.Path.size() + 1);

    // The first step only tells the size, failing as "too small" by design.
    if (detail == nullptr) {
        if (detailSize != 0) return Fail(EINVAL);
        return Fail(SizeQuery(member, needed, requiredSize));
    }
    if (const std::uint32_t error = DetailReadError(member)) return Fail(error);
    if (detailSize < DetailHeaderBytes) return Fail(EINVAL);
    const std::uint32_t cbSize = detail[0] | detail[1] << 8 | detail[2] << 16 | std::uint32_t(detail[3]) << 24;
    if (cbSize != sizeof(DeviceInterfaceDetailHeader)) return Fail(EINVAL);
    if (requiredSize) *requiredSize = needed;
    if (detailSize < needed) return Fail(ENOBUFS);
    std::memcpy(detail + DetailHeaderBytes, member.Path.c_str(), member.Path.size() + 1);
    return Succeed();
}

std::int32_t EmulatedInterfaceSet::SetupDiDestroyDeviceInfoList(Handle deviceInfoSet) {
    Called("SetupDiDestroyDeviceInfoList");
    return infoSets_.erase(deviceInfoSet) ? Succeed() : Fail(EBADF);
}

std::uint32_t EmulatedInterfaceSet::FormatMessageA(std::uint32_t flags, const void*, std::uint32_t messageId,
                                                   std::uint32_t, char* buffer, std::uint32_t size, void*) {
    Called("FormatMessageA");
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0) return static_cast<std::uint32_t>(Fail(EINVAL));
    const std::uint32_t stored = FormatSystemMessage(messageId, buffer, size);
    // errno has no "message not found"; ENOENT (no such entry) is the nearest.
    Store(stored == 0 ? ENOENT : 0);
    return stored;
}

}  // namespace qelt::platform
