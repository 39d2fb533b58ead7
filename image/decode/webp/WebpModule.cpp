// The WebP decoder as a module of its own: libwebp is bound only when a WebP is opened, not at
// every start of the program.
#include "image/decode/PictureModule.h"
#include "image/decode/webp/WebpDecoder.h"

extern "C" qelt::image::FormatDecoder* QeltMakeDecoder() { return new qelt::image::WebpDecoder(); }
