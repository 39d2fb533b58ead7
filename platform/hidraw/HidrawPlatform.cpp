#include "platform/hidraw/HidrawPlatform.h"

#include "platform/interfaceset/EmulatedInterfaceSet.h"
#include "platform/hidraw/BoundedWrite.h"
#include "platform/hidraw/ReportDescriptor.h"
#include "platform/hidraw/SysfsTree.h"
#include "platform/hidraw/ValueCapsRecord.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace qelt::platform {

namespace {

using namespace hidraw;

// Information sets and preparsed data get values above the largest descriptor the kernel allows.
constexpr Handle FirstOwnHandle = 0x40000000;

// An fd below 3 would pass for a standard stream, and 0 for "no handle": move it up.
int AwayFromStandardStreams(int fd) {
    // A descriptor of 1, for example, is duplicated to the lowest free number from 3 up and the
    // original closed. The errno of the duplication is kept across close, so a failure there
    // reaches the caller as -1 with its own cause.
    if (fd < 0 || fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}

class HidrawPlatform final : public EmulatedInterfaceSet {
public:
    explicit HidrawPlatform(WriteLimits limits)
        : roots_(RootsFromEnvironment()), limits_(limits), stalled_(limits.Quiet) {}
    ~HidrawPlatform() override {
        for (const auto& [fd, path] : openFds_) close(static_cast<int>(fd));
    }

    Handle CreateFileA(const char* fileName, std::uint32_t desiredAccess, std::uint32_t, const SecurityAttributes*,
                       std::uint32_t, std::uint32_t flagsAndAttributes, Handle) override {
        if (fileName == nullptr) return FailHandle(EFAULT, InvalidHandleValue);
        const bool read = (desiredAccess & GENERIC_READ) != 0;
        const bool write = (desiredAccess & GENERIC_WRITE) != 0;
        // A request for neither read nor write access opens the node read-only.
        int flags = (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
        flags |= O_CLOEXEC;
        if ((flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0) flags |= O_NONBLOCK;
        // Never O_CREAT: only nodes that exist are opened.
        const int fd = AwayFromStandardStreams(open(fileName, flags));
        const int error = fd < 0 ? errno : 0;
        // Overwritten by each open of this path, so a later success or a different error clears an
        // earlier denial; OpenDeniedFor relies on this.
        lastOpenDenied_[fileName] = error == EACCES || error == EPERM;
        Store(static_cast<std::uint32_t>(error));
        if (fd < 0) return InvalidHandleValue;
        openFds_[fd] = fileName;
        return fd;
    }

    // Only descriptors this layer opened are closed: 0, -1 or a stranger's fd is refused untouched.
    std::int32_t CloseHandle(Handle handle) override {
        auto open = openFds_.find(handle);
        if (open == openFds_.end()) return Fail(EBADF);
        openFds_.erase(open);
        stalled_.Forget(handle);
        // The descriptor is released even when close reports an error.
        return close(static_cast<int>(handle)) == 0 ? Succeed() : Fail(errno);
    }

    std::int32_t HidD_GetAttributes(Handle device, DeviceAttributes& attributes) override {
        std::string name;
        // InterfaceOf returns its errno instead of storing it, so the caller passes it on through
        // Fail.
        if (const std::int32_t error = InterfaceOf(device, name)) return Fail(error);
        const InterfaceIdentity identity = ReadInterfaceIdentity(roots_, name);
        if (!identity.Id) return Fail(identity.IdError);
        attributes.VendorID = identity.Id->Vendor;
        attributes.ProductID = identity.Id->Product;
        attributes.VersionNumber = identity.Version;
        return Succeed();
    }

    std::int32_t HidD_GetPreparsedData(Handle device, PreparsedDataHandle& preparsedData) override {
        std::string name;
        if (const std::int32_t error = InterfaceOf(device, name)) return Fail(error);
        const FileBytes descriptor = ReadReportDescriptor(roots_, name);
        if (descriptor.Error != 0) return Fail(descriptor.Error);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(descriptor.Bytes.data());
        std::optional<ParsedDescriptor> parsed = ParseReportDescriptor({bytes, descriptor.Bytes.size()});
        // The descriptor could be read but not parsed; no handle is issued and preparsedData keeps
        // its value.
        if (!parsed) return Fail(EBADMSG);
        // The parsed result is independent of the device handle, so it stays usable after that
        // handle is closed and lasts until HidD_FreePreparsedData.
        preparsedData = nextOwnHandle_++;
        preparsed_[preparsedData] = std::move(*parsed);
        return Succeed();
    }

    // The parser calls answer through their status and leave the last-error code as it was.
    std::int32_t HidP_GetCaps(PreparsedDataHandle preparsedData, HidpCaps& capabilities) override {
        auto found = preparsed_.find(preparsedData);
        if (found == preparsed_.end()) return HIDP_STATUS_INVALID_PREPARSED_DATA;
        capabilities = found->second.Caps;
        return HIDP_STATUS_SUCCESS;
    }

    std::int32_t HidP_GetValueCaps(HidpReportType reportType, std::uint8_t* valueCaps, std::uint16_t& valueCapsLength,
                                   PreparsedDataHandle preparsedData) override {
        auto found = preparsed_.find(preparsedData);
        if (found == preparsed_.end()) return HIDP_STATUS_INVALID_PREPARSED_DATA;
        static const std::vector<ValueCap> None;
        const bool known = reportType >= HidP_Input && reportType <= HidP_Feature;
        const std::vector<ValueCap>& caps = known ? found->second.ValueCaps[reportType] : None;
        const std::size_t given = valueCaps ? std::min<std::size_t>(valueCapsLength, caps.size()) : 0;
        for (std::size_t i = 0; i < given; ++i) WriteValueCapsRecord(caps[i], valueCaps + i * HidpValueCapsSize);
        const bool tooSmall = valueCapsLength < caps.size();
        valueCapsLength = static_cast<std::uint16_t>(given);
        return tooSmall ? HIDP_STATUS_BUFFER_TOO_SMALL : HIDP_STATUS_SUCCESS;
    }

    std::int32_t HidD_FreePreparsedData(PreparsedDataHandle preparsedData) override {
        return preparsed_.erase(preparsedData) ? Succeed() : Fail(EBADF);
    }

    // Created signalled; the manual-reset flag and the name have no meaning for an eventfd.
    Handle CreateEventA(const SecurityAttributes*, std::int32_t, std::int32_t, const char*) override {
        const int fd = AwayFromStandardStreams(eventfd(1, EFD_CLOEXEC));
        // Failure is reported as handle 0, which cannot be mistaken for an event because
        // descriptors below 3 are moved up.
        if (fd < 0) return FailHandle(errno, 0);
        openFds_[fd] = std::string();
        Store(0);
        return fd;
    }

    // One write of exactly `length` bytes; the kernel takes a report whole or not at all.
    std::int32_t WriteFile(Handle file, const std::uint8_t* buffer, std::uint32_t length, std::uint32_t* bytesWritten,
                           Overlapped*) override {
        if (openFds_.find(file) == openFds_.end()) return Fail(EBADF);
        if (bytesWritten) *bytesWritten = 0;
        if (buffer == nullptr && length != 0) return Fail(EFAULT);
        if (stalled_.Refuse(file, StalledHandles::Clock::now())) return Fail(ETIMEDOUT);
        const ssize_t written = WriteWithin(static_cast<int>(file), buffer, length, limits_.Wait);
        if (written < 0) {
            const int error = errno;
            if (error == ETIMEDOUT) stalled_.Stalled(file, StalledHandles::Clock::now());
            return Fail(error);
        }
        if (bytesWritten) *bytesWritten = static_cast<std::uint32_t>(written);
        return Succeed();
    }

    bool OpenDeniedFor(const char* path, std::uint16_t vendorId, std::uint16_t productId) override {
        if (path == nullptr) return false;
        // The lookup matches the exact string given to CreateFileA; a path not opened through this
        // object counts as not denied.
        auto denied = lastOpenDenied_.find(path);
        if (denied == lastOpenDenied_.end() || !denied->second) return false;
        const std::string name = HidrawNameOfNode(path);
        if (name.empty()) return false;
        const InterfaceIdentity identity = ReadInterfaceIdentity(roots_, name);
        // The identity is looked up by interface name without a handle, since the open in question
        // has failed. A denial counts only if both IDs match the device asked about.
        return identity.Id && identity.Id->Vendor == vendorId && identity.Id->Product == productId;
    }

protected:
    std::uint32_t PresentInterfaces(const Guid& classGuid, std::vector<SetMember>& members) override {
        // Another class gives an empty set rather than an error, so its enumeration ends at index
        // 0 with ENODATA.
        if (classGuid != HidInterfaceClassGuid) return 0;
        HidrawListing listing = ListHidrawNodes(roots_);
        if (listing.Error != 0) return static_cast<std::uint32_t>(listing.Error);
        // Only the path is given; class and flags keep the defaults of SetMember.
        for (const std::string& name : listing.Names) members.push_back(SetMember{NodePath(roots_, name)});
        return 0;
    }
    // Draws on the same counter as preparsed data, so a set and a parsed descriptor do not share a
    // value.
    Handle NewHandle() override { return nextOwnHandle_++; }

private:
    // The hidrawN behind a handle this layer opened; an errno when there is none.
    std::int32_t InterfaceOf(Handle handle, std::string& name) const {
        auto open = openFds_.find(handle);
        if (open == openFds_.end()) return EBADF;
        name = HidrawNameOfNode(open->second);
        return name.empty() ? ENOTTY : 0;  // what the hidraw ioctls say of any other file
    }

    // These int forms hide the base class ones, letting errno values be passed without a cast at
    // each call.
    std::int32_t Fail(int error) { return EmulatedInterfaceSet::Fail(static_cast<std::uint32_t>(error)); }
    Handle FailHandle(int error, Handle value) {
        return EmulatedInterfaceSet::FailHandle(static_cast<std::uint32_t>(error), value);
    }

    HidrawRoots roots_;
    std::map<Handle, std::string> openFds_;  // fd -> the path it was opened by ("" for events)
    std::map<PreparsedDataHandle, ParsedDescriptor> preparsed_;
    std::map<std::string, bool> lastOpenDenied_;  // path -> its last open failed for want of rights
    WriteLimits limits_;
    StalledHandles stalled_;
    Handle nextOwnHandle_ = FirstOwnHandle;
};

}  // namespace

std::unique_ptr<HidPlatform> CreateHidrawPlatform(hidraw::WriteLimits limits) {
    return std::make_unique<HidrawPlatform>(limits);
}

}  // namespace qelt::platform
