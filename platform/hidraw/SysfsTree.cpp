#include "platform/hidraw/SysfsTree.h"

#include "platform/hidraw/ReportDescriptor.h"
#include "support/Environment.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace qelt::platform::hidraw {

namespace {

// Hex digits only, at most maxDigits of them.
std::optional<std::uint32_t> ParseHex(std::string_view text, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value << 4 | std::uint32_t(digit);
    }
    return value;
}

// Returns a shorter view of the same characters, so the result lives no longer than the text
// passed in.
std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    return text;
}

}  // namespace

HidrawRoots RootsFromEnvironment() {
    return HidrawRoots{support::EnvironmentText("QELT_SYSFS_ROOT", "/sys"),
                       support::EnvironmentText("QELT_DEV_ROOT", "/dev")};
}

std::optional<unsigned> HidrawNumber(std::string_view name) {
    constexpr std::string_view Prefix = "hidraw";
    if (name.size() <= Prefix.size() || name.size() > Prefix.size() + 9 || name.substr(0, Prefix.size()) != Prefix)
        return std::nullopt;
    unsigned number = 0;
    for (char c : name.substr(Prefix.size())) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + unsigned(c - '0');
    }
    return number;
}

HidrawListing ListHidrawNodes(const HidrawRoots& roots) {
    HidrawListing listing;
    DIR* dir = opendir((roots.Sysfs + "/class/hidraw").c_str());
    if (!dir) {
        if (errno != ENOENT) listing.Error = errno;
        return listing;
    }
    // readdir promises no order, and sorting names as text would put hidraw10 before hidraw2;
    // pairing each name with its number sorts 2 before 10.
    std::vector<std::pair<unsigned, std::string>> found;
    while (const dirent* entry = readdir(dir))
        if (auto number = HidrawNumber(entry->d_name)) found.emplace_back(*number, entry->d_name);
    closedir(dir);
    std::sort(found.begin(), found.end());
    for (auto& [number, name] : found) listing.Names.push_back(std::move(name));
    return listing;
}

std::string NodePath(const HidrawRoots& roots, const std::string& name) { return roots.Dev + "/" + name; }

std::string HidDeviceDir(const HidrawRoots& roots, const std::string& name) {
    return roots.Sysfs + "/class/hidraw/" + name + "/device";
}

// Looks at the text alone and does not touch the file system; a path without a slash is taken as
// the name itself.
std::string HidrawNameOfNode(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return HidrawNumber(name) ? std::string(name) : std::string();
}

FileBytes ReadSmallFile(const std::string& path, std::size_t limit, int directory) {
    FileBytes file;
    // Non-blocking, so that a FIFO or a device in the tree is read for what it holds now and never waited on.
    const int fd = openat(directory, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        file.Error = errno;
        return file;
    }
    // Grown as the file gives, one byte beyond the limit telling a full file from a longer one:
    // sysfs files are a few dozen bytes, and the limit is only their ceiling.
    std::size_t got = 0;
    while (got <= limit) {
        file.Bytes.resize(std::min(limit + 1, std::max<std::size_t>(2 * got, 256)));
        const ssize_t n = read(fd, file.Bytes.data() + got, file.Bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            file.Error = errno;
            break;
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    close(fd);
    if (file.Error == 0 && got > limit) file.Error = EFBIG;
    file.Bytes.resize(file.Error == 0 ? got : 0);
    return file;
}

std::optional<std::string> UeventValue(std::string_view uevent, std::string_view key) {
    while (!uevent.empty()) {
        // A last line without a newline makes find return npos, which the minimum turns into the
        // rest of the text.
        const std::size_t end = std::min(uevent.find('\n'), uevent.size());
        const std::string_view line = uevent.substr(0, end);
        // The '=' must follow the key directly, so HID_ID does not match a line starting
        // HID_ID_X=. The size test keeps that index inside the line, and the first match wins.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
            return std::string(TrimEnd(line.substr(key.size() + 1)));
        uevent.remove_prefix(std::min(end + 1, uevent.size()));
    }
    return std::nullopt;
}

// "0003:00001234:0000ABCD" gives bus 3, vendor 0x1234 and product 0xABCD. A third colon would land
// in the product text, where ParseHex refuses it.
std::optional<HidId> ParseHidId(std::string_view value) {
    const std::size_t first = value.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = value.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto bus = ParseHex(value.substr(0, first), 8);
    const auto vendor = ParseHex(value.substr(first + 1, second - first - 1), 8);
    const auto product = ParseHex(TrimEnd(value.substr(second + 1)), 8);
    // The fields may be written with eight digits, so the 16-bit limit is checked on the value and
    // not on the length.
    if (!bus || !vendor || !product || *bus > 0xFFFF || *vendor > 0xFFFF || *product > 0xFFFF) return std::nullopt;
    return HidId{std::uint16_t(*bus), std::uint16_t(*vendor), std::uint16_t(*product)};
}

std::optional<std::uint16_t> ParseBcdDevice(std::string_view text) {
    const auto value = ParseHex(TrimEnd(text), 4);
    if (!value) return std::nullopt;
    return std::uint16_t(*value);
}

InterfaceIdentity ReadInterfaceIdentity(const HidrawRoots& roots, const std::string& name) {
    InterfaceIdentity identity;
    // The HID device's directory is found once; its files are read from there, so that the links
    // and deep paths of a tree of many interfaces are walked once an interface, not once a file.
    const int hidDir = open(HidDeviceDir(roots, name).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (hidDir < 0) {
        identity.IdError = errno;
        return identity;
    }
    const FileBytes uevent = ReadSmallFile("uevent", 64 * 1024, hidDir);
    if (uevent.Error != 0) {
        identity.IdError = uevent.Error;
    } else {
        identity.Name = UeventValue(uevent.Bytes, "HID_NAME");
        const auto hidId = UeventValue(uevent.Bytes, "HID_ID");
        if (!hidId)
            identity.IdError = ENODATA;
        else if (!(identity.Id = ParseHidId(*hidId)))
            identity.IdError = EBADMSG;
    }
    // The HID device sits on a USB interface, which sits on the USB device; other buses have no
    // bcdDevice there. ".." from the directory itself is its real parent, wherever the links led.
    const FileBytes bcd = ReadSmallFile("../../bcdDevice", 64, hidDir);
    if (bcd.Error == 0) identity.Version = ParseBcdDevice(bcd.Bytes).value_or(0);
    close(hidDir);
    return identity;
}

// Shares its limit with the parser, so a descriptor read here is not refused there for being too
// long.
FileBytes ReadReportDescriptor(const HidrawRoots& roots, const std::string& name) {
    return ReadSmallFile(HidDeviceDir(roots, name) + "/report_descriptor", MaxReportDescriptorSize);
}

}  // namespace qelt::platform::hidraw
