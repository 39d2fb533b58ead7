/*
 * Decodes the picture first and touches the preview only once that has succeeded, so a failed load
 * leaves the old pixels standing and fills `error`.
 */
#include "image/PictureOpen.h"

namespace qelt::image {

bool OpenPictureIntoPreview(PictureDecoder& decoder, const std::string& path, Preview& preview, std::string& error) {
    DecodeResult result = decoder.Load(path);
    if (!result.Picture) {
        error = result.Error.empty() ? "the picture cannot be loaded" : result.Error;
        return false;
    }
    error.clear();
    preview.Clear();
    preview.DrawStretched(*result.Picture, 0, 0, Preview::ScaleWidth, Preview::ScaleHeight);
    return true;
}

}  // namespace qelt::image
