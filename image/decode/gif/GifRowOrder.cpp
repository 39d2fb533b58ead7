/*
 * Steps a cursor over a frame's rows: Next() hands out the row the cursor stands on, then moves it
 * for the following line. The number of lines is not tracked here, so the caller decides how many
 * calls a frame gets.
 */
#include "image/decode/gif/GifRowOrder.h"

#include <algorithm>

namespace qelt::image::gif {

GifRowOrder::GifRowOrder(int top, int height, int screenHeight, bool interlaced, bool offScreen, bool copies)
    : top_(top),
      bottom_(std::max(0, std::min(top + height, screenHeight) - 1)),
      screenHeight_(screenHeight),
      offScreen_(offScreen),
      copies_(copies),
      pass_(interlaced ? 1 : 0),
      y_(top),
      outside_(offScreen || top >= screenHeight) {}

RowStep GifRowOrder::Next() {
    RowStep step;
    step.Row = outside_ ? -1 : y_;
    outside_ = offScreen_ || y_ >= screenHeight_;
    if (!outside_) {
        // Ten interlaced rows from 0 come as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9; row 8 gets one copy,
        // not seven, because bottom_ is 9.
        if (copies_ && pass_ >= 1 && pass_ <= 3)
            step.Copies = std::max(0, std::min(pass_ == 1 ? 7 : pass_ == 2 ? 3 : 1, bottom_ - y_));
        Advance();
    }
    // Checked again after the move, so Finished() is true as soon as the last visible line is
    // handed out.
    if (y_ >= screenHeight_) outside_ = true;
    return step;
}

void GifRowOrder::Advance() {
    switch (pass_) {
        case 0:
            ++y_;
            break;
        case 1:
            y_ += 8;
            if (y_ > bottom_) {
                pass_ = 2;
                y_ = top_ + 4;
                // Under five rows the second pass starts where the third would, and runs as the second.
                if (y_ > bottom_) {
                    // Three rows from 0 come as 0, 2, 2: the third pass starts on row 2 again.
                    y_ = top_ + 2;
                    if (y_ > bottom_) {
                        pass_ = 0;
                        y_ = top_ + 1;
                    }
                }
            }
            break;
        case 2:
            y_ += 8;
            if (y_ > bottom_) {
                pass_ = 3;
                y_ = top_ + 2;
                if (y_ > bottom_) {
                    y_ = top_ + 1;
                }
            }
            break;
        case 3:
            y_ += 4;
            if (y_ > bottom_) {
                pass_ = 4;
                y_ = top_ + 1;
            }
            break;
        default:
            y_ += 2;
            break;
    }
}

}  // namespace qelt::image::gif
