// Runs part of a test in a child process: as another user, in private mounts, or until the system kills it.
#pragma once

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace qelt::testing {

// Exit code of a child that found the machine unable to run its part.
constexpr int ChildSkipped = 77;

struct ChildEnd {
    int code = -1;   // exit code, -1 when killed
    int signal = 0;  // the signal that ended it
};

// Runs `body` in a fork and waits; the child exits with what `body` returns. The child shares
// nothing with the test but its files, so `body` reports through its exit code (and stderr).
inline ChildEnd RunInChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    ChildEnd end;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return end;
    if (WIFEXITED(status)) end.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

// The user "nobody", whom file permissions bind; for the child of a test run as root.
constexpr uid_t OtherUser = 65534;

// In a child: goes on as `OtherUser` when run as root. False when that fails.
inline bool BecomeOtherUser() {
    if (::geteuid() != 0) return true;  // permissions bind this user already
    return ::setgroups(0, nullptr) == 0 && ::setgid(OtherUser) == 0 && ::setuid(OtherUser) == 0;
}

// In a child: gives it mounts of its own, so that what it mounts (or damages) there stays there.
inline bool EnterPrivateMounts() {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace qelt::testing
