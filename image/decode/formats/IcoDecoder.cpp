/*
 * Recognises icons and cursors by their directory and routes the chosen picture to one of two
 * readers. PickIconEntry settles which entry is shown and whether it is a PNG. A bitmap goes on to
 * DecodeIconBitmap over the same FileBytes, while a PNG is copied into memory, wrapped as a stream
 * and given to the decoder passed in at construction.
 */
#include "image/decode/formats/IcoDecoder.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/formats/FileBytes.h"
#include "image/decode/formats/IconBitmap.h"
#include "image/decode/formats/IconEntries.h"

#include <cstdio>
#include <vector>

namespace qelt::image::formats {

namespace {

// The PNG picture's bytes as a file of its own, for the PNG reader.
std::FILE* OpenBytes(std::vector<std::uint8_t>& bytes) {
#if defined(_WIN32)
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return nullptr;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
#else
    return fmemopen(bytes.data(), bytes.size(), "rb");
#endif
}

DecodeOutcome DecodePng(FileBytes& in, const IconEntry& entry, FormatDecoder* png, Orientation turn, RowSink& sink) {
    if (png == nullptr)
        return DecodeOutcome::Refused("the icon's picture is a PNG, which this build cannot read inside icons");
    // The subtraction runs only once Offset is known to lie within the file, so it cannot wrap
    // below zero.
    if (entry.Offset > in.Size() || entry.Bytes > in.Size() - entry.Offset)
        return DecodeOutcome::Refused(TruncatedText("the icon's PNG picture ends early"));
    MemoryShare memory;
    std::string error;
    if (!memory.Take(entry.Bytes, error)) return DecodeOutcome::Refused(error);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.Bytes));
    if (!in.Seek(entry.Offset) || !in.Read(bytes.data(), bytes.size()))
        return DecodeOutcome::Refused(TruncatedText("the icon's PNG picture ends early"));
    // With fmemopen the stream reads straight from `bytes`, so the vector has to stay alive and
    // unresized until fclose.
    std::FILE* file = OpenBytes(bytes);
    if (file == nullptr)
        return DecodeOutcome::Refused("the icon's PNG picture cannot be read: the system refused a memory file");
    DecodeOutcome outcome = png->Decode({file, bytes.size()}, 0, turn, sink);
    std::fclose(file);
    outcome.Frames = 1;
    return outcome;
}

}  // namespace

bool IcoDecoder::Claims(const std::uint8_t* head, std::size_t length) const {
    if (length < 6 || head[0] != 0 || head[1] != 0 || (head[2] != 1 && head[2] != 2) || head[3] != 0) return false;
    const unsigned count = head[4] | head[5] << 8;
    if (count == 0) return false;
    // The first entry's offset ends at byte 22 (6 of header, 16 of entry); with a shorter head the
    // header alone decides.
    if (length < 22) return true;
    // The first picture lies past the directory.
    const std::uint32_t offset = head[18] | head[19] << 8 | head[20] << 16 | std::uint32_t{head[21]} << 24;
    // Two entries end at 6 + 16 * 2 = 38, so a first offset of 22 is not claimed.
    return offset >= 6 + 16 * count;
}

DecodeOutcome IcoDecoder::DecodePicture(const PictureFile& file, Orientation turn, RowSink& sink) {
    FileBytes in(file);
    IconEntry entry;
    std::string error;
    if (!PickIconEntry(in, entry, error)) return DecodeOutcome::Refused(error);
    return entry.Png ? DecodePng(in, entry, png_, turn, sink) : DecodeIconBitmap(in, entry, turn, sink);
}

}  // namespace qelt::image::formats
