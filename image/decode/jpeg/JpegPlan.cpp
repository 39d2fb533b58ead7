/*
 * Settles the reduction first, since the choice of IDCT follows from it.
 */
#include "image/decode/jpeg/JpegPlan.h"

#include "image/decode/PictureLimits.h"

namespace qelt::image {

JpegPlan PlanJpegDecode(int width, int height, const PixelSize& least) {
    JpegPlan plan;
    plan.Divisor = ReducedJpegDivisor({width, height}, least);
    // At divisor 4, 1002 x 800 leaves 2 columns over and takes the fast IDCT; 1000 x 800 does not.
    plan.FastIdct = plan.Divisor > 1 && (width % plan.Divisor != 0 || height % plan.Divisor != 0);
    return plan;
}

JpegPlan PlanJpegDecode(int width, int height, Orientation turn) {
    return PlanJpegDecode(width, height, PreviewLeastSize(turn.Transposed));
}

}  // namespace qelt::image
