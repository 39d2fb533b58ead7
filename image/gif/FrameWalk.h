// One walk over a GIF's records with the state Qt's reader keeps, laying frames on the screen.
#pragma once

#include "image/DecodeOutcome.h"
#include "image/PictureMemory.h"
#include "image/PictureRows.h"
#include "image/gif/GifCanvas.h"
#include "image/gif/GifColours.h"
#include "image/gif/GifRowOrder.h"
#include "image/gif/GifSource.h"

#include <gif_lib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qelt::image::gif {

// A frame's colour table, copied: giflib drops a local one at the next image.
struct Palette {
    std::array<std::uint8_t, 256 * 3> Rgb{};
    int Entries = 0;
    bool Present = false;
    PaletteView View() const { return {Present ? Rgb.data() : nullptr, Entries}; }
};

// One walk over the file's records, with the state Qt's reader keeps. The survey reads no pixel:
// it checks the whole file's structure, counts the frames and finds the last frame up to the one
// asked for that covers the screen with no transparency, since nothing before it shows. The
// drawing walk then lays the frames from that one on the screen and hands the asked one to the sink.
class FrameWalk {
public:
    FrameWalk(GifFileType* gif, const Source& source, int wanted, Orientation turn, RowSink& sink, bool survey, int firstDrawn)
        : gif_(gif), source_(source), wanted_(wanted), turn_(turn), sink_(sink), survey_(survey), firstDrawn_(firstDrawn) {}

    DecodeOutcome Run();
    int FirstDrawn() const { return firstDrawn_; }

private:
    DecodeOutcome Fail(std::string error) const;
    DecodeOutcome LibraryFailure() const;

    bool ReadExtension();
    bool ReadImage(std::string& error);
    bool StartScreen(std::string& error);
    void DisposePrevious();
    GifRowOrder OrderOf(const GifImageDesc& image) const;
    void PlanRows(const GifImageDesc& image);
    bool DrawFrame(std::string& error);
    bool SkipImageData();
    void DeliverUntaken();
    void Deliver(int y, const Pixel* row);

    GifFileType* gif_;
    const Source& source_;
    int wanted_;
    Orientation turn_;
    RowSink& sink_;
    const bool survey_;
    int firstDrawn_;
    std::int64_t decoded_ = 0;  // pixels decoded so far
    MemoryShare share_;

    int frames_ = 0;  // frames whose descriptor has been read
    bool screenStarted_ = false;
    int width_ = 0;
    int height_ = 0;
    bool opaque_ = false;  // no transparency at the first frame: Qt's picture has no alpha
    int globalEntries_ = 0;
    int background_ = -1;

    // The state the graphic control extensions leave, as Qt keeps it across frames.
    int transparent_ = -1;
    int disposal_ = 0;
    bool disposed_ = true;

    // The frame on the screen now.
    ScreenRect rect_;  // clipped to the screen as Qt clips it
    Palette palette_;

    GifCanvas canvas_;
    std::vector<bool> taken_;
    std::vector<int> lastLine_;   // per row, the last line of the frame handed over that paints it
    std::vector<GifPixelType> line_;
    std::vector<Pixel> scratch_;
    std::vector<Pixel> out_;
};

}  // namespace qelt::image::gif
