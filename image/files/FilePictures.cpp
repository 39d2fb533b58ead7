#include "image/files/FilePictures.h"

#include "image/FilePictureDecoder.h"
#include "image/formats/BmpDecoder.h"
#include "image/formats/IcoDecoder.h"
#include "image/formats/PnmDecoder.h"
#include "image/formats/XbmDecoder.h"
#include "image/gif/GifDecoder.h"
#include "image/jpeg/JpegDecoder.h"
#include "image/png/PngDecoder.h"
#include "image/tiff/TiffDecoder.h"
#include "image/webp/WebpDecoder.h"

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
    formats.push_back(std::make_unique<TiffDecoder>());
    formats.push_back(std::make_unique<WebpDecoder>());
    formats.push_back(std::move(icons));
    formats.push_back(std::make_unique<formats::PnmDecoder>());
    formats.push_back(std::make_unique<formats::XbmDecoder>());
    return std::make_unique<FilePictureDecoder>(std::move(formats));
}

}  // namespace qelt::image
