// The options that say how a picture becomes dots, shared by convert and send.
#pragma once

#include "cli/Options.h"
#include "image/prepare/PreparePage.h"

#include <optional>
#include <string>

namespace qelt::cli {

struct PictureChoice {
    image::PageChoices Page;  // Page.Frame: --frame's value, else 0
    bool FrameGiven = false;
};

// The whole text as a finite decimal number, or nullopt.
std::optional<double> Number(const std::string& text);

// Empty on success, else the complaint naming the option.
std::string ReadPictureOptions(const ParsedArgs& parsed, PictureChoice& choice);

}  // namespace qelt::cli
