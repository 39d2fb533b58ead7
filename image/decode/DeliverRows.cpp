/*
 * Plays the decoder's part for pixels already in memory: Begin once, then wanted rows top to
 * bottom, with empty pictures refused before Begin.
 */
#include "image/decode/DecodedPicture.h"

namespace qelt::image {

bool DeliverRows(const DecodedPicture& picture, RowSink& sink, Orientation turn) {
    if (picture.Width() <= 0 || picture.Height() <= 0) return false;
    sink.Begin({picture.Width(), picture.Height(), turn});
    for (int y = 0; y < picture.Height(); ++y)
        if (sink.Wants(y)) sink.Take(y, picture.Row(y));
    return sink.Complete();
}

}  // namespace qelt::image
