#include "image/decode/jpeg/JpegPlan.h"

#include "image/decode/PictureLimits.h"

namespace qelt::image {

JpegPlan PlanJpegDecode(int width, int height, Orientation turn) {
    const int shownWidth = turn.Transposed ? height : width;
    const int shownHeight = turn.Transposed ? width : height;
    JpegPlan plan;
    plan.Divisor = ReducedJpegDivisor(shownWidth, shownHeight);
    plan.FastIdct = plan.Divisor > 1 && (width % plan.Divisor != 0 || height % plan.Divisor != 0);
    return plan;
}

}  // namespace qelt::image
