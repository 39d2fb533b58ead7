#include "image/decode/gif/FrameWalk.h"

#include "image/decode/GifData.h"
#include "image/decode/PictureLimits.h"

#include <algorithm>
#include <cstring>

namespace qelt::image::gif {

namespace {

constexpr int RestoreBackground = 2;
constexpr int RestorePrevious = 3;

Palette PaletteOf(const ColorMapObject* map, int declaredEntries) {
    Palette palette;
    palette.Entries = declaredEntries;
    if (map == nullptr || map->Colors == nullptr) return palette;
    palette.Present = true;
    const int n = std::min({map->ColorCount, declaredEntries, 256});
    for (int i = 0; i < n; ++i) {
        palette.Rgb[static_cast<std::size_t>(3 * i)] = map->Colors[i].Red;
        palette.Rgb[static_cast<std::size_t>(3 * i + 1)] = map->Colors[i].Green;
        palette.Rgb[static_cast<std::size_t>(3 * i + 2)] = map->Colors[i].Blue;
    }
    return palette;
}

static_assert(DecodeLimit == MaxPicturePixels);

// The text for frames that would take more decoding than the largest picture.
std::string TooMuchToDecodeText(int frame) {
    return "showing frame " + std::to_string(frame) + " takes decoding more than the " +
           std::to_string(MaxPicturePixels / 1'000'000) + " megapixels that can be opened";
}

}  // namespace

DecodeOutcome FrameWalk::Fail(std::string error) const {
    return DecodeOutcome::Refused(std::move(error), std::max(1, frames_));
}

DecodeOutcome FrameWalk::LibraryFailure() const { return Fail(TruncatedText(LibraryText(gif_->Error))); }

DecodeOutcome FrameWalk::Run() {
    globalEntries_ = 2 << (source_.Head[10] & 0x07);
    background_ = gif_->SColorMap != nullptr ? gif_->SBackGroundColor : -1;
    width_ = gif_->SWidth;
    height_ = gif_->SHeight;
    if (width_ > 0 && height_ > 0 && std::int64_t{width_} * height_ > MaxPicturePixels)
        return Fail(TooManyPixelsText(width_, height_));

    bool shown = false;  // frame `wanted_` handed over
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif_, &record) == GIF_ERROR) {
            // A file that stops between records after a whole frame is shown as far as it goes, as
            // viewers show it; so is one with stray bytes there.
            if (frames_ > 0 && (gif_->Error == D_GIF_ERR_READ_FAILED || gif_->Error == D_GIF_ERR_WRONG_RECORD)) break;
            return LibraryFailure();
        }
        if (record == TERMINATE_RECORD_TYPE) break;
        if (record == EXTENSION_RECORD_TYPE) {
            if (!ReadExtension()) {
                if (frames_ > 0 && gif_->Error == D_GIF_ERR_READ_FAILED) break;
                return LibraryFailure();
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) return Fail(TruncatedText("an unknown record"));
        std::string error;
        if (!ReadImage(error)) return Fail(error.empty() ? TruncatedText(LibraryText(gif_->Error)) : error);
        if (frames_ - 1 == wanted_) {
            shown = true;
            if (!survey_) break;  // the survey has seen the rest
        }
        if (stopped_) break;
    }

    if (frames_ == 0) return Fail(TruncatedText("no image in the file"));
    if (!shown && !plan_.EveryFrame) return DecodeOutcome::NoSuchFrame(wanted_, frames_);
    return DecodeOutcome::Decoded(frames_);
}

bool FrameWalk::ReadExtension() {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) return false;
    // The control block before an image is that image's; its delay counts hundredths of a second.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 3 && (frames_ == wanted_ || plan_.EveryFrame))
        delayMs_ = 10 * (block[2] | (block[3] << 8));
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 1 && frames_ <= wanted_) {
        // Qt lets the frame before go as its control block arrives, the transparency still its own.
        DisposePrevious();
        const int flags = block[1];
        transparent_ = (flags & 0x01) != 0 && block[0] >= 4 ? block[4] : -1;
        disposal_ = (flags >> 2) & 0x07;
    }
    while (block != nullptr)
        if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) return false;
    return true;
}

bool FrameWalk::ReadImage(std::string& error) {
    if (DGifGetImageDesc(gif_) == GIF_ERROR) return false;
    // giflib keeps every descriptor for its whole-file reader; a file of many frames would grow
    // that list without end.
    GifFreeSavedImages(gif_);
    gif_->ImageCount = 0;
    const int index = frames_++;
    if (index > wanted_) return SkipImageData();
    // Qt lets the frame before go here when no control block came before this one.
    DisposePrevious();
    disposed_ = false;
    if (!screenStarted_ && !StartScreen(error)) return false;
    if (survey_) {
        const GifImageDesc& image = gif_->Image;
        // The rows of its rectangle as Qt clips it for disposal, which is never empty.
        const int top = std::min(height_ - 1, image.Top);
        const int bottom = std::min(height_ - 1, std::max(0, std::min(image.Top + image.Height, height_) - 1));
        // Its columns as Qt clips them too.
        const int left = std::min(width_ - 1, image.Left);
        const int right = std::min(width_ - 1, std::max(0, std::min(image.Left + image.Width, width_) - 1));
        for (int y = top; y <= bottom; ++y) {
            RowSpan& span = reached_[static_cast<std::size_t>(y)];
            span =
                span.Empty() ? RowSpan{left, right} : RowSpan{std::min(span.Left, left), std::max(span.Right, right)};
        }
        if (transparent_ < 0 && image.Left == 0 && image.Top == 0 && image.Width >= width_ && image.Height >= height_ &&
            (disposal_ != RestorePrevious || index == wanted_))
            firstDrawn_ = index;
        return SkipImageData();
    }
    if (index == wanted_) PlanRows(gif_->Image);
    if (!DrawFrame(error)) return false;
    if (plan_.EveryFrame) HandOver(index);
    return true;
}

// At the first frame: the screen's size (a zero side taken from the frame, as Qt does), the
// rows kept, and whether the picture has alpha at all.
bool FrameWalk::StartScreen(std::string& error) {
    const GifImageDesc& image = gif_->Image;
    if (width_ <= 0) width_ = image.Left + image.Width;
    if (height_ <= 0) height_ = image.Top + image.Height;
    if (width_ <= 0 || height_ <= 0) {
        error = "the picture claims a size of " + PictureSizeText(width_, height_);
        return false;
    }
    if (std::int64_t{width_} * height_ > MaxPicturePixels) {
        error = TooManyPixelsText(width_, height_);
        return false;
    }
    screenStarted_ = true;
    if (survey_) {
        reached_.assign(static_cast<std::size_t>(height_), RowSpan{});
        return true;
    }
    opaque_ = transparent_ < 0;

    const auto w = static_cast<std::uint64_t>(width_);
    if (!share_.Take(static_cast<std::uint64_t>(height_) * 9 + 2 * w * sizeof(Pixel) + 0x10000, error)) return false;
    // Frame 0 goes straight to the sink (it paints every pixel of its lines, so a row it paints
    // twice is its last line's); later frames are laid over the kept rows of those before.
    std::vector<RowSpan> keep(static_cast<std::size_t>(height_));
    const RowSpan whole{0, width_ - 1};
    for (int y = 0; y < height_ && wanted_ > 0; ++y) {
        const auto at = static_cast<std::size_t>(y);
        // Every frame is handed over whole: all that any frame reaches is kept.
        if (plan_.EveryFrame)
            keep[at] = plan_.Reached != nullptr ? (*plan_.Reached)[at] : whole;
        else if (InBand(y) && sink_.Wants(y) && (plan_.Reached == nullptr || !(*plan_.Reached)[at].Empty()))
            keep[at] = whole;
    }
    if (!canvas_.Allocate(width_, keep, share_, error)) return false;
    taken_.assign(static_cast<std::size_t>(height_), false);
    scratch_.resize(static_cast<std::size_t>(width_));
    out_.resize(static_cast<std::size_t>(width_));
    line_.resize(0x10000);
    return true;
}

void FrameWalk::DisposePrevious() {
    if (disposed_) return;
    disposed_ = true;
    const int disposal = disposal_;
    disposal_ = 0;
    if (disposal == RestoreBackground || disposal == RestorePrevious) Changed(rect_);
    if (disposal == RestoreBackground) {
        Pixel colour = Unlisted();
        if (transparent_ < 0 && background_ >= 0) colour = FrameColours(palette_.View(), -1)[background_];
        canvas_.FillRect(rect_, colour);
    } else if (disposal == RestorePrevious) {
        canvas_.Restore(rect_);
    }
}

GifRowOrder FrameWalk::OrderOf(const GifImageDesc& image) const {
    return GifRowOrder(image.Top, image.Height, height_, image.Interlace, image.Left >= width_, transparent_ < 0);
}

// For the frame handed over: the last line that paints each row, so each row goes to the sink as
// soon as it is final.
void FrameWalk::PlanRows(const GifImageDesc& image) {
    lastLine_.assign(static_cast<std::size_t>(height_), -1);
    GifRowOrder order = OrderOf(image);
    for (int n = 0; n < image.Height && !order.Finished(); ++n) {
        const RowStep step = order.Next();
        for (int y = step.Row; step.Row >= 0 && y <= step.Row + step.Copies; ++y)
            lastLine_[static_cast<std::size_t>(y)] = n;
    }
}

bool FrameWalk::DrawFrame(std::string& error) {
    const GifImageDesc& image = gif_->Image;
    const int index = frames_ - 1;
    const bool last = index == wanted_;
    PlaceFrame(image);
    const FrameColours colours(palette_.View(), transparent_);

    // Qt keeps the screen for a frame to be restored before it clears the screen for the first one.
    if (disposal_ == RestorePrevious && !canvas_.Save(rect_, share_, error)) return false;
    if (index == 0) ClearScreen(image, colours);

    int lines = 0;
    if (Needed(image, index, last) &&
        !(ChargeDecoding(image, error) && DrawLines(image, colours, index, last, lines))) {
        if (source_.Stopped) error = LongFrameDataText(index, image.Width, image.Height);
        return false;
    }
    // Lines past the screen's bottom are not decoded; after the last line giflib has read the
    // data to its end itself.
    const bool readToTheEnd = image.Width > 0 && image.Height > 0 && lines == image.Height;
    if (!readToTheEnd && !SkipImageData()) return false;
    if (last) DeliverUntaken();
    return true;
}

int FrameWalk::BottomOf(const GifImageDesc& image) const {
    return std::max(0, std::min(image.Top + image.Height, height_) - 1);
}

// The frame's rectangle as Qt clips it, and its colour table.
void FrameWalk::PlaceFrame(const GifImageDesc& image) {
    const int right = std::max(0, std::min(image.Left + image.Width, width_) - 1);
    const int bottom = BottomOf(image);
    rect_ = {std::min(width_ - 1, image.Left), std::min(height_ - 1, image.Top), std::min(width_ - 1, right),
             std::min(height_ - 1, bottom)};
    palette_ = image.ColorMap != nullptr ? PaletteOf(image.ColorMap, image.ColorMap->ColorCount)
                                         : PaletteOf(gif_->SColorMap, globalEntries_);
}

// Where the first frame leaves the screen bare, Qt shows its transparent colour, or else the
// background colour. That is the global table's: Qt reads it from a local table it has not filled
// yet, which gives no colour at all.
void FrameWalk::ClearScreen(const GifImageDesc& image, const FrameColours& colours) {
    Pixel fill = 0;
    if (image.Left != 0 || image.Top != 0 || image.Width < width_ || image.Height < height_) {
        if (transparent_ >= 0)
            fill = colours[transparent_];
        else if (background_ >= 0)
            fill = FrameColours(PaletteOf(gif_->SColorMap, globalEntries_).View(), -1)[background_];
    }
    canvas_.Fill(fill);
}

// Hidden by a later frame, or nothing of it on a row that is kept or wanted: its data is skipped
// undecoded.
bool FrameWalk::Needed(const GifImageDesc& image, int index, bool last) const {
    const bool offScreen = image.Left >= width_;
    if (index < firstDrawn_ || offScreen || image.Top >= height_ || image.Width <= 0 || image.Height <= 0) return false;
    const int bottom = BottomOf(image);
    if (canvas_.HoldsAnyOf(image.Top, bottom)) return true;
    for (int y = image.Top; last && y <= bottom; ++y)
        if (InBand(y) && sink_.Wants(y)) return true;
    return false;
}

// The lines this frame will decode, counted against the limit of all the walks together.
bool FrameWalk::ChargeDecoding(const GifImageDesc& image, std::string& error) {
    GifRowOrder dry = OrderOf(image);
    int decodedLines = 0;
    for (; decodedLines < image.Height && !dry.Finished(); ++decodedLines) dry.Next();
    // Lines stored top to bottom are decoded down to the band's last row only.
    if (!image.Interlace) decodedLines = std::min(decodedLines, std::max(0, plan_.BandLast - image.Top + 1));
    decoded_ += std::int64_t{image.Width} * decodedLines;
    if (decoded_ > DecodeLimit) {
        error = TooMuchToDecodeText(plan_.EveryFrame ? frames_ - 1 : wanted_);
        return false;
    }
    return true;
}

// The frame's lines decoded, each painted on the rows it covers that are kept or handed over;
// `lines` counts those read. False where giflib fails.
bool FrameWalk::DrawLines(const GifImageDesc& image, const FrameColours& colours, int index, bool last, int& lines) {
    GifRowOrder order = OrderOf(image);
    // The data a line may take is bounded by the pixels decoded so far: a clear code makes none.
    const std::uint64_t start = source_.Offset;
    struct Unbounded {
        Source& Of;
        ~Unbounded() { Of.Limit = UINT64_MAX; }
    } unbounded{source_};
    for (; lines < image.Height && !order.Finished(); ++lines) {
        if (!image.Interlace && image.Top + lines > plan_.BandLast) break;
        source_.Limit = start + MostDataFor(std::uint64_t(lines + 1) * static_cast<std::uint64_t>(image.Width));
        if (DGifGetLine(gif_, line_.data(), image.Width) == GIF_ERROR) return false;
        const RowStep step = order.Next();
        for (int y = step.Row; step.Row >= 0 && y <= step.Row + step.Copies; ++y) {
            RowSpan held;
            Pixel* row = RowToPaint(y, lines, last, held);
            if (row == nullptr) continue;
            PaintLine(image, colours, index, row, held);
            Changed({image.Left, y, std::min(image.Left + image.Width, width_) - 1, y});
            if (last && lastLine_[static_cast<std::size_t>(y)] == lines) DeliverRow(y, row, held);
        }
    }
    return true;
}

// Where line `line` paints row y, and what part of the row it holds: the kept row; for the frame
// handed over, a row of its own at the row's last line, for a row painted by one line or wholly by
// each (frame 0, or no transparency); else nowhere.
Pixel* FrameWalk::RowToPaint(int y, int line, bool last, RowSpan& held) {
    if (canvas_.Holds(y)) {
        held = canvas_.Span(y);
        return canvas_.Row(y);
    }
    if (!(last && InBand(y) && sink_.Wants(y) && lastLine_[static_cast<std::size_t>(y)] == line)) return nullptr;
    std::fill(scratch_.begin(), scratch_.end(), canvas_.Background());
    held = {0, width_ - 1};
    return scratch_.data();
}

// The decoded line's pixels on `row`, which holds the part `held` of the screen's row, cut at the
// screen's right edge.
void FrameWalk::PaintLine(const GifImageDesc& image, const FrameColours& colours, int index, Pixel* row,
                          RowSpan held) const {
    const int first = std::max(image.Left, held.Left);
    const int end = std::min({image.Left + image.Width, width_, held.Right + 1});
    for (int x = first; x < end; ++x) {
        const GifPixelType p = line_[static_cast<std::size_t>(x - image.Left)];
        // Qt paints the first frame's transparent pixels too, as their colour at alpha 0.
        if (p != transparent_ || index == 0) row[x - held.Left] = colours[p];
    }
}

// The rest of the frame's data, block by block (all of it when no line has been read).
bool FrameWalk::SkipImageData() {
    GifByteType* block = nullptr;
    do {
        if (DGifGetCodeNext(gif_, &block) == GIF_ERROR) return false;
    } while (block != nullptr);
    return true;
}

// A painted row that holds the part `held` of the screen's row, to the sink.
void FrameWalk::DeliverRow(int y, const Pixel* row, RowSpan held) {
    if (held.Left == 0 && held.Right == width_ - 1) return Deliver(y, row);
    DeliverHeld(y);
}

// The canvas's row y, whole, to the sink.
void FrameWalk::DeliverHeld(int y) {
    if (!InBand(y) || !sink_.Wants(y) || taken_[static_cast<std::size_t>(y)]) return;
    taken_[static_cast<std::size_t>(y)] = true;
    // The row is the fill colour but for what the canvas holds of it: only that part is written,
    // and put back after, so a screen of small frames costs what they reach.
    const Pixel mask = opaque_ ? PixelOf(0, 0, 0, 0xFF) : 0;
    const Pixel fill = canvas_.Background() | mask;
    if (!outFilled_ || outFill_ != fill) std::fill(out_.begin(), out_.end(), fill);
    outFilled_ = true;
    outFill_ = fill;
    canvas_.CopyHeld(y, out_.data(), mask);
    sink_.Take(y, reinterpret_cast<const std::uint8_t*>(out_.data()));
    if (canvas_.Holds(y)) {
        const RowSpan span = canvas_.Span(y);
        std::fill(out_.begin() + span.Left, out_.begin() + span.Right + 1, fill);
    }
}

void FrameWalk::Deliver(int y, const Pixel* row) {
    if (!InBand(y) || !sink_.Wants(y) || taken_[static_cast<std::size_t>(y)]) return;
    taken_[static_cast<std::size_t>(y)] = true;
    outFilled_ = false;
    if (opaque_) {
        // Copied and made opaque in one pass; the alpha made once (a call a pixel was a tenth of
        // a --dither run).
        const Pixel opaque = PixelOf(0, 0, 0, 0xFF);
        for (std::size_t x = 0; x < out_.size(); ++x) out_[x] = row[x] | opaque;
    } else {
        std::memcpy(out_.data(), row, out_.size() * sizeof(Pixel));
    }
    sink_.Take(y, reinterpret_cast<const std::uint8_t*>(out_.data()));
}

// The screen as the frame leaves it, to a sink begun for it alone.
void FrameWalk::HandOver(int index) {
    const RowLayout layout{width_, height_, plan_.Turn};
    // After the first, a frame changes the screen only where it painted and where the one before
    // was let go.
    if (handedOver_)
        sink_.BeginChanged(layout, {changed_.Left, changed_.Top, changed_.Right + 1, changed_.Bottom + 1});
    else
        sink_.Begin(layout);
    handedOver_ = true;
    changed_ = {INT_MAX, INT_MAX, -1, -1};
    std::fill(taken_.begin(), taken_.end(), false);
    for (int y = 0; y < height_; ++y) DeliverHeld(y);
    // Each frame may take as much decoding as it would alone, where it is laid over fewer frames.
    decoded_ = 0;
    stopped_ = !(*plan_.Done)(index, delayMs_);
    // The next frame has a delay only if its own control block gives one.
    delayMs_ = -1;
}

void FrameWalk::DeliverUntaken() {
    for (int y = std::max(0, plan_.BandFirst); y <= plan_.BandLast && y < height_; ++y) {
        if (taken_[static_cast<std::size_t>(y)] || !sink_.Wants(y)) continue;
        if (canvas_.Holds(y)) {
            DeliverHeld(y);
        } else {
            std::fill(scratch_.begin(), scratch_.end(), canvas_.Background());
            Deliver(y, scratch_.data());
        }
    }
}

}  // namespace qelt::image::gif
