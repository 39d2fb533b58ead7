/*
 * Creates a randomly named file in the temp folder, takes bytes appended to it, and deletes it
 * when its object is destroyed; a binary read of standard input sits beside it. MakePrivateFile
 * opens the file, then Append may run many times, and Finish closes the handle, after which no
 * more can be appended. The name also goes into one process-wide buffer read by the console
 * handler, which has room for a single file's name.
 */
#include "support/PrivateFile.h"

#include "support/HexText.h"
#include "support/windows/SystemText.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <random>

namespace qelt::support {

namespace {

// The name to remove when Ctrl+C or a closed console ends the process.
char gNamedFile[MAX_PATH + 1];

BOOL WINAPI RemoveOnBreak(DWORD) {
    if (gNamedFile[0] != '\0') DeleteFileA(gNamedFile);
    return FALSE;  // and the system's own handling ends the process
}

class WindowsPrivateFile final : public PrivateFile {
public:
    WindowsPrivateFile(HANDLE file, std::string name) : file_(file), name_(std::move(name)) {}
    ~WindowsPrivateFile() override {
        // Closed before the delete, since a handle opened without delete sharing would block it;
        // after Finish there is nothing left to close.
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
        DeleteFileA(name_.c_str());
        gNamedFile[0] = '\0';
    }
    bool Append(const void* bytes, std::size_t count, std::string& error) override {
        const auto* at = static_cast<const char*>(bytes);
        while (count > 0) {
            // WriteFile counts in 32 bits, so 2.5 GiB goes out as 1, 1 and 0.5 GiB; a short write
            // just moves the loop on by what was written.
            const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
            DWORD written = 0;
            if (!WriteFile(file_, at, chunk, &written, nullptr) || written == 0) {
                error = windows::SystemText(GetLastError());
                return false;
            }
            at += written;
            count -= written;
        }
        return true;
    }
    // Closed, so that readers that share it only with other readers can open it.
    bool Finish(std::string& error) override {
        const BOOL closed = CloseHandle(file_);
        // Cleared even if the close failed, so the destructor never closes it twice.
        file_ = INVALID_HANDLE_VALUE;
        if (!closed) error = windows::SystemText(GetLastError());
        return closed != 0;
    }
    const std::string& Name() const override { return name_; }

private:
    HANDLE file_;
    std::string name_;
};

}  // namespace

std::unique_ptr<PrivateFile> MakePrivateFile(std::string& error) {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH) {
        error = windows::SystemText(GetLastError());
        return nullptr;
    }
    static std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto bits = static_cast<std::uint32_t>(random());
        std::string name = std::string(folder) + "qelt-stdin-" + HexByte(static_cast<std::uint8_t>(bits)) +
                           HexByte(static_cast<std::uint8_t>(bits >> 8)) +
                           HexByte(static_cast<std::uint8_t>(bits >> 16)) + ".tmp";
        if (name.size() > MAX_PATH) break;
        // Readers open it by name while it is written: shared for reading.
        const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            // CREATE_NEW never opens an existing file; only a taken name earns another draw.
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            error = windows::SystemText(GetLastError());
            return nullptr;
        }
        // Copies the terminating zero too, which the length check above leaves room for.
        std::memcpy(gNamedFile, name.c_str(), name.size() + 1);
        SetConsoleCtrlHandler(RemoveOnBreak, TRUE);
        return std::make_unique<WindowsPrivateFile>(file, std::move(name));
    }
    error = windows::SystemText(ERROR_FILE_EXISTS);
    return nullptr;
}

std::size_t ReadStandardInput(void* into, std::size_t size, bool& failed) {
    // Runs once, before the first read: text mode would turn CR LF into LF and stop at Ctrl+Z.
    static const bool Binary = _setmode(_fileno(stdin), _O_BINARY) != -1;
    (void)Binary;
    const std::size_t got = std::fread(into, 1, size, stdin);
    // A short count alone may just be the end of input.
    failed = got < size && std::ferror(stdin) != 0;
    return got;
}

}  // namespace qelt::support
