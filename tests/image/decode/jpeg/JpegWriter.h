// JPEGs made with libjpeg for the decoder's tests: any sampling, grey, CMYK, progressive, restarts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <jpeglib.h>

namespace qelt::image::testing {

using Bytes = std::vector<std::uint8_t>;

enum class JpegKind { Colour, Grey, Cmyk, Ycck };

struct JpegShape {
    int Width = 64;
    int Height = 64;
    JpegKind Kind = JpegKind::Colour;
    int LumaH = 2, LumaV = 2;  // the luma's sampling factors against chroma's 1 x 1: 2 x 2 is 4:2:0
    bool Progressive = false;
    int RestartRows = 0;  // a restart marker every this many MCU rows
    // Progressive with every scan at full precision, so that a scan repeated is no inconsistency
    // libjpeg warns about: DC of all components, then the AC of each.
    bool PlainProgression = false;
    bool Flat = false;  // one grey all over: the smallest file of the size
    // Sequential, each component in a scan of its own: how old-style JPEG in TIFF keeps planes apart.
    bool ScanPerComponent = false;
};

// Smooth ramps, hard edges and noise, channel by channel: each IDCT, upsampling and colour
// conversion leaves its own trace in the pixels. Black patches make dots of the page image.
inline std::uint8_t SceneSample(int x, int y, int channel, int width, int height, std::uint32_t noise) {
    if (((x / 41) * 3 + y / 31) % 5 == 1) return channel == 3 ? 255 : 0;
    int value = channel == 0 ? x * 230 / width : channel == 1 ? y * 230 / height : (x + y) * 230 / (width + height);
    if (channel == 3) value = 255 - (x * y) % 97;
    if (((x / 37) + (y / 29)) % 4 == 0) value = 255 - value;
    value += static_cast<int>(noise % 17) - 8;
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

inline Bytes WriteJpeg(const JpegShape& shape) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(shape.Width);
    info.image_height = static_cast<JDIMENSION>(shape.Height);
    const bool grey = shape.Kind == JpegKind::Grey;
    const bool cmyk = shape.Kind == JpegKind::Cmyk || shape.Kind == JpegKind::Ycck;
    info.input_components = grey ? 1 : cmyk ? 4 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    if (shape.Kind == JpegKind::Ycck) jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, 90, TRUE);
    if (!grey) {
        info.comp_info[0].h_samp_factor = shape.LumaH;
        info.comp_info[0].v_samp_factor = shape.LumaV;
        if (cmyk) {
            // CMYK keeps its four components whole; YCCK subsamples its chroma as colour does.
            for (int c = 1; c < 4; ++c) {
                const bool chroma = shape.Kind == JpegKind::Ycck && c < 3;
                info.comp_info[c].h_samp_factor = chroma ? 1 : shape.LumaH;
                info.comp_info[c].v_samp_factor = chroma ? 1 : shape.LumaV;
            }
        }
    }
    info.restart_in_rows = shape.RestartRows;
    static jpeg_scan_info plain[5];
    if (shape.PlainProgression) {
        const int components = info.num_components;
        plain[0] = {components, {0, 1, 2, 3}, 0, 0, 0, 0};
        for (int c = 0; c < components; ++c) plain[c + 1] = {1, {c, 0, 0, 0}, 1, 63, 0, 0};
        info.scan_info = plain;
        info.num_scans = 1 + components;
    } else if (shape.Progressive) {
        jpeg_simple_progression(&info);
    } else if (shape.ScanPerComponent) {
        for (int c = 0; c < info.num_components; ++c) plain[c] = {1, {c, 0, 0, 0}, 0, 63, 0, 0};
        info.scan_info = plain;
        info.num_scans = info.num_components;
    }
    jpeg_start_compress(&info, TRUE);
    std::mt19937 random(static_cast<std::uint32_t>(shape.Width * 7919 + shape.Height));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(shape.Width) *
                                  static_cast<std::size_t>(info.input_components));
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < shape.Width; ++x)
            for (int c = 0; c < info.input_components; ++c)
                row[static_cast<std::size_t>(x * info.input_components + c)] =
                    shape.Flat ? 128
                               : SceneSample(x, y, c, shape.Width, shape.Height, static_cast<std::uint32_t>(random()));
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(out, out + outSize);
    std::free(out);
    return bytes;
}

}  // namespace qelt::image::testing
