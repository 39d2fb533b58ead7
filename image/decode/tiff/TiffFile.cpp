#include "image/decode/tiff/TiffFile.h"

#include "image/decode/PictureLimits.h"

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
    if (tiff_ == nullptr && error_.empty()) error_ = NoDirectoryText;
}

TiffFile::~TiffFile() {
    if (tiff_ != nullptr) TIFFClose(tiff_);
}

std::unique_ptr<TiffFile> TiffFile::Another(std::uint64_t maxSingleAlloc, std::string& error) const {
    auto other = std::make_unique<TiffFile>(file_, maxSingleAlloc);
    if (other->Handle() == nullptr || !TIFFSetDirectory(other->Handle(), TIFFCurrentDirectory(tiff_))) {
        error = TruncatedText(other->Error().empty() ? "the page could not be read again" : other->Error());
        return nullptr;
    }
    return other;
}

tmsize_t TiffFile::Read(thandle_t self, void* buffer, tmsize_t size) {
    TiffFile& file = Self(self);
    const auto at = static_cast<off_t>(file.position_);
    // Another reader of the stream may have moved it.
    if (size <= 0 || (ftello(file.file_.Stream) != at && fseeko(file.file_.Stream, at, SEEK_SET) != 0)) return 0;
    const std::size_t read = std::fread(buffer, 1, static_cast<std::size_t>(size), file.file_.Stream);
    file.position_ += read;
    return static_cast<tmsize_t>(read);
}

tmsize_t TiffFile::Write(thandle_t, void*, tmsize_t) { return -1; }

toff_t TiffFile::Seek(thandle_t self, toff_t offset, int whence) {
    TiffFile& file = Self(self);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return static_cast<toff_t>(-1);
    // libtiff passes a negative SEEK_CUR or SEEK_END offset as its two's complement.
    const std::uint64_t base = whence == SEEK_CUR ? file.position_ : whence == SEEK_END ? file.file_.Size : 0;
    const std::uint64_t target = base + offset;
    // Places past what off_t holds cannot be in the file (nor before its start).
    if (target > static_cast<std::uint64_t>(INT64_MAX)) return static_cast<toff_t>(-1);
    file.position_ = target;
    return static_cast<toff_t>(target);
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
