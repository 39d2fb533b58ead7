#include "support/posix/WholeFileWritePosix.h"

#include "support/HexText.h"
#include "support/WholeNumber.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <system_error>

namespace qelt::support {

namespace posix {

namespace {

constexpr std::size_t NameMax = 255;  // bytes in one name on the common file systems
constexpr int MaxLinks = 40;          // the kernel's own limit on links in one lookup

WriteResult Failure(int code) { return {code, std::generic_category().message(code)}; }

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now, so that an error of the close (a late write error on some file systems) is seen.
    int Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Where a name that does not exist yet is created: at the end of the links it is, if any.
int CreationName(std::string& path) {
    for (int links = 0; links < MaxLinks; ++links) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(status.st_mode)) return 0;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return errno;
        target.resize(static_cast<std::size_t>(length));
        path = (!target.empty() && target[0] == '/') ? target : DirectoryOf(path) + "/" + target;
    }
    return ELOOP;
}

// The name under which the open regular file `status` can be replaced; false when there is none
// (a file already deleted, reached only through a process's open files).
bool NameHolding(const std::string& path, const struct stat& status, std::string& real) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return false;
    real = resolved;
    std::free(resolved);
    struct stat named {};
    return ::stat(real.c_str(), &named) == 0 && named.st_dev == status.st_dev && named.st_ino == status.st_ino;
}

// A hidden name beside `name`, marked as temporary, within the name limit: ".<name>.<8 digits>.tmp".
std::string TemporaryName(const std::string& name) {
    static std::mt19937 generator{std::random_device{}()};
    std::string suffix = ".";
    for (auto bits = static_cast<std::uint32_t>(generator()), i = 0u; i < 8; ++i, bits >>= 4) suffix += HexDigit(bits);
    suffix += ".tmp";
    const std::size_t room = NameMax - 1 - suffix.size();
    return "." + name.substr(0, room) + suffix;
}

// What one replacement writes: where, over which file, the bytes, and how they reach the disk.
struct Replacement {
    std::string Directory;
    std::string Name;
    const struct stat* Old;  // the file replaced; null when the name is new
    std::string_view Bytes;
    const Flush& ToDisk;
};

int WriteInto(Descriptor& fd, const Replacement& replacement) {
    if (const int error = WriteAll(fd.Get(), replacement.Bytes)) return error;
    return replacement.ToDisk(fd.Get());
}

// The old file's mode, and its owner where this process may set it (else the group, if it may).
int TakeOver(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Not ours to give away: the file becomes this user's, as any new file would.
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

// Writes the bytes into a new file in the folder and gives it the name `temporary` only when complete.
// ENOTSUP when the file system (or a missing /proc) allows no unnamed file.
int WriteUnnamed(const Replacement& replacement, std::string& temporary) {
#ifdef O_TMPFILE
    const struct stat* old = replacement.Old;
    Descriptor fd(::open(replacement.Directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, old ? 0600 : 0666));
    if (!fd) return (errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL) ? ENOTSUP : errno;
    if (old != nullptr)
        if (const int error = TakeOver(fd.Get(), *old)) return error;
    if (const int error = WriteInto(fd, replacement)) return error;
    const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
    for (int attempt = 0;; ++attempt) {
        temporary = replacement.Directory + "/" + TemporaryName(replacement.Name);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
        const int error = errno;
        temporary.clear();
        if (error == EEXIST && attempt < 16) continue;
        return error == ENOENT ? ENOTSUP : error;
    }
    if (const int error = fd.Close()) return error;
    return 0;
#else
    (void)replacement, (void)temporary;
    return ENOTSUP;
#endif
}

int WriteNamed(const Replacement& replacement, std::string& temporary) {
    const struct stat* old = replacement.Old;
    int created = -1;
    for (int attempt = 0; created < 0; ++attempt) {
        temporary = replacement.Directory + "/" + TemporaryName(replacement.Name);
        created = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? 0600 : 0666);
        if (created >= 0) break;
        const int error = errno;
        temporary.clear();
        if (error != EEXIST || attempt >= 16) return error;
    }
    Descriptor fd(created);
    int error = old != nullptr ? TakeOver(fd.Get(), *old) : 0;
    if (!error) error = WriteInto(fd, replacement);
    const int closeError = fd.Close();
    return error ? error : closeError;
}

// Replaces (or creates) the regular file `target` through a temporary file beside it. `folderRefused`
// tells whether a failure came from the folder refusing that file.
WriteResult Replace(const std::string& target, const struct stat* old, std::string_view bytes, Temporary kind,
                    const Flush& flush, bool* folderRefused = nullptr) {
    const Replacement replacement{DirectoryOf(target), NameOf(target), old, bytes, flush};
    if (replacement.Name.empty()) return Failure(EISDIR);
    std::string temporary;
    int error = kind == Temporary::Unnamed ? WriteUnnamed(replacement, temporary) : ENOTSUP;
    if (error == ENOTSUP) error = WriteNamed(replacement, temporary);
    if (folderRefused != nullptr) *folderRefused = temporary.empty() && (error == EACCES || error == EPERM);
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        if (!temporary.empty()) ::unlink(temporary.c_str());
        return Failure(error);
    }
    // The rename itself reaches the disk with the folder; a folder that cannot be synced changes nothing.
    Descriptor folder(::open(replacement.Directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) flush(folder.Get());
    return {};
}

// A device, FIFO or socket is written as it is; so is a regular file that has no name to replace,
// or one whose folder refuses a new file (then flushed to the disk, as a replacement would be).
WriteResult WriteDirectly(Descriptor& fd, bool truncate, std::string_view bytes, const Flush* flush = nullptr) {
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    if (truncate && ::ftruncate(fd.Get(), 0) != 0) return Failure(errno);
    if (const int error = WriteAll(fd.Get(), bytes)) return Failure(error);
    if (flush != nullptr)
        if (const int error = (*flush)(fd.Get())) return Failure(error);
    if (const int error = fd.Close()) return Failure(error);
    return {};
}

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N names; -1 for other names.
int OwnDescriptor(std::string_view path) {
    if (path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!path.starts_with(folder) || path.size() == folder.size() || path.size() > folder.size() + 9) continue;
        return ReadWholeNumber(path.substr(folder.size()), 0, INT_MAX).value_or(-1);
    }
    return -1;
}

}  // namespace

int FlushToDisk(int descriptor) { return ::fsync(descriptor) == 0 ? 0 : errno; }

WriteResult WriteWholeFile(const std::string& path, std::string_view bytes, Temporary temporary, const Flush& flush,
                           FolderRefusal refused) {
    if (path.empty()) return Failure(ENOENT);
    // This process's own open files are written through their descriptor, as a shell does: a file
    // opened for appending is appended to, and nothing is replaced.
    if (const int own = OwnDescriptor(path); own >= 0) {
        if (const int error = WriteAll(own, bytes)) return Failure(error);
        return {};
    }
    // Opening it first asks the system whether this user may write the file at all; non-blocking,
    // so that a FIFO nobody reads fails at once instead of waiting for a reader that never comes.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        if (errno != ENOENT) return Failure(errno);
        std::string target = path;
        if (const int error = CreationName(target)) return Failure(error);
        return Replace(target, nullptr, bytes, temporary, flush);
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) return Failure(errno);
    if (!S_ISREG(status.st_mode)) return WriteDirectly(fd, false, bytes);
    std::string real;
    if (!NameHolding(path, status, real)) return WriteDirectly(fd, true, bytes);
    // Kept open until the replacement is done, to write in place should the folder refuse it.
    bool folderRefused = false;
    const WriteResult replaced = Replace(real, &status, bytes, temporary, flush, &folderRefused);
    if (replaced || !folderRefused || refused != FolderRefusal::WriteInPlace) return replaced;
    return WriteDirectly(fd, true, bytes, &flush);
}

}  // namespace posix

WriteResult WriteWholeFile(const std::string& path, std::string_view bytes, FolderRefusal refused) {
    return posix::WriteWholeFile(path, bytes, posix::Temporary::Unnamed, posix::FlushToDisk, refused);
}

}  // namespace qelt::support
