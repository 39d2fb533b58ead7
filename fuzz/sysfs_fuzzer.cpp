// Fuzzes the sysfs readers of the Linux backend: uevent text, HID_ID, bcdDevice and hidraw names,
// both as text and read back through a scratch sysfs tree.
#include "platform/hidraw/SysfsTree.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace {

using namespace qelt::platform::hidraw;
namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "sysfs_fuzzer: %s\n", what);
    std::abort();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits of the given kind only, 1 to maxDigits of them.
bool AllOf(std::string_view text, std::size_t maxDigits, bool hex) {
    if (text.empty() || text.size() > maxDigits) return false;
    for (char c : text)
        if (hex ? HexDigit(c) < 0 : (c < '0' || c > '9')) return false;
    return true;
}

// Wants text that AllOf has passed as hex: a -1 from HexDigit would set every bit. With at most 8
// digits the value stays within 32 bits. "2007" goes 0x2, 0x20, 0x200, 0x2007.
std::uint64_t HexValue(std::string_view text) {
    std::uint64_t value = 0;
    for (char c : text) value = value << 4 | std::uint64_t(HexDigit(c));
    return value;
}

// Takes characters off the end only, so a leading blank stays and makes AllOf refuse the text. The
// result points into the caller's text.
std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    return text;
}

void CheckUevent(std::string_view uevent, std::string_view key) {
    const auto value = UeventValue(uevent, key);
    // The first line that starts with KEY= holds the value.
    std::optional<std::string_view> expected;
    // Walks the lines until one matches. For the key HID_ID, the lines XHID_ID=1, HID_ID=2,
    // HID_ID=3 give 2: the key has to stand at the line's start, and later matches are not looked
    // at.
    for (std::size_t start = 0; start <= uevent.size() && !expected;) {
        const std::size_t end = std::min(uevent.find('\n', start), uevent.size());
        const std::string_view line = uevent.substr(start, end - start);
        // A line that ends right after the equals sign still matches and gives an empty value,
        // which differs from no value at all.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
            expected = TrimEnd(line.substr(key.size() + 1));
        if (end == uevent.size()) break;
        start = end + 1;
    }
    if (value.has_value() != expected.has_value() || (value && *value != *expected))
        Fail("UeventValue did not give the first KEY= line");
}

void CheckHidId(std::string_view text) {
    const auto id = ParseHidId(text);
    const std::size_t a = text.find(':');
    // Only the first two colons split the text; a third stays in the last part, where AllOf
    // refuses it. Without a first colon, b is npos as well.
    const std::size_t b = a == std::string_view::npos ? a : text.find(':', a + 1);
    bool canonical = b != std::string_view::npos;
    std::string_view parts[3];
    if (canonical) {
        parts[0] = text.substr(0, a);
        parts[1] = text.substr(a + 1, b - a - 1);
        parts[2] = TrimEnd(text.substr(b + 1));
        for (auto part : parts) canonical = canonical && AllOf(part, 8, true);
    }
    if (!canonical) {
        if (id) Fail("ParseHidId accepted a malformed HID_ID");
        return;
    }
    // Up to 8 digits are well formed, but each ID must fit 16 bits: 0003:00002007:0000484F is
    // taken, 10000:1:1 is refused.
    const bool fits = HexValue(parts[0]) <= 0xFFFF && HexValue(parts[1]) <= 0xFFFF && HexValue(parts[2]) <= 0xFFFF;
    if (id.has_value() != fits) Fail("ParseHidId refused a good HID_ID or took an ID above 16 bits");
    if (id && (id->Bus != HexValue(parts[0]) || id->Vendor != HexValue(parts[1]) || id->Product != HexValue(parts[2])))
        Fail("ParseHidId read the wrong IDs");
}

void CheckBcd(std::string_view text) {
    const auto version = ParseBcdDevice(text);
    const std::string_view digits = TrimEnd(text);
    // Four hex digits reach 0xFFFF at most, so no range check follows; "0110" with a line feed
    // reads as 0x0110.
    const bool good = AllOf(digits, 4, true);
    if (version.has_value() != good) Fail("ParseBcdDevice disagrees on what is a bcdDevice text");
    if (version && *version != HexValue(digits)) Fail("ParseBcdDevice read the wrong value");
}

// "hidraw" and 1 to 9 decimal digits.
bool GoodHidrawName(std::string_view name) {
    // Nine digits stay below 2^32, so the sum in CheckNames cannot overflow a 32-bit unsigned.
    // Leading zeros pass: hidraw007 is number 7.
    return name.size() > 6 && name.substr(0, 6) == "hidraw" && AllOf(name.substr(6), 9, false);
}

void CheckNames(std::string_view name) {
    const auto number = HidrawNumber(name);
    if (number.has_value() != GoodHidrawName(name)) Fail("HidrawNumber disagrees on what is a hidraw name");
    if (number) {
        unsigned expected = 0;
        for (char c : name.substr(6)) expected = expected * 10 + unsigned(c - '0');
        if (*number != expected) Fail("HidrawNumber read the wrong number");
    }
    const std::string path = "/dev/" + std::string(name);
    // The name may hold slashes itself: a/hidraw3 is refused as a name, yet its path's last part
    // is hidraw3, which must be returned. The path starts with /dev/, so rfind finds a slash.
    const std::string_view last = std::string_view(path).substr(path.rfind('/') + 1);
    if (HidrawNameOfNode(path) != (GoodHidrawName(last) ? std::string(last) : std::string()))
        Fail("HidrawNameOfNode gave the wrong name");
}

// A scratch tree: class/hidraw/hidraw0/device -> the HID device, two levels under the USB device.
struct ScratchTree {
    HidrawRoots roots;
    fs::path hidDir;
    fs::path usbDevice;
    ScratchTree() {
        const fs::path root = fs::temp_directory_path() / ("qelt-fuzz-sysfs-" + std::to_string(std::random_device{}()));
        usbDevice = root / "devices/usb1/1-1";
        hidDir = usbDevice / "1-1:1.0/0003:2007:484F.0001";
        fs::create_directories(hidDir);
        fs::create_directories(root / "class/hidraw/hidraw0");
        fs::create_directory_symlink(hidDir, root / "class/hidraw/hidraw0/device");
        roots.Sysfs = root.string();
        roots.Dev = (root / "dev").string();
    }
    ~ScratchTree() {
        std::error_code ec;
        // Removes the link itself rather than following it, and reports through ec, since an
        // exception must not leave a destructor.
        fs::remove_all(roots.Sysfs, ec);
    }
};

void Write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

void CheckTree(std::string_view uevent, std::string_view bcd, bool withBcd) {
    static ScratchTree tree;
    Write(tree.hidDir / "uevent", uevent);
    std::error_code ec;
    // The static tree outlives the run, so the old bcdDevice has to go; otherwise a run without
    // one would read the last run's version.
    fs::remove(tree.usbDevice / "bcdDevice", ec);
    if (withBcd) Write(tree.usbDevice / "bcdDevice", bcd);

    const InterfaceIdentity identity = ReadInterfaceIdentity(tree.roots, "hidraw0");
    const auto idText = UeventValue(uevent, "HID_ID");
    const auto id = idText ? ParseHidId(*idText) : std::nullopt;
    if (identity.Id.has_value() != id.has_value() ||
        (id &&
         (identity.Id->Bus != id->Bus || identity.Id->Vendor != id->Vendor || identity.Id->Product != id->Product)))
        Fail("the identity read from the tree differs from the uevent text");
    // No error once an ID was parsed, EBADMSG when HID_ID is there but malformed, ENODATA when the
    // uevent has no such line.
    if (identity.IdError != (id ? 0 : idText ? EBADMSG : ENODATA)) Fail("the identity's error does not say why");
    if (identity.Name != UeventValue(uevent, "HID_NAME")) Fail("the name read from the tree differs from HID_NAME");
    // A bcdDevice above 64 bytes must count as version 0 even if its text alone would parse:
    // "0110" and 70 blanks make 74 bytes.
    const std::uint16_t version = withBcd && bcd.size() <= 64 ? ParseBcdDevice(bcd).value_or(0) : 0;
    if (identity.Version != version) Fail("the version read from the tree differs from bcdDevice");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // ID is also the tail of HID_ID, and so tests that a key matches only from the start of a
    // line.
    static constexpr const char* kKeys[] = {"HID_ID", "HID_NAME", "HID_PHYS", "HID_UNIQ", "MODALIAS", "DEVNAME", "ID"};
    const std::string key =
        in.ConsumeBool() ? std::string(in.PickValueInArray(kKeys)) : in.ConsumeRandomLengthString(8);
    // 16 characters leave room for hidraw and 10 digits, one more than a good name has; the 80
    // below likewise goes past the 64-byte limit in CheckTree.
    const std::string name = in.ConsumeRandomLengthString(16);
    const std::string bcd = in.ConsumeRandomLengthString(80);
    const bool withBcd = in.ConsumeBool();
    const std::string uevent = in.ConsumeRemainingBytesAsString();

    if (!key.empty()) CheckUevent(uevent, key);
    CheckHidId(uevent);
    if (auto id = UeventValue(uevent, "HID_ID")) CheckHidId(*id);
    CheckBcd(bcd);
    CheckNames(name);
    CheckTree(uevent, bcd, withBcd);
    return 0;
}
