/*
 * Feeds giflib through read callbacks, one over an open file and one over bytes in memory. Both
 * return fewer bytes than asked when their input ends, which giflib takes as a failed read;
 * Stopped tells a reached limit from a real end of file.
 */
#include "image/decode/gif/GifSource.h"

#include "image/decode/PictureLimits.h"

#include <algorithm>
#include <cstring>

namespace qelt::image::gif {

namespace {

int ReadFromFile(GifFileType* gif, GifByteType* into, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    if (length <= 0) return 0;
    if (source->Offset + static_cast<std::uint64_t>(length) > source->Limit) {
        source->Stopped = true;
        // At offset 90 with a limit of 100, a request for 20 bytes becomes 10; an offset already
        // past the limit gives 0 instead of wrapping round.
        length = static_cast<int>(source->Offset < source->Limit ? source->Limit - source->Offset : 0);
        if (length == 0) return 0;
    }
    const std::size_t got = std::fread(into, 1, static_cast<std::size_t>(length), source->Stream);
    // Needs the offset as it was before this read, so it must run before the offset moves on.
    for (std::size_t i = 0; i < got && source->Offset + i < source->Head.size(); ++i)
        source->Head[static_cast<std::size_t>(source->Offset + i)] = into[i];
    source->Offset += got;
    return static_cast<int>(got);
}

struct HeadBytes {
    const std::uint8_t* At;
    std::size_t Left;
};

int ReadFromHead(GifFileType* gif, GifByteType* into, int length) {
    auto* head = static_cast<HeadBytes*>(gif->UserData);
    const std::size_t count = std::min(head->Left, static_cast<std::size_t>(std::max(length, 0)));
    std::memcpy(into, head->At, count);
    head->At += count;
    head->Left -= count;
    return static_cast<int>(count);
}

}  // namespace

void GifCloser::operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
}

// giflib keeps the address of source for its callbacks, so source must outlive the handle.
GifHandle OpenGif(Source& source, int& error) {
    error = 0;
    return GifHandle(DGifOpen(&source, &ReadFromFile, &error));
}

std::string LibraryText(int error) {
    const char* text = GifErrorString(error);
    return text != nullptr ? text : "the GIF data is damaged";
}

std::string HeadProblem(const std::uint8_t* head, std::size_t length) {
    HeadBytes bytes{head, length};
    int error = 0;
    const GifHandle gif(DGifOpen(&bytes, &ReadFromHead, &error));
    // Running out of head bytes says nothing against the GIF, since the head may be just its
    // start.
    if (gif == nullptr) return error == D_GIF_ERR_READ_FAILED ? std::string() : TruncatedText(LibraryText(error));
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR && gif->Error != D_GIF_ERR_READ_FAILED)
        return TruncatedText(LibraryText(gif->Error));
    return {};
}

}  // namespace qelt::image::gif
