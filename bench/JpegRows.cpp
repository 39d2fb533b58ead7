#include "bench/JpegRows.h"

#include "image/preview/Preview.h"

#include <csetjmp>
#include <cstdio>
#include <set>

#include <jpeglib.h>

namespace qelt::bench {

namespace {

// libjpeg ends the process on an error unless its handler jumps back out.
struct ErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Back;
    bool Warned;
    char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, manager->Message);
    std::longjmp(manager->Back, 1);
}

// The tool refuses a JPEG that libjpeg only warns about (data ending early, bad markers).
void Warning(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    if (manager->Warned) return;
    manager->Warned = true;
    info->err->format_message(info, manager->Message);
}

}  // namespace

std::vector<int> PreviewRows(int height) {
    // The same centre rule the preview's stretch uses over its whole height.
    const int span = image::Preview::PixelHeight;
    std::set<int> rows;
    for (int p = 0; p < span; ++p) rows.insert(static_cast<int>((2LL * p + 1) * height / (2LL * span)));
    return {rows.begin(), rows.end()};
}

const std::uint8_t* JpegRowPicture::Row(int y) const {
    if (y < 0 || y >= height_ || slotOfRow_[y] < 0) return nullptr;
    return rgba_.data() + static_cast<std::size_t>(slotOfRow_[y]) * width_ * 4;
}

std::unique_ptr<JpegRowPicture> JpegRowPicture::Load(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path;
        return nullptr;
    }
    auto picture = std::unique_ptr<JpegRowPicture>(new JpegRowPicture);
    std::vector<int> rows;
    jpeg_decompress_struct info{};
    ErrorManager manager{};
    info.err = jpeg_std_error(&manager.Base);
    manager.Base.error_exit = ErrorExit;
    manager.Base.emit_message = Warning;
    if (setjmp(manager.Back)) {
        error = manager.Message;
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);

    picture->width_ = static_cast<int>(info.output_width);
    picture->height_ = static_cast<int>(info.output_height);
    rows = PreviewRows(picture->height_);
    picture->slotOfRow_.assign(static_cast<std::size_t>(picture->height_), -1);
    picture->rgba_.resize(rows.size() * static_cast<std::size_t>(picture->width_) * 4);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto y = static_cast<JDIMENSION>(rows[i]);
        if (info.output_scanline < y) jpeg_skip_scanlines(&info, y - info.output_scanline);
        JSAMPROW target = picture->rgba_.data() + i * static_cast<std::size_t>(picture->width_) * 4;
        jpeg_read_scanlines(&info, &target, 1);
        picture->slotOfRow_[static_cast<std::size_t>(y)] = static_cast<int>(i);
    }
    // The rest is skipped too, but read to the end so that a cut or damaged file still shows.
    if (info.output_scanline < info.output_height)
        jpeg_skip_scanlines(&info, info.output_height - info.output_scanline);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    if (manager.Warned) {
        error = manager.Message;
        return nullptr;
    }
    return picture;
}

}  // namespace qelt::bench
