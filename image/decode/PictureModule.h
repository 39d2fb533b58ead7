// The one function a format decoder's module exports: the program finds it by name once the module is loaded.
#pragma once

#include "image/decode/FormatDecoder.h"

namespace qelt::image {

// Makes the module's decoder, which the caller owns. A module stays loaded for the process's life,
// and takes its memory from the program's one picture budget (image/decode/PictureMemory.h), whose
// functions the program exports to it.
using MakeModuleDecoder = FormatDecoder* (*)();

// The name the module defines it under, as `extern "C" FormatDecoder* QeltMakeDecoder()`.
constexpr const char* ModuleEntryName = "QeltMakeDecoder";

}  // namespace qelt::image
