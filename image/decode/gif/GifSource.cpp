#include "image/decode/gif/GifSource.h"

namespace qelt::image::gif {

namespace {

int ReadFromFile(GifFileType* gif, GifByteType* into, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    if (length <= 0) return 0;
    if (source->Offset + static_cast<std::uint64_t>(length) > source->Limit) {
        source->Stopped = true;
        length = static_cast<int>(source->Offset < source->Limit ? source->Limit - source->Offset : 0);
        if (length == 0) return 0;
    }
    const std::size_t got = std::fread(into, 1, static_cast<std::size_t>(length), source->Stream);
    for (std::size_t i = 0; i < got && source->Offset + i < source->Head.size(); ++i)
        source->Head[static_cast<std::size_t>(source->Offset + i)] = into[i];
    source->Offset += got;
    return static_cast<int>(got);
}

}  // namespace

void GifCloser::operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
}

GifHandle OpenGif(Source& source, int& error) {
    error = 0;
    return GifHandle(DGifOpen(&source, &ReadFromFile, &error));
}

std::string LibraryText(int error) {
    const char* text = GifErrorString(error);
    return text != nullptr ? text : "the GIF data is damaged";
}

}  // namespace qelt::image::gif
