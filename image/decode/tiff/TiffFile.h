// A picture file opened by libtiff through the file's own stream, with what libtiff complains of kept.
#pragma once

#include "image/decode/FormatDecoder.h"

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <string>

namespace qelt::image::tiff {

// Why a file is refused whose header names no first directory (libtiff gives no reason of its own).
inline constexpr const char* NoDirectoryText = "no TIFF directory";

class TiffFile {
public:
    // Opens `file` for reading; libtiff allocates no single block above `maxSingleAlloc` bytes.
    TiffFile(const PictureFile& file, std::uint64_t maxSingleAlloc);
    ~TiffFile();
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    // Another reader of the same file at the same page, with its own place in it (old-style JPEG
    // keeps reading where it left off, so planes read side by side each need one). Null with
    // `error` set when it cannot be opened.
    std::unique_ptr<TiffFile> Another(std::uint64_t maxSingleAlloc, std::string& error) const;

    // Null when libtiff could not read the header or the first directory.
    TIFF* Handle() const { return tiff_; }
    std::uint64_t Size() const { return file_.Size; }
    // The first error libtiff reported, empty while there was none. Warnings (unknown tags,
    // values it corrects itself) are not errors: viewers open such files; a tag whose values are
    // missing from the end of the file is.
    const std::string& Error() const { return error_; }
    void ForgetError() { error_.clear(); }

private:
    static tmsize_t Read(thandle_t self, void* buffer, tmsize_t size);
    static tmsize_t Write(thandle_t self, void* buffer, tmsize_t size);
    static toff_t Seek(thandle_t self, toff_t offset, int whence);
    static int Close(thandle_t self);
    static toff_t FileSize(thandle_t self);
    static int Map(thandle_t self, void** base, toff_t* size);
    static void Unmap(thandle_t self, void* base, toff_t size);
    static int OnError(TIFF* tiff, void* self, const char* module, const char* format, va_list args);
    static int OnWarning(TIFF* tiff, void* self, const char* module, const char* format, va_list args);
    static int OnErrorText(void* self, const char* module, const char* text);

    PictureFile file_;
    // Where this reader is in the file: readers of one file share its stream.
    std::uint64_t position_ = 0;
    TIFF* tiff_ = nullptr;
    std::string error_;
};

}  // namespace qelt::image::tiff
