/*
 * Encodes a picture in memory through libpng, whose callbacks share one Sink: Append collects the
 * output there, and OnError leaves its message there before jumping back into EncodePng. That jump
 * lands in the setjmp branch, which frees libpng's structs and returns an empty string. The Sink
 * must outlive the png struct, which holds a pointer to it.
 */
#include "support/png/PngFile.h"

#include <png.h>

#include <csetjmp>

namespace qelt::support {

namespace {

struct Sink {
    std::string Bytes;
    std::string Error;
};

void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    sink->Bytes.append(reinterpret_cast<const char*>(data), length);
}

void Flush(png_structp) {}

// libpng requires that an error handler does not return, so the message is copied first and the
// jump comes last.
void OnError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    sink->Error = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

}  // namespace

std::string EncodePng(const GreyPicture& picture, std::string& error) {
    Sink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        // Here info is null in either case, so only the png struct may need freeing.
        png_destroy_write_struct(&png, nullptr);
        error = "libpng could not start";
        return {};
    }
    // libpng reports errors by jumping back here; nothing with a destructor lives in between.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = sink.Error.empty() ? "libpng failed" : sink.Error;
        return {};
    }
    png_set_write_fn(png, &sink, Append, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width), static_cast<png_uint_32>(picture.Height), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.Height; ++y) {
        const std::uint8_t* row =
            picture.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    error.clear();
    // A member of a local is not moved implicitly on return; without std::move the whole file
    // would be copied.
    return std::move(sink.Bytes);
}

}  // namespace qelt::support
