// A large JPEG decoded at 1/2, 1/4 or 1/8 of its size by the codec itself, where it offers that.
#pragma once

#include "image/decode/PictureLimits.h"
#include "image/decode/wic/BandedPicture.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <memory>

namespace qelt::image::wic {

// The frame through its IWICBitmapSourceTransform at the divisor ReducedJpegDivisor gives for it
// and `least`, the least size as stored its sink may take; null when no divisor keeps that much,
// the codec offers no reduced decode, or only in a pixel format other than BGRA, BGR, BGRX or grey.
std::unique_ptr<PixelSource> ScaledDecodeOf(const Microsoft::WRL::ComPtr<IWICBitmapFrameDecode>& frame, UINT width,
                                            UINT height, const PixelSize& least);

}  // namespace qelt::image::wic
