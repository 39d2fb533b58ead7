// How a JPEG of a given size is decoded: at which reduction, with which IDCT, and which limits hold.
#pragma once

#include "image/decode/PictureRows.h"

namespace qelt::image {

// Progressive files of real encoders hold about ten scans (libjpeg's own script: 10 for colour,
// 6 for grey); files built from repeated scans cost the whole picture's time per scan.
constexpr int MaxJpegScans = 100;
// Each scan passes over every block of its components; libjpeg's script passes over each block
// of the picture 6 times at most, other encoders' scripts about twice as often. Counted in whole
// pictures: the blocks of all scans together over the blocks of the picture.
constexpr int MaxJpegPasses = 32;

struct JpegPlan {
    int Divisor = 1;        // decoded at 1/Divisor of the stored size (1, 2, 4, 8)
    bool FastIdct = false;  // libjpeg's fast integer IDCT and plain upsampling
};

// The reduction that leaves a JPEG stored at width x height at least `least` pixels each way.
// A size that does not divide takes the fast IDCT and plain upsampling, as the decode through Qt
// did for those sizes, so its pixels stay those of the earlier tool.
JpegPlan PlanJpegDecode(int width, int height, const PixelSize& least);
// The reduction the preview allows for a JPEG stored at width x height and shown as `turn` says.
JpegPlan PlanJpegDecode(int width, int height, Orientation turn);

}  // namespace qelt::image
