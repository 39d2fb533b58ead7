// A temporary sysfs and /dev shaped like the kernel's, with FIFOs as hidraw nodes, for the Linux backend.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qelt::testing {

using Bytes = std::vector<std::uint8_t>;

// A vendor-page controller: report ID 0, 32-byte input and output reports (L = 33).
inline Bytes ControllerDescriptor() {
    return {0x06, 0x00, 0xFF,                                      // Usage Page (FF00)
            0x09, 0x01,                                            // Usage (1)
            0xA1, 0x01,                                            // Collection (Application)
            0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x20,  // 0..255, 8 bits, 32 fields
            0x09, 0x01, 0x81, 0x02,                                // Input (Data, Variable)
            0x09, 0x01, 0x91, 0x02,                                // Output (Data, Variable)
            0xC0};
}

// A keyboard-ish descriptor: 8 modifier buttons, a constant byte, a 6-key array; 5 LED outputs.
inline Bytes KeyboardDescriptor() {
    return {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
            0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x05, 0x08, 0x19, 0x01,
            0x29, 0x05, 0x95, 0x05, 0x75, 0x01, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
            0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0};
}

struct FakeInterface {
    unsigned Number = 0;
    std::optional<std::string> HidId = "0003:00002007:0000484F";  // nullopt: uevent without HID_ID
    std::string Name = "Qelt LCD Controller";
    std::optional<Bytes> Descriptor = ControllerDescriptor();  // nullopt: no report_descriptor file
    std::optional<std::string> BcdDevice = "0100\n";           // nullopt: not on USB
    enum class Node { Fifo, Missing, Directory } NodeKind = Node::Fifo;
};

inline FakeInterface Controller(unsigned number) {
    FakeInterface f;
    f.Number = number;
    return f;
}

inline FakeInterface OtherDevice(unsigned number, std::uint16_t vendor, std::uint16_t product) {
    char id[32];
    std::snprintf(id, sizeof id, "0003:%08X:%08X", vendor, product);
    FakeInterface f;
    f.Number = number;
    f.HidId = id;
    f.Name = "Other device";
    f.Descriptor = KeyboardDescriptor();
    return f;
}

// Builds the tree under a fresh temporary directory and points QELT_SYSFS_ROOT and QELT_DEV_ROOT at it.
class FakeHidTree {
public:
    FakeHidTree() {
        char pattern[] = "/tmp/qelt-hidraw-XXXXXX";
        root_ = mkdtemp(pattern);
        chmod(root_.c_str(), 0755);  // reachable by a test that drops root
        std::filesystem::create_directories(Sys() / "class/hidraw");
        std::filesystem::create_directories(Dev());
        setenv("QELT_SYSFS_ROOT", Sys().c_str(), 1);
        setenv("QELT_DEV_ROOT", Dev().c_str(), 1);
    }
    ~FakeHidTree() {
        unsetenv("QELT_SYSFS_ROOT");
        unsetenv("QELT_DEV_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    FakeHidTree(const FakeHidTree&) = delete;
    FakeHidTree& operator=(const FakeHidTree&) = delete;

    std::filesystem::path Sys() const { return root_ / "sys"; }
    std::filesystem::path Dev() const { return root_ / "dev"; }
    std::string NodePath(unsigned number) const { return (Dev() / Name(number)).string(); }

    // class/hidraw/hidrawN -> devices/.../usbN/N-1/N-1:1.0/0003:VVVV:PPPP.000N/hidraw/hidrawN,
    // hidrawN/device -> the HID device directory; returns the node path.
    std::string Add(const FakeInterface& f) {
        namespace fs = std::filesystem;
        const std::string n = std::to_string(f.Number);
        const fs::path usbDevice = Sys() / "devices/pci0000:00/0000:00:14.0" / ("usb" + n) / (n + "-1");
        const fs::path hidDir = usbDevice / (n + "-1:1.0") / ("0003:2007:484F.000" + n);
        const fs::path hidrawDir = hidDir / "hidraw" / Name(f.Number);
        fs::create_directories(hidrawDir);
        if (f.BcdDevice) Write(usbDevice / "bcdDevice", *f.BcdDevice);
        std::string uevent = "DRIVER=hid-generic\n";
        if (f.HidId) uevent += "HID_ID=" + *f.HidId + "\n";
        uevent += "HID_NAME=" + f.Name + "\nHID_PHYS=usb-0000:00:14.0-1/input0\nMODALIAS=hid:b0003\n";
        Write(hidDir / "uevent", uevent);
        if (f.Descriptor) Write(hidDir / "report_descriptor", std::string(f.Descriptor->begin(), f.Descriptor->end()));
        Write(hidrawDir / "uevent", "MAJOR=240\nMINOR=" + n + "\nDEVNAME=" + Name(f.Number) + "\n");
        fs::create_directory_symlink("../..", hidrawDir / "device");
        fs::create_directory_symlink(fs::relative(hidrawDir, Sys() / "class/hidraw"),
                                     Sys() / "class/hidraw" / Name(f.Number));

        const std::string node = NodePath(f.Number);
        if (f.NodeKind == FakeInterface::Node::Fifo) {
            EXPECT_EQ(mkfifo(node.c_str(), 0666), 0) << node;
        }
        if (f.NodeKind == FakeInterface::Node::Directory) fs::create_directory(node);
        return node;
    }

    // The HID device directory of hidrawN, which holds uevent and report_descriptor; bcdDevice is two above.
    std::filesystem::path HidDir(unsigned number) const {
        return std::filesystem::canonical(Sys() / "class/hidraw" / Name(number) / "device");
    }

    // Puts a FIFO nobody writes in the place of a file.
    static void ReplaceByFifo(const std::filesystem::path& path) {
        std::filesystem::remove(path);
        EXPECT_EQ(mkfifo(path.c_str(), 0666), 0) << path;
    }

    // Fills a FIFO node so that it takes nothing more, as a node nobody reads; the descriptor returned
    // keeps it full until it is read from or closed.
    static int FillFifo(const std::string& node) {
        const int fd = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0) << node;
        fcntl(fd, F_SETPIPE_SZ, 4096);
        const char byte = 'x';
        while (write(fd, &byte, 1) == 1) {}
        return fd;
    }

    // Everything written to the node so far; only while some writer still holds it open.
    static Bytes ReadBack(const std::string& node) {
        Bytes bytes;
        const int fd = open(node.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return bytes;
        std::uint8_t chunk[4096];
        ssize_t n;
        while ((n = read(fd, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        close(fd);
        return bytes;
    }

    static void Write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

private:
    static std::string Name(unsigned number) { return "hidraw" + std::to_string(number); }
    std::filesystem::path root_;
};

// Open descriptors of this process, to tell leaks.
inline int OpenDescriptorCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace qelt::testing
