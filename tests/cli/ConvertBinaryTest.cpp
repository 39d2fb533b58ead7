// The qelt binary's convert: bytes on a binary-safe stdout, exit codes, and no display needed.
#include "tests/cli/ConvertFixture.h"
#include "tests/cli/ProcessRun.h"
#include "tests/support/RunProgram.h"

#include <QProcess>

#include <cstring>

namespace qelt::cli {
namespace {

using testing::DotsBytes;

using qelt::testing::Outcome;

// Starts the built qelt program as a child process on the fixture's dots.png and checks what a
// caller sees: the raw bytes on its output, the text on its error stream, the exit code and the
// files left in the folder. Most tests go through a helper that takes Qt strings. The test of
// names that are no UTF-8 bypasses it, since its arguments must reach the program as plain bytes.
// The child works inside the temporary folder, so relative names in arguments and in messages
// refer to files there.
class ConvertBinary : public testing::ConvertFixture {
protected:
    // Runs without any display or platform plugin setting: convert must not need one.
    Outcome Qelt(const QStringList& args) {
        // The rest of the environment is passed on, so the child still finds its libraries; only
        // the three display settings go. Left in, a setting of the machine could hide that convert
        // had come to need a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        QProcess process;
        process.setProcessEnvironment(env);
        // Bare names such as out.bin or missing.png in the tests depend on this folder. Without it
        // they would resolve against wherever the test program was started.
        process.setWorkingDirectory(QString::fromStdString(dir_.string()));
        return qelt::testing::RunProcess(process, QStringLiteral(QELT_BINARY), QStringList{"convert"} + args);
    }
    QString Picture() const { return QString::fromStdString(picture_); }
};

TEST_F(ConvertBinary, EachFormatOnStandardOutput) {
    const Outcome bin = Qelt({Picture(), "--format", "bin"});
    EXPECT_EQ(bin.code, 0) << bin.err;
    EXPECT_EQ(bin.out, DotsBytes());  // LF, CR and ^Z bytes arrive untouched

    const Outcome inverse = Qelt({"--inverse", "--format", "bin", Picture()});
    EXPECT_EQ(inverse.out, DotsBytes(true));

    const Outcome hex = Qelt({Picture()});
    EXPECT_EQ(hex.code, 0) << hex.err;
    // 1024 bytes make 2048 hex digits: 8 for the first four bytes, 2038 zeros, and the 80 of the
    // last byte.
    EXPECT_EQ(hex.out, "0A0DFF1A" + std::string(2038, '0') + "80\n");

    const Outcome listing = Qelt({Picture(), "--format", "listing"});
    // A line holds 16 bytes of data in no case but 32: 11 characters of indent and DB, 32 times 5
    // for ",0x00", and 2 for CR LF make 173, and 32 such lines make 5536.
    EXPECT_EQ(listing.out.size(), 5536u);
    EXPECT_EQ(listing.out.substr(0, 31), "        DB ,0x0A,0x0D,0xFF,0x1A");
    EXPECT_EQ(listing.out.substr(5536 - 7), ",0x80\r\n");

    const Outcome c = Qelt({Picture(), "--format", "c"});
    EXPECT_NE(c.out.find("\nstatic const uint8_t dots[1024] = {\n"), std::string::npos) << c.out;
    EXPECT_EQ(c.out.substr(c.out.size() - 11), "};\n\n#endif\n");
    // Checked for all five runs at once: a successful conversion of a one-frame picture says
    // nothing on the error stream.
    for (const Outcome* o : {&bin, &inverse, &hex, &listing, &c}) EXPECT_EQ(o->err, "");
}

TEST_F(ConvertBinary, PluginFormatsLoadWithoutAnApplicationObject) {
    // JPEG comes from one of Qt's image plugins, which the command line loads without a display.
    QImage picture = testing::DotsPicture();
    // A picture of one colour comes through JPEG's lossy coding well enough to expect exact bytes.
    // With all dots dark, each of the 1024 page bytes is 0xFF.
    picture.fill(Qt::black);
    ASSERT_TRUE(picture.save(QString::fromStdString(Path("black.jpg")), "JPEG"));
    const Outcome run = Qelt({QString::fromStdString(Path("black.jpg")), "--format", "bin"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, std::string(1024, '\xFF'));
}

TEST_F(ConvertBinary, ExitCodesWithNothingOnStandardOutput) {
    const struct {
        QStringList args;
        int code;
        // Only the start of the message. Entries that end in a newline pin the first line whole;
        // the others leave open what follows, such as the list of formats or the system's reason.
        const char* errStart;
    } cases[] = {
        {{}, 2, "qelt convert: no picture given; qelt convert --help lists the options\n"},
        {{Picture(), "--format", "gif"}, 2, "qelt convert: unknown format 'gif'"},
        {{Picture(), "--verbose"}, 2, "qelt convert: unknown option '--verbose'"},
        {{Picture(), Picture()},
         2,
         "qelt convert: several pictures go into one output only with --format c, asm or bin\n"},
        {{"missing.png", "--format", "bin"},
         1,
         "qelt convert: the picture missing.png cannot be loaded: No such file or directory\n"},
        {{Picture(), "-o", "no-such-folder/out.bin"}, 1, "qelt convert: cannot write no-such-folder/out.bin: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome run = Qelt(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.out, "");
        // substr stops at the end of a shorter text, so a message cut short fails the comparison
        // instead of throwing.
        EXPECT_EQ(run.err.substr(0, std::strlen(c.errStart)), c.errStart) << run.err;
    }
}

TEST_F(ConvertBinary, OutputFileInsteadOfStandardOutput) {
    const Outcome run = Qelt({Picture(), "--format", "bin", "-o", "out.bin"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(Path("out.bin")), DotsBytes());
    // The exact list of names also shows that no temporary file stays beside the output.
    EXPECT_TRUE(Entries() == (std::vector<std::string>{"dots.png", "out.bin"}));
}

TEST_F(ConvertBinary, OutputThatNamesThePictureIsRefusedBeforeAnythingIsWritten) {
    // The link's target is relative to the link's own folder, so it leads to the picture wherever
    // the temporary folder lies.
    std::filesystem::create_symlink("dots.png", dir_ / "link.png");
    // A hard link is a second name of the same file with no link to follow, so comparing resolved
    // paths would not find it out.
    std::filesystem::create_hard_link(picture_, dir_ / "hard.png");
    const std::string before = ReadFile(picture_);
    for (const QString& output : {Picture(), QString("dots.png"), QString("./link.png"), QString("hard.png")}) {
        SCOPED_TRACE(output.toStdString());
        const Outcome run = Qelt({"dots.png", "--format", "bin", "-o", output});
        // This is a usage error (2), not a failed write (1): the command line itself asks for the
        // impossible.
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "qelt convert: the output file " + output.toStdString() +
                               " is the input dots.png itself; give -o another file\n");
        // Compared inside EXPECT_TRUE so that a failure does not print the binary contents of the
        // picture.
        EXPECT_TRUE(ReadFile(picture_) == before);
    }
    // A file of the same bytes is another file.
    std::filesystem::copy_file(picture_, dir_ / "copy.png");
    EXPECT_EQ(Qelt({"dots.png", "--format", "bin", "-o", "copy.png"}).code, 0);
    EXPECT_TRUE(ReadFile(Path("copy.png")) == DotsBytes());
}

TEST_F(ConvertBinary, NamesThatAreNoUtf8AreTheirOwnBytes) {
    // The picture and the output by Latin-1 names, with decoys named as a text conversion would
    // make them (the first byte as U+FFFD) beside them.
    const std::string picture = "\xe9latin1.png", decoy = "\xef\xbf\xbdlatin1.png";
    // The byte 0xE9 followed by a plain letter is not valid UTF-8, so a decoding of this name and
    // an encoding back would give other bytes.
    std::filesystem::copy_file(picture_, Path(picture));
    QImage black = testing::DotsPicture();
    black.fill(Qt::black);
    ASSERT_TRUE(black.save(QString::fromStdString(Path("black.png"))));
    // Kept as std::string to the end: a QString made from these bytes would already have replaced
    // the first one.
    const std::vector<std::string> convert = {QELT_BINARY, "convert", picture, "--format", "bin"};

    // With no decoy there yet, a program that converted the name would find no picture and fail.
    const qelt::testing::ProgramEnd alone = qelt::testing::RunProgram(convert, dir_.string());
    EXPECT_EQ(alone.code, 0) << alone.err;
    EXPECT_TRUE(alone.out == DotsBytes()) << "not the page image of the Latin-1 picture";

    // Now a converted name would find a picture, the black one, and the output would be all 0xFF
    // instead of the dots.
    std::filesystem::copy_file(Path("black.png"), Path(decoy));
    std::vector<std::string> toFile = convert;
    toFile.insert(toFile.end(), {"-o", "\xe9out.bin"});
    WriteFile(Path("\xef\xbf\xbdout.bin"), "decoy");
    const qelt::testing::ProgramEnd beside = qelt::testing::RunProgram(toFile, dir_.string());
    EXPECT_EQ(beside.code, 0) << beside.err;
    EXPECT_TRUE(ReadFile(Path("\xe9out.bin")) == DotsBytes()) << "not the page image of the Latin-1 picture";
    // The decoy for the output keeps its text, so the bytes went to the Latin-1 name and not also
    // to the converted one.
    EXPECT_EQ(ReadFile(Path("\xef\xbf\xbdout.bin")), "decoy");
}

TEST_F(ConvertBinary, OutputNamesKeepWhatTheyStandFor) {
    // /dev/fd/1 is this run's standard output, a pipe: written through, not replaced.
    const Outcome piped = Qelt({Picture(), "--format", "bin", "-o", "/dev/fd/1"});
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out, DotsBytes());

    // A link is kept, and the file it leads to gets the output.
    std::filesystem::create_directory(dir_ / "real");
    WriteFile(Path("real/out.bin"), "old");
    // The link leads into a subfolder, so replacing the link itself and writing through it leave
    // different traces.
    std::filesystem::create_symlink("real/out.bin", dir_ / "link.bin");
    const Outcome linked = Qelt({Picture(), "--format", "bin", "-o", "link.bin"});
    EXPECT_EQ(linked.code, 0) << linked.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.bin"));
    EXPECT_EQ(ReadFile(Path("real/out.bin")), DotsBytes());
    // Entries does not descend into folders, so real counts as one name here and its file is
    // checked above.
    EXPECT_TRUE(Entries() == (std::vector<std::string>{"dots.png", "link.bin", "real"}));
}

}  // namespace
}  // namespace qelt::cli
