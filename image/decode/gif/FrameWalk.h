// One walk over a GIF's records with the state Qt's reader keeps, laying frames on the screen.
#pragma once

#include "image/decode/DecodeOutcome.h"
#include "image/decode/PictureDecoder.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/PictureRows.h"
#include "image/decode/gif/GifCanvas.h"
#include "image/decode/gif/GifColours.h"
#include "image/decode/gif/GifRowOrder.h"
#include "image/decode/gif/GifSource.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <climits>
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

// What one walk does: survey the file, or draw and hand over the wanted rows of one band; or,
// with EveryFrame, survey or draw every frame, each handed over whole as it is laid.
struct WalkPlan {
    bool Survey = true;
    bool EveryFrame = false;
    Orientation Turn;                 // for EveryFrame: how the frames handed over are shown
    const FrameDone* Done = nullptr;  // for EveryFrame: called after each frame handed over
    int FirstDrawn = 0;               // frames before it are skipped undecoded
    int BandFirst = 0;                // the rows a drawing walk hands over
    int BandLast = -1;
    // The part of each row any drawn frame reaches: only rows it reaches are kept, and for
    // EveryFrame only that part of them.
    const std::vector<RowSpan>* Reached = nullptr;
};

// Pixels the walks of one decode may decode together, as many as the largest picture has: each line
// is decoded whole, also where it hangs past the screen, and a frame far wider than the screen or
// many frames can claim far more work than that.
constexpr std::int64_t DecodeLimit = 120'000'000;

// One walk over the file's records, with the state Qt's reader keeps. The survey reads no pixel:
// it checks the whole file's structure, counts the frames, takes the screen's size and finds the
// last frame up to the one asked for that covers the screen with no transparency, since nothing
// before it shows. A drawing walk then lays the frames from that one on the screen and hands the
// asked one's rows of its band to the sink, which has begun.
class FrameWalk {
public:
    FrameWalk(GifFileType* gif, Source& source, int wanted, RowSink& sink, WalkPlan plan, std::int64_t& decoded)
        : gif_(gif),
          source_(source),
          wanted_(wanted),
          sink_(sink),
          plan_(plan),
          survey_(plan.Survey),
          firstDrawn_(plan.FirstDrawn),
          decoded_(decoded) {}

    DecodeOutcome Run();
    int FirstDrawn() const { return firstDrawn_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The asked frame's delay from its control block in milliseconds, -1 without one.
    int DelayMs() const { return delayMs_; }
    // After a survey: the part of each row that frames 0 to the one asked for paint or dispose.
    // The rest keeps the colour the first frame leaves the screen in.
    std::vector<RowSpan>& Reached() { return reached_; }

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
    int BottomOf(const GifImageDesc& image) const;
    void PlaceFrame(const GifImageDesc& image);
    void ClearScreen(const GifImageDesc& image, const FrameColours& colours);
    bool Needed(const GifImageDesc& image, int index, bool last) const;
    bool ChargeDecoding(const GifImageDesc& image, std::string& error);
    bool DrawLines(const GifImageDesc& image, const FrameColours& colours, int index, bool last, int& lines);
    Pixel* RowToPaint(int y, int line, bool last, RowSpan& held);
    void PaintLine(const GifImageDesc& image, const FrameColours& colours, int index, Pixel* row, RowSpan held) const;
    bool SkipImageData();
    void DeliverUntaken();
    void HandOver(int index);
    void Changed(const ScreenRect& rect) {
        changed_ = {std::min(changed_.Left, rect.Left), std::min(changed_.Top, rect.Top),
                    std::max(changed_.Right, rect.Right), std::max(changed_.Bottom, rect.Bottom)};
    }
    void Deliver(int y, const Pixel* row);
    void DeliverRow(int y, const Pixel* row, RowSpan held);
    void DeliverHeld(int y);
    bool InBand(int y) const { return y >= plan_.BandFirst && y <= plan_.BandLast; }

    GifFileType* gif_;
    Source& source_;  // its read limit set while lines are decoded
    int wanted_;
    RowSink& sink_;
    const WalkPlan plan_;
    const bool survey_;
    int firstDrawn_;
    std::int64_t& decoded_;  // pixels decoded by the walks so far
    MemoryShare share_;

    int frames_ = 0;        // frames whose descriptor has been read
    bool stopped_ = false;  // EveryFrame: the caller wants no more frames
    bool screenStarted_ = false;
    int width_ = 0;
    int height_ = 0;
    bool opaque_ = false;  // no transparency at the first frame: Qt's picture has no alpha
    int globalEntries_ = 0;
    int background_ = -1;

    // The state the graphic control extensions leave, as Qt keeps it across frames.
    int transparent_ = -1;
    int disposal_ = 0;
    int delayMs_ = -1;
    bool disposed_ = true;

    // The frame on the screen now.
    ScreenRect rect_;  // clipped to the screen as Qt clips it
    // EveryFrame: what was disposed or painted since the last frame handed over.
    ScreenRect changed_{INT_MAX, INT_MAX, -1, -1};
    bool handedOver_ = false;
    Palette palette_;

    GifCanvas canvas_;
    std::vector<bool> taken_;
    std::vector<RowSpan> reached_;
    std::vector<int> lastLine_;  // per row, the last line of the frame handed over that paints it
    std::vector<GifPixelType> line_;
    std::vector<Pixel> scratch_;
    std::vector<Pixel> out_;
    bool outFilled_ = false;  // out_ is the fill colour `outFill_` but for nothing
    Pixel outFill_ = 0;
};

}  // namespace qelt::image::gif
