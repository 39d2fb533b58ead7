/*
 * Lists the harmless warnings by name, so that a code it does not know, such as a newer libjpeg's,
 * counts as damage.
 */
#include "image/decode/jpeg/JpegMessages.h"

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace qelt::image {

bool IsBenignJpegWarning(int code) {
    switch (code) {
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_JFIF_MAJOR:
        case JWRN_ADOBE_XFORM:
        case JWRN_BOGUS_ICC:
        case JWRN_NOT_SEQUENTIAL:
            return true;
        default:
            return false;
    }
}

}  // namespace qelt::image
