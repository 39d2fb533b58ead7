// The options that say how a picture becomes dots, shared by convert and send.
#pragma once

#include "cli/Options.h"
#include "image/preview/DisplayImage.h"
#include "image/decode/PictureDecoder.h"
#include "image/prepare/Preparation.h"

#include <optional>
#include <string>

namespace qelt::cli {

struct PictureChoice {
    image::Preparation Preparation;
    bool Inverse = false;
    std::optional<int> Frame;
};

// Empty on success, else the complaint naming the option.
std::string ReadPictureOptions(const ParsedArgs& parsed, PictureChoice& choice);

// A picture's page image made as `choice` says, from frame `frame`.
struct PageImageResult {
    bool Loaded = false;
    bool NoSuchFrame = false;  // a frame past the last: the caller's usage error
    image::DisplayBuffer Buffer{};
    int Frames = 1;
    std::string Error;
};

// `path` "-" reads standard input (once: later calls get what the first one read).
PageImageResult MakePageImage(image::PictureDecoder& decoder, const std::string& path, int frame,
                              const PictureChoice& choice);

}  // namespace qelt::cli
