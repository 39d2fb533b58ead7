// What a decode into a RowSink reports.
#pragma once

#include <string>

namespace qelt::image {

struct DecodeOutcome {
    bool Ok = false;
    std::string Error;  // why it failed, for the user ("not a picture", ...)
    int Frames = 1;     // frames in the file (GIF, TIFF...), once known

    static DecodeOutcome Refused(std::string error) {
        DecodeOutcome outcome;
        outcome.Error = std::move(error);
        return outcome;
    }
};

}  // namespace qelt::image
