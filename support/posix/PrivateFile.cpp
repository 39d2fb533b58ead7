#include "support/PrivateFile.h"

#include "support/Environment.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace qelt::support {

namespace {

std::string Reason(int code) { return std::generic_category().message(code); }

// The one named file to remove when a signal ends the process; a plain array, so the handler
// only reads memory and calls unlink, which signal handlers may.
char gNamedFile[4096];

void RemoveAndEnd(int signal) {
    if (gNamedFile[0] != '\0') ::unlink(gNamedFile);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

class PosixPrivateFile final : public PrivateFile {
public:
    PosixPrivateFile(int fd, std::string name, bool named) : fd_(fd), name_(std::move(name)), named_(named) {}
    ~PosixPrivateFile() override {
        ::close(fd_);
        if (named_) {
            ::unlink(name_.c_str());
            gNamedFile[0] = '\0';
        }
    }
    bool Append(const void* bytes, std::size_t count, std::string& error) override {
        const auto* at = static_cast<const char*>(bytes);
        while (count > 0) {
            const ssize_t written = ::write(fd_, at, count);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                error = Reason(written < 0 ? errno : EIO);
                return false;
            }
            at += written;
            count -= static_cast<std::size_t>(written);
        }
        return true;
    }
    bool Finish(std::string&) override { return true; }  // the descriptor keeps an unnamed file alive
    const std::string& Name() const override { return name_; }

private:
    int fd_;
    std::string name_;
    bool named_;
};

}  // namespace

std::unique_ptr<PrivateFile> MakePrivateFile(std::string& error) {
    const std::string folder = EnvironmentText("TMPDIR", "/tmp");
#ifdef O_TMPFILE
    // A file without a name, reached through this process's descriptor: nothing to remove, ever.
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
        if (::access(self.c_str(), R_OK) == 0) return std::make_unique<PosixPrivateFile>(unnamed, self, false);
        ::close(unnamed);
    }
#endif
    std::string name = folder + "/qelt-stdin-XXXXXX";
    if (name.size() >= sizeof gNamedFile) {
        error = Reason(ENAMETOOLONG);
        return nullptr;
    }
    const int fd = ::mkstemp(name.data());  // 0600
    if (fd < 0) {
        error = Reason(errno);
        return nullptr;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::memcpy(gNamedFile, name.c_str(), name.size() + 1);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction action {};
        action.sa_handler = RemoveAndEnd;
        ::sigaction(signal, &action, nullptr);
    }
    return std::make_unique<PosixPrivateFile>(fd, name, true);
}

std::size_t ReadStandardInput(void* into, std::size_t size, bool& failed) {
#ifdef F_SETPIPE_SZ
    // A pipe of 1 MiB (the most one may ask for unprivileged) holds a writer's blocks whole: with
    // blocks of as much, 1 GiB came through in 0.5 s of system time where it took 0.85.
    static const bool Widened = ::fcntl(STDIN_FILENO, F_SETPIPE_SZ, 1 << 20) >= 0;
    (void)Widened;
#endif
    std::size_t got = 0;
    failed = false;
    while (got < size) {
        const ssize_t n = ::read(STDIN_FILENO, static_cast<char*>(into) + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace qelt::support
