#include "support/windows/WholeFileWriteWindows.h"

#include "support/HexText.h"
#include "support/windows/SystemText.h"

#include <cstdint>
#include <random>

namespace qelt::support {

namespace {

WriteResult Failure(DWORD code) {
    // A failure must not carry 0, which means success in the helpers here, so a missing code
    // becomes a general one.
    if (code == 0) code = ERROR_GEN_FAILURE;
    return {static_cast<int>(code), windows::SystemText(code)};
}

// Owns one Win32 handle and closes it at the end of its scope; copying is deleted because two
// owners would close the same handle twice.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (*this) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    BOOL Close() {
        const HANDLE handle = handle_;
        // Cleared before the close so that the destructor does not close it again, whatever
        // CloseHandle returns.
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle);
    }

private:
    HANDLE handle_;
};

DWORD WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit length, so larger contents go in pieces of at most 1 GiB: 2.5
        // GiB needs writes of 1, 1 and 0.5 GiB if each one completes.
        const DWORD chunk = bytes.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return GetLastError();
        if (written == 0) return ERROR_WRITE_FAULT;
        bytes.remove_prefix(written);
    }
    return 0;
}

std::string DirectoryPartOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/:");
    // The separator stays in the result: "C:\a\b.txt" gives "C:\a\" and "C:b.txt" gives "C:", so a
    // name appended to it lands in the same folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePartOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A device (NUL, CON, a serial port) is written where it is; it cannot be replaced. So is a file
// whose folder refuses a new one, emptied first and brought to the disk by `flush` after.
WriteResult WriteInPlace(const std::string& path, std::string_view bytes, const windows::Flush* flush = nullptr) {
    Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            flush ? TRUNCATE_EXISTING : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return Failure(GetLastError());
    if (const DWORD error = WriteAll(file.Get(), bytes)) return Failure(error);
    if (flush != nullptr)
        if (const DWORD error = (*flush)(file.Get())) return Failure(error);
    if (!file.Close()) return Failure(GetLastError());
    return {};
}

}  // namespace

namespace windows {

DWORD FlushToDisk(HANDLE file) { return FlushFileBuffers(file) ? 0 : GetLastError(); }

WriteResult WriteWholeFile(const std::string& path, std::string_view bytes, const Flush& flush, FolderRefusal refused) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            // Device names have no attributes on every system; anything else is a real failure.
            Handle probe(
                CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
            if (probe && GetFileType(probe.Get()) != FILE_TYPE_DISK) return WriteInPlace(path, bytes);
            return Failure(error);
        }
    } else {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Failure(ERROR_ACCESS_DENIED);  // a folder is no file to write
        if (attributes & FILE_ATTRIBUTE_READONLY) return Failure(ERROR_ACCESS_DENIED);
        // Only a file this user may write is replaced (the rename alone would need less).
        Handle probe(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
        if (!probe) return Failure(GetLastError());
        if (GetFileType(probe.Get()) != FILE_TYPE_DISK) return WriteInPlace(path, bytes);
    }

    // The new content goes to a hidden temporary file beside the old one, reaches the disk, and
    // then takes the name in one rename: readers see the old bytes or the new, never a part.
    static std::mt19937 random{std::random_device{}()};
    const DWORD kept = attributes == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : attributes;
    std::string temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && created == INVALID_HANDLE_VALUE; ++attempt) {
        const auto bits = static_cast<std::uint32_t>(random());
        temporary = DirectoryPartOf(path) + "~" + NamePartOf(path) + "." + HexByte(static_cast<std::uint8_t>(bits)) +
                    HexByte(static_cast<std::uint8_t>(bits >> 8)) + HexByte(static_cast<std::uint8_t>(bits >> 16)) +
                    ".tmp";
        created = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
        const DWORD error = created == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        // A folder that takes no new file still lets a file this user may write be written in place.
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            refused == FolderRefusal::WriteInPlace)
            return WriteInPlace(path, bytes, &flush);
        if (error != 0 && error != ERROR_FILE_EXISTS) return Failure(error);
    }
    Handle file(created);
    if (!file) return Failure(ERROR_FILE_EXISTS);
    DWORD error = WriteAll(file.Get(), bytes);
    if (error == 0) error = flush(file.Get());
    if (!file.Close() && error == 0) error = GetLastError();
    if (error == 0 && !SetFileAttributesA(temporary.c_str(), kept & ~static_cast<DWORD>(FILE_ATTRIBUTE_TEMPORARY)))
        error = GetLastError();
    if (error == 0 && !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error != 0) {
        DeleteFileA(temporary.c_str());
        return Failure(error);
    }
    return {};
}

}  // namespace windows

WriteResult WriteWholeFile(const std::string& path, std::string_view bytes, FolderRefusal refused) {
    return windows::WriteWholeFile(path, bytes, windows::FlushToDisk, refused);
}

}  // namespace qelt::support
