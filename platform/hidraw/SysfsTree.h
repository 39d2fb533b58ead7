// Reading the kernel's description of hidraw interfaces from sysfs: the listing, uevent and bcdDevice.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::platform::hidraw {

// Where sysfs and the device nodes live; tests move both into a temporary tree.
struct HidrawRoots {
    std::string Sysfs = "/sys";
    std::string Dev = "/dev";
};

// QELT_SYSFS_ROOT and QELT_DEV_ROOT, each defaulting when unset or empty.
HidrawRoots RootsFromEnvironment();

// N for a name "hidrawN" (digits only), nullopt for any other name.
std::optional<unsigned> HidrawNumber(std::string_view name);

// The hidrawN entries of class/hidraw in numeric order. A missing class directory is an empty
// list (no hidraw interface present); any other failure leaves its errno in `error`.
struct HidrawListing {
    std::vector<std::string> Names;
    int Error = 0;
};
HidrawListing ListHidrawNodes(const HidrawRoots& roots);

// The device node of an interface: Dev + "/" + name.
std::string NodePath(const HidrawRoots& roots, const std::string& name);
// The HID device directory (holding uevent and report_descriptor) of hidrawN.
std::string HidDeviceDir(const HidrawRoots& roots, const std::string& name);
// The hidrawN name of a node path ("/dev/hidraw3" gives "hidraw3"), empty when it is none.
std::string HidrawNameOfNode(std::string_view path);

// A whole file of at most `limit` bytes, read without waiting; Error holds errno, EFBIG when the
// file is longer, EAGAIN when it has nothing to give yet. A relative `path` is taken from the
// open `directory`.
struct FileBytes {
    std::string Bytes;
    int Error = 0;
};
FileBytes ReadSmallFile(const std::string& path, std::size_t limit, int directory = AT_FDCWD);

// The value of KEY=value in uevent text, nullopt when the key is absent.
std::optional<std::string> UeventValue(std::string_view uevent, std::string_view key);

// HID_ID's value "BBBB:VVVVVVVV:PPPPPPPP" (hex); nullopt when malformed or an ID exceeds 16 bits.
struct HidId {
    std::uint16_t Bus = 0;
    std::uint16_t Vendor = 0;
    std::uint16_t Product = 0;
};
std::optional<HidId> ParseHidId(std::string_view value);

// bcdDevice's text ("%04x\n"); nullopt when it is not one to four hex digits.
std::optional<std::uint16_t> ParseBcdDevice(std::string_view text);

// The facts of one interface as sysfs gives them; Error fields hold errno (0 when read).
struct InterfaceIdentity {
    std::optional<HidId> Id;
    int IdError = 0;                  // ENODATA when uevent has no HID_ID, EBADMSG when it is malformed
    std::optional<std::string> Name;  // HID_NAME
    std::uint16_t Version = 0;        // bcdDevice of the USB device above, 0 where there is none
};
InterfaceIdentity ReadInterfaceIdentity(const HidrawRoots& roots, const std::string& name);

// The raw report descriptor of hidrawN, at most 4096 bytes (EFBIG beyond).
FileBytes ReadReportDescriptor(const HidrawRoots& roots, const std::string& name);

}  // namespace qelt::platform::hidraw
