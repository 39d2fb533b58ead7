// Picture files handed to the format that claims them: path checks, the EXIF turn, and refusals.
#include "image/decode/FilePictureDecoder.h"
#include "tests/image/HeldRows.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace qelt::image {
namespace {

namespace fs = std::filesystem;

// Claims files that start with its magic; decodes them as one row of the bytes that follow the
// magic (one grey pixel a byte), so a test sees that the file reached it from its start.
class MagicFormat final : public FormatDecoder {
public:
    // The name is kept as a bare pointer, so it must outlive the decoder; the tests pass string
    // literals.
    MagicFormat(const char* name, std::string magic) : name_(name), magic_(std::move(magic)) {}
    const char* Name() const override { return name_; }
    bool Claims(const std::uint8_t* head, std::size_t length) const override {
        // The length is tested first, so that memcmp does not read past the end of a short head.
        return length >= magic_.size() && std::memcmp(magic_.data(), head, magic_.size()) == 0;
    }
    DecodeOutcome Decode(const PictureFile& file, int frame, Orientation turn, RowSink& sink) override {
        // What the call received is kept in public fields, where a test can look it up once the
        // dispatcher has returned.
        Turn = turn;
        Frame = frame;
        Size = file.Size;
        std::string bytes(static_cast<std::size_t>(file.Size), '\0');
        // Cuts the buffer to what could be read. Had the stream not been put back to its start,
        // the row would come out shorter than the file says.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.Stream));
        // The start is capped at the size, because substr throws when it lies past the end.
        const std::string pixels = bytes.substr(std::min(bytes.size(), magic_.size()));
        std::vector<std::uint8_t> row;
        for (const char c : pixels) row.insert(row.end(), {std::uint8_t(c), std::uint8_t(c), std::uint8_t(c), 255});
        DecodeOutcome outcome;
        // Nothing after the magic means no pixels, so the sink is never begun and Ok is not set.
        if (row.empty()) return outcome;
        sink.Begin({static_cast<int>(pixels.size()), 1, turn});
        if (sink.Wants(0)) sink.Take(0, row.data());
        outcome.Ok = true;
        return outcome;
    }
    Orientation Turn;
    // Stays -1 until Decode runs, which lets a test prove that a format was passed over.
    int Frame = -1;
    std::uint64_t Size = 0;

private:
    const char* name_;
    std::string magic_;
};

class FilePictureDecoderTest : public ::testing::Test {
protected:
    FilePictureDecoderTest() {
        // The random suffix keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("qelt-files-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        auto first = std::make_unique<MagicFormat>("AAA", "AA");
        auto second = std::make_unique<MagicFormat>("JPEG", "\xFF\xD8");
        // The raw pointers are taken before the move hands the formats to the decoder. They stay
        // valid only as long as decoder_ lives.
        first_ = first.get();
        jpeg_ = second.get();
        std::vector<std::unique_ptr<FormatDecoder>> formats;
        formats.push_back(std::move(first));
        formats.push_back(std::move(second));
        formats.push_back(std::make_unique<MagicFormat>("CCC", "CC"));
        decoder_ = std::make_unique<FilePictureDecoder>(std::move(formats));
    }
    ~FilePictureDecoderTest() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        // The temporary stream is destroyed at the end of this statement, so the bytes are flushed
        // and the file closed before its path is used.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path dir_;
    MagicFormat* first_ = nullptr;
    MagicFormat* jpeg_ = nullptr;
    std::unique_ptr<FilePictureDecoder> decoder_;
};

TEST_F(FilePictureDecoderTest, TheClaimingFormatDecodesTheWholeFileFromItsStart) {
    testing::HeldRows held;
    // Two magic bytes and three pixels make a size of 5 and a width of 3, and the last pixel is
    // 0x30. The magic can only match if the file is read from its first byte.
    const DecodeOutcome outcome = decoder_->Decode(Write("a.bin", "AA\x10\x20\x30"), 2, held);
    ASSERT_TRUE(outcome.Ok) << outcome.Error;
    EXPECT_EQ(first_->Frame, 2);
    EXPECT_EQ(first_->Size, 5u);
    ASSERT_EQ(held.Width(), 3);
    EXPECT_EQ(held.Pixel(2, 0)[0], 0x30);
    EXPECT_EQ(jpeg_->Frame, -1);
}

TEST_F(FilePictureDecoderTest, TheExifTurnOfAJpegGoesToItsDecoder) {
    // APP1 "Exif" with a little-endian TIFF directory holding orientation 6, then two pixel bytes.
    const std::string tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    // The literal supplies the marker and the high byte of the length; the low byte is 2 + 6 + 26
    // = 34. One char is enough only while the segment stays this small.
    const std::string app1 =
        std::string("\xFF\xE1\0", 3) + char(2 + 6 + tiff.size()) + std::string("Exif\0\0", 6) + tiff;
    testing::HeldRows held;
    const DecodeOutcome outcome = decoder_->Decode(Write("turned.jpg", "\xFF\xD8" + app1), 0, held);
    ASSERT_TRUE(outcome.Ok) << outcome.Error;
    // Checked twice: the turn handed to the format, and the turn that reached the sink through the
    // layout.
    EXPECT_EQ(jpeg_->Turn, Orientation::FromExif(6));
    EXPECT_EQ(held.Layout().Turn, Orientation::FromExif(6));
}

TEST_F(FilePictureDecoderTest, FilesThatAreNoPictureAreRefusedWithTheReason) {
    // Opening a named pipe for reading waits for a writer, and there is none here. A decoder that
    // opened it that way before looking at its type would hang this test.
    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {"", "no file name given"},
        {(dir_ / "missing.png").string(), "No such file or directory"},
        {dir_.string(), "is a directory, not a picture file"},
        {fifo, "is not a regular file"},
        {Write("empty.png", ""), "the file is empty"},
        {Write("text.png", "hello"), "not a picture Qelt can read: it reads AAA, JPEG and CCC files"},
    };
    for (const auto& c : cases) {
        // A new sink for each case, so that Begins counts this refusal alone: a refused file must
        // not start a picture.
        testing::HeldRows held;
        const DecodeOutcome outcome = decoder_->Decode(c.path, 0, held);
        EXPECT_FALSE(outcome.Ok) << c.path;
        EXPECT_EQ(outcome.Error, c.error) << c.path;
        EXPECT_EQ(held.Begins(), 0) << c.path;
    }
}

}  // namespace
}  // namespace qelt::image
