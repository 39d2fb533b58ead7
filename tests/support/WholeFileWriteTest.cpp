// The whole-file write against every kind of target: what it replaces, what it writes directly, what it refuses.
#include "support/posix/WholeFileWritePosix.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace qelt::support::test {
namespace {

namespace fs = std::filesystem;
using posix::Temporary;
using qelt::testing::ChildSkipped;
using qelt::testing::RunInChild;

// Writes through WriteWholeFile to regular files, links, FIFOs, devices, open descriptors and
// folders, then checks content, inode, mode or error. The fixture gives each test a fresh folder,
// passes the kind of temporary file on in Write, and lists unexpected names with Others. Parts
// that need another user, private mounts or a fatal signal run in a forked child. A gtest failure
// recorded there would be lost with the child, so such a part returns its failures as bits of the
// exit code and the parent checks them.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file on
// return. An existing file is truncated in place and keeps its inode and mode.
void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Uses lstat, so a link is reported as itself and not as what it leads to. A failure marks the
// test as failed and returns a zeroed status.
struct stat StatOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// Each test in a fresh folder; run once with each kind of temporary file.
class WholeFileWrite : public ::testing::TestWithParam<Temporary> {
protected:
    void SetUp() override {
        // The random number gives each test a folder of its own in the shared temporary folder,
        // also when several runs go on at once.
        dir_ = fs::temp_directory_path() / ("qelt-write-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // The error code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        fs::remove_all(dir_, ec);
    }

    // Tests pass their own `flush` to watch the order of steps or to make one fail; the others use
    // the real one.
    WriteResult Write(const fs::path& path, std::string_view bytes,
                      const posix::Flush& flush = posix::FlushToDisk) const {
        return posix::WriteWholeFile(path.string(), bytes, GetParam(), flush);
    }

    // Names in the folder besides `expected`: a temporary file left behind shows here.
    std::vector<std::string> Others(std::initializer_list<std::string> expected) const {
        std::vector<std::string> names;
        // Hidden names are listed too. Only this level is read, so a subfolder counts as one name
        // whatever it holds.
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) names.push_back(name);
        }
        return names;
    }

    fs::path dir_;
};

TEST_P(WholeFileWrite, RegularFileIsReplacedWholeKeepingModeAndOwner) {
    const fs::path file = dir_ / "out.bin";
    // Much longer than the new content, so a tail left from the old bytes would show in the
    // comparison below.
    Put(file, std::string(5000, 'o'));
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    // Only root may give a file away. The user and group numbers differ, so mixing them up would
    // show.
    if (root) {
        ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
    }
    const struct stat before = StatOf(file);

    const WriteResult result = Write(file, "new");
    ASSERT_TRUE(result) << result.Reason;
    EXPECT_EQ(ReadAll(file), "new");
    const struct stat after = StatOf(file);
    // The old file still exists while its replacement is being written, so the two cannot share an
    // inode number.
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(after.st_uid, 4321u);
        EXPECT_EQ(after.st_gid, 4322u);
    }
    EXPECT_TRUE(Others({"out.bin"}).empty());
}

// The target's bytes as a reader sees them now; "(none)" while the name does not exist.
std::string Seen(const fs::path& path) { return fs::exists(path) ? ReadAll(path) : "(none)"; }

// Tells the flush of the folder from that of the new file, as both arrive at the same callback
// with only a descriptor.
bool IsFolder(int descriptor) {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}

TEST_P(WholeFileWrite, BytesReachTheDiskBeforeTheyTakeTheNameAndTheFolderAfter) {
    // What one flush saw: the status of the flushed descriptor, and what the target's name gave a
    // reader at that moment.
    struct Flushed {
        struct stat Status;
        std::string TargetThen;
    };
    for (const bool existing : {true, false}) {
        const fs::path file = dir_ / (existing ? "old.bin" : "new.bin");
        if (existing) Put(file, "old");
        std::vector<Flushed> flushed;
        // The callback looks at the target during the write, which is the only time the order of
        // flush and rename can be seen. Returning 0 reports success, so the write goes on.
        const WriteResult result = Write(file, "new bytes", [&](int descriptor) {
            Flushed now{{}, Seen(file)};
            ::fstat(descriptor, &now.Status);
            flushed.push_back(now);
            return 0;
        });
        ASSERT_TRUE(result) << result.Reason;
        ASSERT_EQ(flushed.size(), 2u) << "the new file, then the folder";
        const struct stat& content = flushed[0].Status;
        EXPECT_TRUE(S_ISREG(content.st_mode));
        // All 9 bytes of "new bytes" must be in the file when it is flushed; a flush before the
        // last write would leave some of them uncovered.
        EXPECT_EQ(content.st_size, 9);
        // The inode stays with a file through a rename, so equal numbers show that the flushed
        // file is the one now under the target's name.
        EXPECT_EQ(content.st_ino, StatOf(file).st_ino) << "not the file that took the name";
        EXPECT_EQ(flushed[0].TargetThen, existing ? "old" : "(none)") << "flushed after the rename";
        EXPECT_TRUE(S_ISDIR(flushed[1].Status.st_mode));
        EXPECT_EQ(flushed[1].Status.st_ino, StatOf(dir_).st_ino);
        EXPECT_EQ(flushed[1].TargetThen, "new bytes") << "the folder flushed before the rename";
    }
    // The product's flush is fsync, which a pipe cannot take.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The error comes back as the return value, in the same form the callbacks of these tests use:
    // 0 or an errno code.
    EXPECT_EQ(posix::FlushToDisk(ends[1]), EINVAL);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST_P(WholeFileWrite, FailedFlushOfTheBytesKeepsTheOldFileAndLeavesNothing) {
    // A failure before the rename must be reported and leave the name as it was. After the rename
    // the new content is already in place, so a failed folder flush still counts as success with
    // code 0.
    const struct {
        const char* name;
        bool existing;
        bool folderFails;  // else the new file's flush fails
        int code;
        const char* after;
    } cases[] = {
        {"replaced", true, false, EIO, "old"},
        {"created", false, false, EIO, "(none)"},
        // The name has the new bytes by then; nothing is left to undo.
        {"folder", true, true, 0, "new"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir_ / c.name;
        if (c.existing) Put(file, "old");
        // With `folderFails` false, the new file gives false == false and its flush returns EIO.
        // With it true, the new file gives false == true and passes, and the folder's flush
        // returns EIO.
        const WriteResult result =
            Write(file, "new", [&](int descriptor) { return IsFolder(descriptor) == c.folderFails ? EIO : 0; });
        EXPECT_EQ(result.Code, c.code) << c.name;
        EXPECT_EQ(result.Reason, c.code ? "Input/output error" : "") << c.name;
        EXPECT_EQ(Seen(file), c.after) << c.name;
        std::error_code ignored;
        // Takes the target itself away, so the empty list below finds temporaries only and the
        // next case starts with an empty folder.
        fs::remove(file, ignored);
        EXPECT_TRUE(Others({}).empty()) << c.name << ": a temporary left";
    }
}

TEST_P(WholeFileWrite, MissingFileIsCreatedWithTheUsualMode) {
    // The umask belongs to the whole process. It is set to a known value and put back before the
    // first ASSERT, which would leave the function on failure.
    const mode_t previous = ::umask(022);
    const WriteResult result = Write(dir_ / "new.hex", "data");
    ::umask(previous);
    ASSERT_TRUE(result) << result.Reason;
    EXPECT_EQ(ReadAll(dir_ / "new.hex"), "data");
    // The usual 0666 without the umask's 022 is 0644. A temporary file's private mode, such as
    // 0600, must not stay on the result.
    EXPECT_EQ(StatOf(dir_ / "new.hex").st_mode & 07777, 0644u);
    EXPECT_TRUE(Others({"new.hex"}).empty());
}

TEST_P(WholeFileWrite, LinksAreFollowedToTheFileTheyLeadTo) {
    fs::create_directory(dir_ / "real");
    Put(dir_ / "real" / "target", "old");
    // A relative link target is resolved from the folder that holds the link, not from the working
    // directory.
    fs::create_symlink("real/target", dir_ / "link");
    fs::create_symlink("link", dir_ / "link-to-link");
    fs::create_symlink("real/not-yet", dir_ / "dangling");

    for (const char* name : {"link", "link-to-link"}) {
        // Each pass writes the link's own name, so the second pass cannot succeed on the content
        // left by the first.
        const WriteResult result = Write(dir_ / name, name);
        ASSERT_TRUE(result) << name << ": " << result.Reason;
        EXPECT_EQ(ReadAll(dir_ / "real" / "target"), name);
    }
    const WriteResult result = Write(dir_ / "dangling", "created");
    ASSERT_TRUE(result) << result.Reason;
    EXPECT_EQ(ReadAll(dir_ / "real" / "not-yet"), "created");
    for (const char* name : {"link", "link-to-link", "dangling"}) EXPECT_TRUE(fs::is_symlink(dir_ / name)) << name;
    EXPECT_TRUE(Others({"link", "link-to-link", "dangling", "real"}).empty());

    // The two links lead to each other, so following them must end in an error and not go on
    // forever.
    fs::create_symlink("loop-b", dir_ / "loop-a");
    fs::create_symlink("loop-a", dir_ / "loop-b");
    EXPECT_EQ(Write(dir_ / "loop-a", "x").Code, ELOOP);
}

TEST_P(WholeFileWrite, FifoIsWrittenNeverReplaced) {
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // Nobody reads it: the write fails at once rather than waiting.
    const WriteResult unread = Write(fifo, "lost");
    // ENXIO is what a non-blocking open for writing gives when nobody has the FIFO open for
    // reading. A blocking open would hang the test here.
    EXPECT_EQ(unread.Code, ENXIO);
    EXPECT_EQ(unread.Reason, "No such device or address");

    // Without O_NONBLOCK this open would wait for a writer. The drain thread clears the flag
    // again, so that its reads wait for data.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Held open until the write is done: a FIFO without a writer reads as ended, and the drain
    // would stop before the write has begun.
    const int holder = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(holder, 0);
    const std::string bytes(100000, 'f');  // more than a pipe holds: the write waits for the reader
    std::string received;
    // The reading needs a thread of its own: Write blocks this one once the pipe is full, and goes
    // on only as bytes are taken out.
    std::thread drain([&] {
        ::fcntl(reader, F_SETFL, 0);
        char buffer[4096];
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, std::size_t(n));
    });
    const WriteResult result = Write(fifo, bytes);
    ::close(holder);
    // The drain ends when read returns 0, which needs every writer closed, so the holder is closed
    // before this join. The ASSERT on the result waits until after it, because leaving the
    // function with a joinable thread would end the whole program.
    drain.join();
    ::close(reader);
    ASSERT_TRUE(result) << result.Reason;
    EXPECT_EQ(received, bytes);
    EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
    EXPECT_TRUE(Others({"fifo"}).empty());
}

TEST_P(WholeFileWrite, OpenPipesByTheirProcessNamesAreWrittenDirectly) {
    // What a shell's process substitution and /dev/stdout hand over: a name for an open pipe.
    for (const char* folder : {"/proc/self/fd/", "/dev/fd/"}) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        // The 16 bytes fit in the pipe's buffer, so the write can finish before anything is read.
        const WriteResult result = Write(folder + std::to_string(ends[1]), "through the pipe");
        ::close(ends[1]);
        ASSERT_TRUE(result) << folder << ": " << result.Reason;
        // The zeros after the 16 bytes read end the string for the comparison.
        char buffer[64] = {};
        EXPECT_EQ(::read(ends[0], buffer, sizeof buffer), 16) << folder;
        EXPECT_STREQ(buffer, "through the pipe");
        ::close(ends[0]);
    }
}

TEST_P(WholeFileWrite, OwnDescriptorsAreWrittenWhereTheyStand) {
    // Standard output sent to a log with >>: the bytes go after what the log holds, in the same file.
    const fs::path log = dir_ / "log";
    Put(log, "earlier\n");
    const ino_t inode = StatOf(log).st_ino;
    const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appending, 0);
    // Both names stand for the same descriptor, so the second write also shows that the first one
    // left it open.
    for (const std::string& name :
         {"/dev/fd/" + std::to_string(appending), "/proc/self/fd/" + std::to_string(appending)}) {
        const WriteResult result = Write(name, "more\n");
        EXPECT_TRUE(result) << name << ": " << result.Reason;
    }
    ::close(appending);
    // On Linux, opening such a name anew starts at offset 0 without O_APPEND, which would put
    // "more\n" over "earlier". Both lines at the end show that the bytes went through the
    // descriptor itself.
    EXPECT_EQ(ReadAll(log), "earlier\nmore\nmore\n");
    EXPECT_EQ(StatOf(log).st_ino, inode);
    EXPECT_TRUE(Others({"log"}).empty());

    // No descriptor has this number, and the error must say so rather than report a missing file.
    EXPECT_EQ(Write("/dev/fd/999999", "x").Reason, "Bad file descriptor");
}

TEST_P(WholeFileWrite, DevicesInPrivateMountsAreWrittenNeverReplaced) {
    // A /dev of the child's own, so that a fault replaces only that copy of /dev/null.
    const qelt::testing::ChildEnd end = RunInChild([] {
        if (::geteuid() != 0 || !qelt::testing::EnterPrivateMounts()) return ChildSkipped;
        // Hides the real /dev behind an empty file system that only the child sees, and that is
        // gone when the child ends.
        if (::mount("tmpfs", "/dev", "tmpfs", 0, "size=64k,mode=0755") != 0) return ChildSkipped;
        if (::mknod("/dev/null", S_IFCHR | 0666, makedev(1, 3)) != 0) return ChildSkipped;
        if (::mknod("/dev/full", S_IFCHR | 0666, makedev(1, 7)) != 0) return ChildSkipped;
        const WriteResult null = posix::WriteWholeFile("/dev/null", "gone", GetParam());
        const WriteResult full = posix::WriteWholeFile("/dev/full", "no room", GetParam());
        struct stat nullStatus {
        }, fullStatus{};
        ::lstat("/dev/null", &nullStatus);
        ::lstat("/dev/full", &fullStatus);
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/dev")) ++entries;
        // Each failed check sets one bit. All five together make 31, so no mix of failures can be
        // taken for ChildSkipped, which is 77.
        int failures = 0;
        if (!null) failures |= 1;
        if (!S_ISCHR(nullStatus.st_mode) || nullStatus.st_rdev != makedev(1, 3)) failures |= 2;
        if (full.Reason != "No space left on device") failures |= 4;
        if (!S_ISCHR(fullStatus.st_mode)) failures |= 8;
        if (entries != 2) failures |= 16;  // a temporary file left in /dev
        return failures;
    });
    if (end.code == ChildSkipped) GTEST_SKIP() << "no private mounts with device nodes here (needs root)";
    EXPECT_EQ(end.code, 0) << "1 /dev/null refused, 2 /dev/null replaced, 4 /dev/full not refused, "
                              "8 /dev/full replaced, 16 a temporary left";
}

TEST_P(WholeFileWrite, FileThisUserMayNotWriteIsNotReplaced) {
    // The folder lets anyone create files, so a rename alone could still replace these.
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);  // not sticky
    const fs::path readOnly = dir_ / "read-only";
    Put(readOnly, "kept");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        // Makes the child the file's owner, so the refusal comes from the mode 0444 and not from a
        // foreign owner. Without root the child stays the same user and owns the file already.
        ASSERT_EQ(::chown(readOnly.c_str(), qelt::testing::OtherUser, qelt::testing::OtherUser), 0);
    }
    const fs::path foreign = dir_ / "foreign";
    Put(foreign, "kept");  // owned by root, 0644

    const auto end = RunInChild([&] {
        if (!qelt::testing::BecomeOtherUser()) return ChildSkipped;
        int failures = 0;
        const WriteResult first = Write(readOnly, "replaced");
        if (first.Code != EACCES || first.Reason != "Permission denied") failures |= 1;
        // Without root the child runs as the user who made `foreign` and may write it, so only a
        // root run can check this refusal.
        if (root) {
            const WriteResult second = Write(foreign, "replaced");
            if (second.Code != EACCES) failures |= 2;
        }
        return failures;
    });
    ASSERT_NE(end.code, ChildSkipped) << "cannot become another user";
    EXPECT_EQ(end.code, 0) << "1: the read-only file, 2: the foreign file was not refused";
    EXPECT_EQ(ReadAll(readOnly), "kept");
    EXPECT_EQ(ReadAll(foreign), "kept");
    EXPECT_TRUE(Others({"read-only", "foreign"}).empty());
}

TEST_P(WholeFileWrite, FolderThatRefusesANewFileIsWrittenInPlaceOnlyWhenAsked) {
    const fs::path file = dir_ / "writable";
    Put(file, "old bytes, longer than the new");
    // The file itself is open to everyone, so only the folder's mode, set to 0555 below, stands in
    // the way of a replacement.
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    const ino_t inode = StatOf(file).st_ino;
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    const auto write = [&](const fs::path& path, FolderRefusal refused) {
        return posix::WriteWholeFile(path.string(), "new", GetParam(), posix::FlushToDisk, refused);
    };
    const auto end = RunInChild([&] {
        if (!qelt::testing::BecomeOtherUser()) return ChildSkipped;
        int failures = 0;
        // The strict write comes first, while the old content is still there to show that a
        // refusal changed nothing.
        const WriteResult strict = write(file, FolderRefusal::Fail);
        if (strict.Code != EACCES || ReadAll(file) != "old bytes, longer than the new") failures |= 1;
        const WriteResult inPlace = write(file, FolderRefusal::WriteInPlace);
        // The old content is longer than "new", so writing in place must also cut off the rest.
        if (!inPlace || ReadAll(file) != "new") failures |= 2;
        // A new file has nowhere to go but the folder: still refused.
        if (write(dir_ / "new", FolderRefusal::WriteInPlace).Code != EACCES) failures |= 4;
        return failures;
    });
    // Without write permission on the folder, a user other than root could not remove its files in
    // TearDown. It comes before the ASSERT, which could leave the function early.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    ASSERT_NE(end.code, ChildSkipped) << "cannot become another user";
    EXPECT_EQ(end.code, 0) << "1: written without being asked, 2: not written in place, 4: a new file created";
    EXPECT_EQ(StatOf(file).st_ino, inode);
    EXPECT_TRUE(Others({"writable"}).empty());
}

TEST_P(WholeFileWrite, OtherRefusalsKeepTheOldFileAndLeaveNothing) {
    fs::create_directories(dir_ / "folder" / "inside");
    EXPECT_EQ(Write(dir_ / "folder", "x").Reason, "Is a directory");
    // A missing parent folder is an error; it is not created on the way.
    EXPECT_EQ(Write(dir_ / "missing" / "file", "x").Reason, "No such file or directory");
    EXPECT_EQ(Write(dir_ / "folder/", "x").Reason, "Is a directory");
    EXPECT_EQ(Write("", "x").Code, ENOENT);
    EXPECT_TRUE(fs::is_directory(dir_ / "folder" / "inside"));
    EXPECT_TRUE(Others({"folder"}).empty());
}

TEST_P(WholeFileWrite, LongestNameFitsItsTemporaryName) {
    // 255 bytes is the longest name that common Linux file systems take, so a temporary name made
    // by adding to the target's name would not fit.
    const std::string longest(255, 'n');
    Put(dir_ / longest, "old");
    const WriteResult result = Write(dir_ / longest, "new");
    ASSERT_TRUE(result) << result.Reason;
    EXPECT_EQ(ReadAll(dir_ / longest), "new");
    const WriteResult created = Write(dir_ / std::string(255, 'c'), "created");
    ASSERT_TRUE(created) << created.Reason;
    EXPECT_EQ(Write(dir_ / std::string(256, 'n'), "x").Reason, "File name too long");
    EXPECT_TRUE(Others({longest, std::string(255, 'c')}).empty());
}

TEST_P(WholeFileWrite, FullFileSystemKeepsTheOldFileAndLeavesNothing) {
    const fs::path small = dir_ / "small";
    fs::create_directory(small);
    const auto end = RunInChild([&] {
        if (!qelt::testing::EnterPrivateMounts()) return ChildSkipped;
        if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) return ChildSkipped;
        // Put after the mount, which would hide a file written to the folder before it.
        Put(small / "keep", "old");
        // 1 MiB into a file system of 64 KiB: the space must run out in the middle of the write,
        // not at its start.
        const WriteResult result = Write(small / "keep", std::string(1 << 20, 'x'));
        int failures = 0;
        if (result.Reason != "No space left on device") failures |= 1;
        if (ReadAll(small / "keep") != "old") failures |= 2;
        // Counted in the child, because the mount and its files cannot be seen from the parent.
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(small)) ++entries;
        if (entries != 1) failures |= 4;
        return failures;
    });
    if (end.code == ChildSkipped) GTEST_SKIP() << "cannot mount a small file system here";
    EXPECT_EQ(end.code, 0) << "1: not refused, 2: the old file changed, 4: a temporary left";
}

TEST_P(WholeFileWrite, RunKilledWhileWritingLeavesTheOldFileAndNoLookalike) {
    const fs::path file = dir_ / "keep.ini";
    Put(file, "old");
    // The system ends the child in the middle of its write: the file size limit raises SIGXFSZ.
    const auto end = RunInChild([&] {
        // The old file is written before these limits apply. The child may fill 4096 bytes of its
        // 1 MiB, and the next write raises the signal. The zero core limit keeps the crash from
        // leaving a core file.
        const rlimit noCore{0, 0}, small{4096, 4096};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &small);
        // Either return means that the child was not killed; the signal is then 0 and the check
        // below fails.
        return Write(file, std::string(1 << 20, 'x')) ? 0 : 1;
    });
    EXPECT_EQ(end.signal, SIGXFSZ);
    EXPECT_EQ(ReadAll(file), "old");
    // An unnamed temporary disappears with the process that held it, so in that run any name found
    // here is a failure.
    for (const std::string& name : Others({"keep.ini"})) {
        // Only a file of a kind with no unnamed files may stay, hidden and marked as temporary.
        EXPECT_EQ(GetParam(), Temporary::Named) << name;
        EXPECT_EQ(name.front(), '.') << name;
        EXPECT_TRUE(name.ends_with(".tmp")) << name;
        // A pattern such as keep.ini* must not pick up the half-written file in place of the real
        // one.
        EXPECT_FALSE(name.starts_with("keep.ini")) << name;
    }
}

// Runs every test of the fixture twice and ends its name with the kind of temporary file, so a
// failure shows which kind it belongs to.
INSTANTIATE_TEST_SUITE_P(Temporaries, WholeFileWrite, ::testing::Values(Temporary::Unnamed, Temporary::Named),
                         [](const auto& test) { return test.param == Temporary::Unnamed ? "Unnamed" : "Named"; });

}  // namespace
}  // namespace qelt::support::test
