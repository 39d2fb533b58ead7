// The TIFF decoder as a module of its own: libtiff and the six libraries it brings are bound only
// when a TIFF is opened, not at every start of the program.
#include "image/decode/PictureModule.h"
#include "image/decode/tiff/TiffDecoder.h"

extern "C" qelt::image::FormatDecoder* QeltMakeDecoder() { return new qelt::image::TiffDecoder(); }
