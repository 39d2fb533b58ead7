// The qelt binary reading a picture from standard input: refused early, bounded, and leaving nothing behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace qelt::cli {
namespace {

namespace fs = std::filesystem;

// qelt convert - running with its standard input on a pipe the test writes, TMPDIR a folder of its own.
class Feeding {
public:
    // Two pipes join the test to a forked qelt: one feeds its standard input, the other brings
    // back its standard error. After the fork each side closes the ends that belong to the other,
    // because a pipe reports end of file, or a lost reader, only when the last descriptor of that
    // end is closed.
    explicit Feeding(const fs::path& temporary) {
        int in[2], err[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(err), 0);
        pid_ = ::fork();
        // If qelt kept the write end of its own input, CloseInput would never bring it an end of
        // file. The exit with 127 is reached only when execl fails, and Wait then returns 127.
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(err[1], 2);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::close(in[1]);
            ::close(err[0]);
            ::setenv("TMPDIR", temporary.c_str(), 1);
            ::signal(SIGPIPE, SIG_DFL);  // as a shell starts it, though the test ignores it
            ::execl(QELT_BINARY, QELT_BINARY, "convert", "-", "--format", "bin", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(err[1]);
        // With the parent's copy of the read end closed and SIGPIPE ignored, a write after qelt
        // has gone returns -1 instead of blocking or killing the test.
        input_ = in[1];
        errors_ = err[0];
        ::signal(SIGPIPE, SIG_IGN);
    }
    ~Feeding() {
        if (input_ >= 0) ::close(input_);
        // While code_ is -2, Wait has collected no status, so the child is killed and reaped here.
        // A child already reaped must not be signalled: its process number may belong to another
        // process by then.
        if (pid_ > 0 && code_ == -2) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(errors_);
    }
    // False once qelt reads no more.
    bool Write(const std::string& bytes) {
        // The pipe blocks when full, so a large write returns only once qelt has read enough of
        // it. A short count and an error both give false.
        return ::write(input_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    void CloseInput() {
        ::close(input_);
        input_ = -1;
    }
    pid_t Pid() const { return pid_; }
    // The exit code (or 128 + the signal), -1 when it has not ended within `seconds`.
    int Wait(int seconds = 20) {
        for (int tenth = 0; tenth < 10 * seconds; ++tenth) {
            int status = 0;
            // WNOHANG makes waitpid return 0 while the child runs; 20 seconds are 200 tries of 100
            // ms. Success reaps the child, so a later call has nothing to collect and ends in -1.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return code_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }
    std::string Errors() const {
        std::string text;
        char buffer[4096];
        pollfd ready{errors_, POLLIN, 0};
        // The timeout of 0 takes only what is already in the pipe, so the whole message is there
        // only after Wait has seen the end. At end of file poll still reports the descriptor and
        // read returns 0, which ends the loop.
        while (::poll(&ready, 1, 0) > 0) {
            const ssize_t n = ::read(errors_, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int errors_ = -1;
    int code_ = -2;
};

class StandardInput : public ::testing::Test {
protected:
    void SetUp() override {
        temporary_ = fs::temp_directory_path() / ("qelt-stdin-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(temporary_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(temporary_, ec);
    }
    bool TemporaryIsEmpty() const { return fs::is_empty(temporary_); }

    // The copy qelt holds open: the one file in its descriptors that lies in the test's TMPDIR or
    // has no name; its mode, or -1 when there is none.
    static int CopyMode(pid_t pid, const fs::path& temporary) {
        const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(fds, ec)) {
            const std::string target = fs::read_symlink(entry.path(), ec).string();
            // Linux shows an unlinked open file as its old path with " (deleted)" appended, so
            // comparing only the start finds it too.
            if (ec || target.rfind(temporary.string(), 0) != 0) continue;
            struct stat status {};
            // Following the /proc link reaches the open file even when no directory entry is left.
            if (::stat(entry.path().c_str(), &status) == 0 && S_ISREG(status.st_mode)) return status.st_mode & 0777;
        }
        return -1;
    }

    fs::path temporary_;
};

const std::string PngSignature("\x89PNG\r\n\x1a\n", 8);
// The signature and the IHDR chunk of a 1 x 1 grey picture: what a real PNG starts with.
const std::string PngHeader =
    PngSignature + std::string("\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\0\0\0\0\x3a\x7e\x9b\x55", 25);

TEST_F(StandardInput, InputThatIsNoPictureIsRefusedFromItsFirstBytes) {
    const std::string refused = "qelt convert: the picture on standard input cannot be loaded: ";
    const struct {
        const char* Name;
        // 100000 is 0x000186a0, hence the bytes 00 01 86 a0 twice in that case. The lengths passed
        // to std::string keep the zero bytes, at which a plain literal would end.
        std::string Head;
        std::string Error;  // how the message starts
    } cases[] = {
        {"no format's signature", std::string(64, '\0'), refused + "not a picture Qelt can read"},
        {"a PNG signature, then zeros", PngSignature + std::string(64, '\0'),
         refused + "the file is truncated or corrupt (no IHDR chunk of 13 bytes right after the PNG signature)"},
        {"a PNG whose first chunk is not IHDR", PngSignature + std::string("\0\0\0\x0dIDAT", 8) + std::string(64, '\0'),
         refused + "the file is truncated or corrupt (no IHDR chunk of 13 bytes right after the PNG signature)"},
        {"a PNG claiming 100000 x 100000",
         PngSignature + std::string("\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0", 21) +
             std::string(64, '\0'),
         refused + "the picture is 100000 x 100000 pixels"},
        {"a GIF screen followed by no record", "GIF89a" + std::string(64, '\0'),
         refused + "the file is truncated or corrupt (Wrong record type detected)"},
        {"a TIFF whose first directory is at 0", std::string("II*\0\0\0\0\0", 8) + std::string(64, '\x55'),
         refused + "the file is truncated or corrupt (no TIFF directory)"},
        {"a big TIFF whose first directory is at 0", std::string("MM\0+\0\x08\0\0", 8) + std::string(64, '\0'),
         refused + "the file is truncated or corrupt (no TIFF directory)"},
        {"a WebP whose first chunk is none of libwebp's", "RIFF\xff\xff\xff\x0fWEBP" + std::string(64, '\0'),
         refused + "the file is truncated or corrupt (the WebP header is broken)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Feeding qelt(temporary_);
        ASSERT_TRUE(qelt.Write(c.Head));
        // The input stays open: a reader that waited for its end would never answer.
        EXPECT_EQ(qelt.Wait(), 1);
        const std::string errors = qelt.Errors();
        EXPECT_EQ(errors.rfind(c.Error, 0), 0u) << errors;
        EXPECT_TRUE(TemporaryIsEmpty());
    }
}

TEST_F(StandardInput, MoreThanTheLimitIsRefusedWithTheLimitNamed) {
    Feeding qelt(temporary_);
    ASSERT_TRUE(qelt.Write(PngHeader));
    const std::string block(1 << 20, '\0');
    // The 33 header bytes and 1023 blocks stay below 1 GiB; the 1024th block passes it by 33
    // bytes, and the next write finds no reader. The bound of 1100 ends the loop even if qelt goes
    // on reading.
    int written = 0;
    while (written < 1100 && qelt.Write(block)) ++written;
    EXPECT_EQ(written, 1024) << "qelt should stop reading after 1 GiB";
    EXPECT_EQ(qelt.Wait(), 1);
    EXPECT_EQ(qelt.Errors(),
              "qelt convert: the picture on standard input cannot be loaded: standard input holds more than the "
              "1 GiB that is read from it; give the picture as a file\n");
    EXPECT_TRUE(TemporaryIsEmpty());
}

TEST_F(StandardInput, TheCopyIsThisUsersAloneAndGoneHoweverTheRunEnds) {
    // 0 stands for a plain end of input. SIGKILL cannot be caught, so no cleanup in qelt can run
    // after it: the copy must have lost its name before.
    const int ends[] = {0, SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGKILL};
    for (const int end : ends) {
        SCOPED_TRACE(end);
        Feeding qelt(temporary_);
        // The input is left open, so qelt goes on waiting for more while its copy is inspected.
        ASSERT_TRUE(qelt.Write(PngHeader + std::string(100000, '\0')));
        int mode = -1;
        for (int tries = 0; tries < 100 && mode < 0; ++tries) {
            mode = CopyMode(qelt.Pid(), temporary_);
            if (mode < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(mode, 0600);
        EXPECT_TRUE(TemporaryIsEmpty()) << "the copy has a name others could open";
        if (end == 0) {
            qelt.CloseInput();
            EXPECT_EQ(qelt.Wait(), 1);  // the zeros are no PNG
        } else {
            ::kill(qelt.Pid(), end);
            // Wait gives the same number for death by the signal and for an exit with that code:
            // 143 for SIGTERM, which is 15.
            EXPECT_EQ(qelt.Wait(), 128 + end);
        }
        EXPECT_TRUE(TemporaryIsEmpty());
    }
}

}  // namespace
}  // namespace qelt::cli
