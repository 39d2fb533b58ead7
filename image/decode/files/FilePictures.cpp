#include "image/decode/files/FilePictures.h"

#include "image/decode/FilePictureDecoder.h"
#include "image/decode/formats/BmpDecoder.h"
#include "image/decode/formats/IcoDecoder.h"
#include "image/decode/formats/PnmDecoder.h"
#include "image/decode/formats/XbmDecoder.h"
#include "image/decode/gif/GifDecoder.h"
#include "image/decode/jpeg/JpegDecoder.h"
#include "image/decode/modules/ModuleDecoder.h"
#include "image/decode/png/PngDecoder.h"
#include "image/decode/tiff/TiffDecoder.h"
#include "image/decode/webp/WebpDecoder.h"

#include <vector>

namespace qelt::image {

std::unique_ptr<PictureDecoder> MakeFilePictureDecoder() {
    // Binary signatures first; XBM, a C text, claims by what it says and goes last.
    auto png = std::make_unique<PngDecoder>();
    auto icons = std::make_unique<formats::IcoDecoder>(png.get());  // an icon's PNG entries, by the same decoder
    std::vector<std::unique_ptr<FormatDecoder>> formats;
    formats.push_back(std::make_unique<formats::BmpDecoder>());
    formats.push_back(std::move(png));
    formats.push_back(std::make_unique<JpegDecoder>());
    formats.push_back(std::make_unique<GifDecoder>());
    // libtiff and libwebp, with the libraries they bring, were half of the start of a small
    // conversion: their decoders are modules, loaded when a file of theirs is opened.
    formats.push_back(std::make_unique<ModuleDecoder>("TIFF", IsTiffHead, "qelt-tiff.so"));
    formats.push_back(std::make_unique<ModuleDecoder>("WebP", IsWebpHead, "qelt-webp.so"));
    formats.push_back(std::move(icons));
    formats.push_back(std::make_unique<formats::PnmDecoder>());
    formats.push_back(std::make_unique<formats::XbmDecoder>());
    return std::make_unique<FilePictureDecoder>(std::move(formats));
}

}  // namespace qelt::image
