// The Windows backend against the system's own SetupAPI and HID: under Wine, its two HID devices.
#include "device/DeviceLink.h"
#include "device/DiagnosticLog.h"
#include "testing/device/DeviceLinkProbe.h"
#include "platform/windows/WindowsHidPlatform.h"

// After the platform headers: windows.h defines their constants' names as macros.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qelt::testing {
namespace {

using Lines = std::vector<std::string>;
using platform::Is64BitProcess;

// What the system itself says for `code`, without its line end: the text every entry must show.
std::string SystemText(DWORD code) {
    char text[129] = {};
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, 128,
                               nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
    return std::string(text, n);
}

class WindowsHidPlatformTest : public ::testing::Test {
protected:
    std::unique_ptr<platform::HidPlatform> hid = platform::CreateWindowsHidPlatform();
    device::DiagnosticLog log;
    device::DeviceLink link{*hid, log};

    Lines LogLines() const { return log.Lines(); }
    // Lines `from` to `to` (not included) of the log.
    Lines Slice(std::size_t from, std::size_t to) const {
        const Lines lines = LogLines();
        return Lines(lines.begin() + long(from), lines.begin() + long(to));
    }
    // Positions of every line equal to `text`.
    std::vector<std::size_t> Find(const std::string& text) const {
        const Lines lines = LogLines();
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == text) at.push_back(i);
        return at;
    }
    // The path of the first HID interface discovery examined.
    std::string FirstPath() const {
        const auto at = Find("  Device pathname: ");
        return at.empty() ? std::string() : LogLines()[at.front() + 1].substr(4);
    }
};

TEST_F(WindowsHidPlatformTest, DiscoveryLogsEachInterfaceAsAMismatchWithThisWidthsSizes) {
    EXPECT_FALSE(link.FindTheHid());
    EXPECT_EQ(LogLines()[3], "  GUID for system HIDs: 4D1E55B2-F16F-11CF-88 CB 00 11 11 00 00 30 ");

    // Wine has two HID devices of its own once the prefix is up (scripts/test-windows waits for them).
    const std::vector<std::size_t> candidates = Find("  DeviceInfoSet for device #0: ");
    const std::vector<std::size_t> vendors = Find("  Vendor ID: 845E");
    ASSERT_EQ(candidates.size(), 1u) << "no HID interface was listed";
    EXPECT_GE(vendors.size(), 2u);
    for (const char* line :
         {Is64BitProcess ? "  cbSize = 32" : "  cbSize = 28",
          Is64BitProcess ? "  MyDeviceInterfaceDetailData.cbSize: 8" : "  MyDeviceInterfaceDetailData.cbSize: 5",
          "  Structure size: 12", "  HIDD_ATTRIBUTES structure filled without error."}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Find(line).size(), vendors.size());
    }
    // Every candidate opened, and was closed again after its attributes.
    for (const std::size_t at : vendors) {
        ASSERT_LT(at + 6, LogLines().size());
        EXPECT_EQ(Slice(at + 3, at + 6), (Lines{"", "CloseHandle", "  Result = " + SystemText(ERROR_SUCCESS)}));
    }
    EXPECT_EQ(Find("  Returned handle: FFFFFFFFh").size(), 0u);
    // A detail read that gave the path is a success, not the size query's "too small" left standing.
    for (const std::size_t at : Find(" Result of second call: ")) {
        ASSERT_LT(at + 4, LogLines().size());
        EXPECT_EQ(LogLines()[at + 1], "  Result = " + SystemText(ERROR_SUCCESS));
        EXPECT_EQ(LogLines()[at + 3], "  Device pathname: ");
        EXPECT_FALSE(LogLines()[at + 4].substr(4).empty());
    }

    // The enumeration ends with the system's own code for the end of the list, and the search with its line.
    const std::vector<std::size_t> enumerations = Find("SetupDiEnumDeviceInterfaces");
    ASSERT_EQ(enumerations.size(), vendors.size() + 1);
    EXPECT_EQ(LogLines()[enumerations.back() + 1], "  Result = " + SystemText(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(LogLines().back(), " Device not found.");
    EXPECT_FALSE(link.Found());
}

TEST_F(WindowsHidPlatformTest, FailedOpenLogsTheSystemsTextForItsCode) {
    const platform::Handle handle = hid->CreateFileA(
        "\\\\?\\hid#vid_2007&pid_484f#absent#{4d1e55b2-f16f-11cf-88cb-001111000030}", GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, 0);
    EXPECT_EQ(handle, platform::InvalidHandleValue);
    const std::uint32_t code = hid->GetLastError();
    EXPECT_TRUE(code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) << code;

    StateOf(link).LastOsError = code;
    link.LogApiResult("CreateFile");
    ASSERT_FALSE(SystemText(code).empty());
    EXPECT_EQ(Slice(LogLines().size() - 2, LogLines().size()), (Lines{"CreateFile", "  Result = " + SystemText(code)}));
}

// A device that takes nothing: a pipe whose server end nobody reads. The write is cancelled once its
// time is up and logged with the system's text; the next one within the quiet time fails at once,
// and after a second left alone a write goes through again.
TEST_F(WindowsHidPlatformTest, AWriteNobodyTakesIsCancelledAndTheHandleRestsBeforeTheNext) {
    using Clock = std::chrono::steady_clock;
    const std::string name = "\\\\.\\pipe\\qelt-stalled-" + std::to_string(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const platform::WriteLimits limits{std::chrono::milliseconds(300), std::chrono::seconds(1)};
    std::unique_ptr<platform::HidPlatform> bounded = platform::CreateWindowsHidPlatform(limits);
    const platform::Handle h = bounded->CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, 0);
    ASSERT_NE(h, platform::InvalidHandleValue) << bounded->GetLastError();
    const std::vector<std::uint8_t> report(33, 0x5A);
    std::uint32_t written = 99;
    const auto write = [&] { return bounded->WriteFile(h, report.data(), 33, &written, nullptr); };

    const Clock::time_point start = Clock::now();
    EXPECT_EQ(write(), 0);
    const auto waited = Clock::now() - start;
    EXPECT_EQ(bounded->GetLastError(), std::uint32_t(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(written, 0u);
    EXPECT_GE(waited, limits.Wait);
    EXPECT_LT(waited, limits.Wait + std::chrono::seconds(3));
    device::DeviceLink boundedLink{*bounded, log};
    StateOf(boundedLink).LastOsError = bounded->GetLastError();
    boundedLink.LogApiResult("WriteFile");
    EXPECT_EQ(Slice(LogLines().size() - 2, LogLines().size()),
              (Lines{"WriteFile", "  Result = " + SystemText(ERROR_OPERATION_ABORTED)}));

    // The rest of the click: refused without waiting for the device.
    const Clock::time_point again = Clock::now();
    EXPECT_EQ(write(), 0);
    EXPECT_LT(Clock::now() - again, limits.Wait);
    EXPECT_EQ(bounded->GetLastError(), std::uint32_t(ERROR_OPERATION_ABORTED));

    // Read from now on: after the quiet time the write reaches the pipe whole.
    std::string received;
    std::thread reader([&] {
        char bytes[64];
        DWORD got = 0;
        while (ReadFile(server, bytes, sizeof bytes, &got, nullptr) && got > 0) received.append(bytes, got);
    });
    std::this_thread::sleep_for(limits.Quiet + std::chrono::milliseconds(100));
    EXPECT_EQ(write(), 1) << bounded->GetLastError();
    EXPECT_EQ(written, 33u);
    EXPECT_EQ(bounded->CloseHandle(h), 1);
    reader.join();
    CloseHandle(server);
    EXPECT_EQ(received, std::string(33, 0x5A));
}

TEST_F(WindowsHidPlatformTest, FormatMessageGivesTheSystemsTextWithItsLineEnd) {
    char text[129] = {};
    const std::uint32_t n = hid->FormatMessageA(0x1200, nullptr, ERROR_NO_MORE_ITEMS, 0, text, 128, nullptr);
    ASSERT_GE(n, 3u);
    EXPECT_EQ(n, std::strlen(text));
    EXPECT_EQ(std::string(text + n - 2), "\r\n");
    EXPECT_EQ(std::string(text, n - 2), SystemText(ERROR_NO_MORE_ITEMS));

    // A code the system has no message for gives nothing, and the lookup's own failure is kept.
    EXPECT_EQ(hid->FormatMessageA(0x1200, nullptr, 0x2000ABCD, 0, text, 128, nullptr), 0u);
    EXPECT_EQ(hid->GetLastError(), std::uint32_t(ERROR_MR_MID_NOT_FOUND));
    // A buffer the system would allocate is refused: nothing here could free it.
    EXPECT_EQ(hid->FormatMessageA(0x1300, nullptr, ERROR_NO_MORE_ITEMS, 0, text, 128, nullptr), 0u);
    EXPECT_EQ(hid->GetLastError(), std::uint32_t(ERROR_INVALID_PARAMETER));
}

TEST_F(WindowsHidPlatformTest, LastErrorIsTheOneTakenWhenTheCallReturned) {
    EXPECT_EQ(hid->CloseHandle(0), 0);
    EXPECT_EQ(hid->GetLastError(), std::uint32_t(ERROR_INVALID_HANDLE));
    ::SetLastError(ERROR_NO_MORE_ITEMS);  // a later call of anyone else's does not change it
    EXPECT_EQ(hid->GetLastError(), std::uint32_t(ERROR_INVALID_HANDLE));
}

TEST_F(WindowsHidPlatformTest, CapabilitiesAndReadChannelOfARealInterface) {
    link.FindTheHid();
    const std::string path = FirstPath();
    ASSERT_FALSE(path.empty());
    log = device::DiagnosticLog();

    // The controller's place taken by the first interface, opened as discovery opens it.
    device::DeviceState& s = StateOf(link);
    s.HandleSecurity = platform::SecurityAttributes{sizeof(platform::SecurityAttributes), nullptr, 1};
    s.DevicePath = path;
    s.HIDHandle = hid->CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &s.HandleSecurity, OPEN_EXISTING, 0, 0);
    ASSERT_NE(s.HIDHandle, platform::InvalidHandleValue);
    link.ReadDeviceCapabilities();
    link.PrepareReadOverlap();

    const std::string success = "  Result = " + SystemText(ERROR_SUCCESS);
    for (const char* entry : {"HidD_GetPreparsedData", "HidD_FreePreparsedData", "CreateEvent"}) {
        SCOPED_TRACE(entry);
        const auto at = Find(entry);
        ASSERT_EQ(at.size(), 1u);
        EXPECT_EQ(LogLines()[at.front() + 1], success);
    }
    // Wine's devices are a generic desktop mouse and keyboard with input reports only.
    EXPECT_EQ(Find("  Usage Page: 1").size(), 1u);
    EXPECT_EQ(Find("  Output Report Byte Length: 0").size(), 1u);
    EXPECT_GT(s.DeviceCaps.InputReportByteLength, 0);
    EXPECT_NE(s.ReadEvent, 0);
    EXPECT_EQ(s.ReadOverlapped.hEvent, s.ReadEvent);
    EXPECT_EQ(::WaitForSingleObject(reinterpret_cast<HANDLE>(s.ReadEvent), 0), WAIT_OBJECT_0);  // made signalled
    EXPECT_EQ(hid->CloseHandle(s.HIDHandle), 1);
}

}  // namespace
}  // namespace qelt::testing
