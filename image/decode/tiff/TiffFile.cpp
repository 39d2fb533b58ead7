#include "image/decode/tiff/TiffFile.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <sys/types.h>

namespace qelt::image::tiff {

namespace {

TiffFile& Self(thandle_t handle) { return *static_cast<TiffFile*>(handle); }

}  // namespace

TiffFile::TiffFile(const PictureFile& file, std::uint64_t maxSingleAlloc) : file_(file) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        error_ = "out of memory";
        return;
    }
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(maxSingleAlloc));
    TIFFOpenOptionsSetErrorHandlerExtR(options, &TiffFile::OnError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &TiffFile::OnWarning, this);
    // "m": no memory mapping, every read goes through the stream and its size.
    tiff_ = TIFFClientOpenExt("picture", "rm", this, &TiffFile::Read, &TiffFile::Write, &TiffFile::Seek,
                              &TiffFile::Close, &TiffFile::FileSize, &TiffFile::Map, &TiffFile::Unmap, options);
    TIFFOpenOptionsFree(options);
    if (tiff_ == nullptr && error_.empty()) error_ = "no TIFF directory";
}

TiffFile::~TiffFile() {
    if (tiff_ != nullptr) TIFFClose(tiff_);
}

tmsize_t TiffFile::Read(thandle_t self, void* buffer, tmsize_t size) {
    if (size <= 0) return 0;
    return static_cast<tmsize_t>(std::fread(buffer, 1, static_cast<std::size_t>(size), Self(self).file_.Stream));
}

tmsize_t TiffFile::Write(thandle_t, void*, tmsize_t) { return -1; }

toff_t TiffFile::Seek(thandle_t self, toff_t offset, int whence) {
    std::FILE* stream = Self(self).file_.Stream;
    // Offsets past what off_t holds cannot be in the file.
    if (offset > static_cast<toff_t>(INT64_MAX)) return static_cast<toff_t>(-1);
    if (fseeko(stream, static_cast<off_t>(offset), whence) != 0) return static_cast<toff_t>(-1);
    return static_cast<toff_t>(ftello(stream));
}

int TiffFile::Close(thandle_t) { return 0; }

toff_t TiffFile::FileSize(thandle_t self) { return Self(self).file_.Size; }

int TiffFile::Map(thandle_t, void**, toff_t*) { return 0; }

void TiffFile::Unmap(thandle_t, void*, toff_t) {}

int TiffFile::OnError(TIFF*, void* self, const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return OnErrorText(self, module, text);
}

int TiffFile::OnErrorText(void* self, const char* module, const char* text) {
    TiffFile& file = *static_cast<TiffFile*>(self);
    if (file.error_.empty())
        file.error_ = (module != nullptr && *module != '\0') ? std::string(module) + ": " + text : std::string(text);
    return 1;
}

int TiffFile::OnWarning(TIFF*, void* self, const char* module, const char* format, va_list args) {
    // libtiff only warns when a tag's values lie past the end of the file, and then reads on
    // without them (a palette picture without its palette comes out grey): that is a cut file.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (std::string_view(text).starts_with("IO error during reading of")) return OnErrorText(self, module, text);
    return 1;
}

}  // namespace qelt::image::tiff
