// A picture file made into its page image as the user's choices say: the one preparation that the
// window and the command line share.
#pragma once

#include "image/decode/DecodedPicture.h"
#include "image/decode/PictureDecoder.h"
#include "image/prepare/Dots.h"
#include "image/prepare/PackedFrames.h"
#include "image/prepare/Preparation.h"
#include "image/preview/DisplayImage.h"

#include <string>
#include <vector>

namespace qelt::image {

struct PageChoices {
    // Tone and placing; with nothing asked, the picture goes the window's way (stretched over the
    // preview and digitized), byte for byte what Open and the digitizer give.
    Preparation Prepare;
    bool Inverse = false;  // every dot the other way, as the Inverse check box
    int Frame = 0;         // from 0, of a picture of several frames
};

struct PreparedPage {
    bool Loaded = false;
    bool NoSuchFrame = false;  // the picture loads, but has no frame `Frame`
    DisplayBuffer Buffer{};    // the page image, once Loaded and of the display's size
    Dots Result;               // the dots, of the size asked, once Loaded
    int Frames = 1;            // as the decoder reported them
    int DelayMs = -1;          // the frame's own display time, when the file gives one
    bool Unclaimed = false;    // no picture format claims the file
    std::string Error;         // why it did not load, for a message
};

// `path` names a file the decoder opens itself (standard input is the caller's to keep in a file).
PreparedPage PreparePage(PictureDecoder& decoder, const std::string& path, const PageChoices& choices);

struct PreparedFrames {
    bool Loaded = false;
    PackedFrames Frames;        // every frame's dots in order, once Loaded
    std::vector<int> DelaysMs;  // each frame's own display time, -1 where the file gives none
    bool Unclaimed = false;     // no picture format claims the file
    int FailedFrame = 0;        // the frame it stopped at, when it did not load
    std::string Error;          // why it did not load, for a message
};

// Every frame of the picture (choices.Frame aside) as PreparePage makes one, in one decode.
PreparedFrames PrepareFrames(PictureDecoder& decoder, const std::string& path, const PageChoices& choices);

// A picture already in memory (a frame of a stream or a video) made the same way; `choices.Frame`
// is not read.
PreparedPage PreparePage(const DecodedPicture& picture, const PageChoices& choices);

}  // namespace qelt::image
