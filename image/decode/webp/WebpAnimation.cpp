#include "image/decode/webp/WebpAnimation.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureWork.h"
#include "image/decode/webp/WebpData.h"

#include <webp/decode.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace qelt::image::webp {

namespace {

// Frames an animation may have: an hour at 25 frames a second is 90 000.
constexpr int MaxFrames = 100'000;

// Pixels the frames up to the one shown may decode together: twice the largest picture, or more
// for a file large enough to hold that many honestly.
std::uint64_t DecodeAllowance(std::uint64_t fileBytes) {
    return std::max<std::uint64_t>(2 * static_cast<std::uint64_t>(MaxPicturePixels), 2000 * fileBytes);
}

std::uint32_t Le24(const std::uint8_t* p) { return p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16; }
std::uint32_t Le32(const std::uint8_t* p) { return Le24(p) | std::uint32_t{p[3]} << 24; }

struct Rect {
    std::uint32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool Contains(std::uint32_t x, std::uint32_t y) const {
        return x >= X && x < X + Width && y >= Y && y < Y + Height;
    }
};

// One ANMF chunk: where its frame lies, how it is laid and let go, and its bitstream.
struct FrameChunk {
    Rect Place;
    bool Blend = true;  // alpha-blended over the canvas, else written over it
    bool DisposeToBackground = false;
    int DurationMs = 0;  // how long the frame is shown
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
};

// The container's chunks in one pass: the canvas from VP8X, the frames in order. Empty `error` on
// success.
struct Container {
    std::uint32_t Width = 0, Height = 0;
    std::vector<FrameChunk> Frames;
};

std::string ReadContainer(const std::vector<std::uint8_t>& bytes, Container& animation) {
    if (bytes.size() < 12) return TruncatedText("the animation's header is broken");
    const std::uint64_t riff = Le32(&bytes[4]);
    if (riff + 8 > bytes.size()) return TruncatedText("the data ends before the animation does");
    const std::size_t end = static_cast<std::size_t>(riff + 8);
    for (std::size_t at = 12; at < end;) {
        if (end - at < 8) return TruncatedText("a chunk's header is cut short");
        const std::uint8_t* chunk = &bytes[at];
        const std::uint64_t size = Le32(chunk + 4);
        if (size > end - at - 8) return TruncatedText("the data ends within a chunk");
        const std::uint8_t* payload = chunk + 8;
        if (std::memcmp(chunk, "VP8X", 4) == 0 && size >= 10) {
            animation.Width = Le24(payload + 4) + 1;
            animation.Height = Le24(payload + 7) + 1;
        } else if (std::memcmp(chunk, "ANMF", 4) == 0) {
            if (size < 16 + 8) return TruncatedText("a frame chunk is too short");
            if (animation.Frames.size() >= static_cast<std::size_t>(MaxFrames))
                return TooManyText("frames", MaxFrames, "it is damaged or made to stall decoders");
            FrameChunk frame;
            frame.Place = {2 * Le24(payload), 2 * Le24(payload + 3), Le24(payload + 6) + 1, Le24(payload + 9) + 1};
            frame.DurationMs = static_cast<int>(Le24(payload + 12));
            frame.Blend = (payload[15] & 0x02) == 0;
            frame.DisposeToBackground = (payload[15] & 0x01) != 0;
            frame.Data = payload + 16;
            frame.Size = static_cast<std::size_t>(size - 16);
            animation.Frames.push_back(frame);
        }
        at += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
    if (animation.Width == 0 || animation.Height == 0) return TruncatedText("the animation has no canvas size");
    if (animation.Frames.empty()) return TruncatedText("the animation has no frame");
    return {};
}

// Where channel i (R, G, B, A) of a pixel read as one 32-bit word lies.
constexpr int ChannelShift(int i) { return std::endian::native == std::endian::little ? 8 * i : 24 - 8 * i; }
constexpr int AlphaShift = ChannelShift(3);

// libwebp's blend of a pixel that is not opaque over the canvas, straight alpha, as its own
// animation decoder does it (the same integer steps, so the pixels are the same).
std::uint32_t Blend(std::uint32_t source, std::uint32_t under) {
    const std::uint32_t sourceAlpha = (source >> AlphaShift) & 0xFF;
    if (sourceAlpha == 0) return under;
    const std::uint32_t underAlpha = (under >> AlphaShift) & 0xFF;
    const std::uint32_t underFactor = (underAlpha * (256 - sourceAlpha)) >> 8;
    const std::uint32_t alpha = sourceAlpha + underFactor;
    const std::uint32_t scale = (1u << 24) / alpha;
    std::uint32_t out = alpha << AlphaShift;
    for (int i = 0; i < 3; ++i) {
        const int shift = ChannelShift(i);
        const std::uint32_t mix = ((source >> shift) & 0xFF) * sourceAlpha + ((under >> shift) & 0xFF) * underFactor;
        out |= ((mix * scale) >> 24) << shift;
    }
    return out;
}

// The canvas and what the frames before the next one left on it, composed once in order: every
// frame costs its own pixels, never the canvas's.
class Canvas {
public:
    // The system's zeroed pages: what no frame draws on costs nothing until it is read.
    Canvas(std::uint32_t width, std::uint32_t height)
        : width_(width),
          height_(height),
          pixels_(static_cast<std::uint32_t*>(std::calloc(std::size_t{width} * height, sizeof(std::uint32_t)))) {}
    bool Made() const { return pixels_ != nullptr; }

    // Decodes `frame` onto the canvas as libwebp's animation decoder lays it; false with `error`.
    bool Lay(const FrameChunk& frame, bool hasAlpha, MemoryShare& share, std::string& error) {
        const Rect& r = frame.Place;
        const bool full = r.X == 0 && r.Y == 0 && r.Width == width_ && r.Height == height_;
        const bool key = first_ || ((!hasAlpha || !frame.Blend) && full) ||
                         (previous_.DisposeToBackground && (previousFull_ || previousKey_));
        if (key) ClearDirty();
        const bool blend = frame.Blend && !key;
        std::uint32_t* target = nullptr;
        std::size_t stride = 0;
        if (blend) {
            // Decoded aside, then blended over what the canvas holds.
            if (frameBuffer_.size() < std::size_t{r.Width} * r.Height) {
                const std::uint64_t more = (std::uint64_t{r.Width} * r.Height - frameBuffer_.size()) * 4;
                if (!share.Take(more, error)) return false;
                frameBuffer_.resize(std::size_t{r.Width} * r.Height);
            }
            target = frameBuffer_.data();
            stride = r.Width;
        } else {
            target = pixels_.get() + std::size_t{r.Y} * width_ + r.X;
            stride = width_;
        }
        if (!Decode(frame, target, stride, error)) return false;
        if (blend) {
            for (std::uint32_t y = 0; y < r.Height; ++y) {
                std::uint32_t* row = pixels_.get() + std::size_t{r.Y + y} * width_ + r.X;
                const std::uint32_t* decoded = frameBuffer_.data() + std::size_t{y} * r.Width;
                for (std::uint32_t x = 0; x < r.Width; ++x) {
                    const std::uint32_t source = decoded[x];
                    // Where the frame before was let go to the background, libwebp copies the pixel as it is.
                    const bool cleared = previous_.DisposeToBackground && previous_.Place.Contains(r.X + x, r.Y + y);
                    row[x] = ((source >> AlphaShift) & 0xFF) == 0xFF || cleared ? source : Blend(source, row[x]);
                }
            }
        }
        Grow(r);
        previous_ = frame;
        previousFull_ = full;
        previousKey_ = key;
        first_ = false;
        return true;
    }

    // What the last frame laid leaves for the next one.
    void LetGo() {
        if (!previous_.DisposeToBackground) return;
        const Rect& r = previous_.Place;
        for (std::uint32_t y = 0; y < r.Height; ++y)
            std::fill_n(pixels_.get() + std::size_t{r.Y + y} * width_ + r.X, r.Width, 0u);
    }

    const std::uint8_t* Row(std::uint32_t y) const {
        return reinterpret_cast<const std::uint8_t*>(pixels_.get() + std::size_t{y} * width_);
    }

private:
    bool Decode(const FrameChunk& frame, std::uint32_t* target, std::size_t stride, std::string& error) {
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config)) {
            error = "libwebp is not the version this program was built with";
            return false;
        }
        config.output.colorspace = MODE_RGBA;
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(target);
        config.output.u.RGBA.stride = static_cast<int>(stride * 4);
        config.output.u.RGBA.size = (stride * (frame.Place.Height - 1) + frame.Place.Width) * 4;
        const VP8StatusCode status = WebPDecode(frame.Data, frame.Size, &config);
        WebPFreeDecBuffer(&config.output);
        if (status == VP8_STATUS_OK && config.input.width == static_cast<int>(frame.Place.Width) &&
            config.input.height == static_cast<int>(frame.Place.Height))
            return true;
        error = TruncatedText(status == VP8_STATUS_NOT_ENOUGH_DATA ? "a frame's data ends before the frame does"
                                                                   : "a frame's data is broken");
        return false;
    }

    // Only what frames have drawn on since the canvas was last cleared whole is cleared again.
    void ClearDirty() {
        for (std::uint32_t y = dirty_.Y; y < dirty_.Y + dirty_.Height; ++y)
            std::fill_n(pixels_.get() + std::size_t{y} * width_ + dirty_.X, dirty_.Width, 0u);
        dirty_ = {};
    }
    void Grow(const Rect& r) {
        if (dirty_.Width == 0) {
            dirty_ = r;
            return;
        }
        const std::uint32_t right = std::max(dirty_.X + dirty_.Width, r.X + r.Width);
        const std::uint32_t bottom = std::max(dirty_.Y + dirty_.Height, r.Y + r.Height);
        dirty_.X = std::min(dirty_.X, r.X);
        dirty_.Y = std::min(dirty_.Y, r.Y);
        dirty_.Width = right - dirty_.X;
        dirty_.Height = bottom - dirty_.Y;
    }

    std::uint32_t width_, height_;
    struct Free {
        void operator()(std::uint32_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint32_t[], Free> pixels_;  // R, G, B, A bytes in memory order
    std::vector<std::uint32_t> frameBuffer_;
    Rect dirty_;
    FrameChunk previous_;
    bool previousFull_ = false;
    bool previousKey_ = false;
    bool first_ = true;
};

// The animation read and checked, then laid frame by frame on one canvas in order.
class Walk {
public:
    Walk(const PictureFile& file, MemoryShare& share) : file_(file), share_(share) {}

    // Reads the container and checks the canvas's size; a failure is the outcome to return.
    std::optional<DecodeOutcome> Read() {
        std::string error;
        if (!ReadWhole(file_, bytes_, share_, error)) return DecodeOutcome::Refused(error);
        if (std::string broken = ReadContainer(bytes_, animation_); !broken.empty())
            return DecodeOutcome::Refused(broken);
        const std::uint32_t width = animation_.Width, height = animation_.Height;
        if (std::uint64_t{width} * height > static_cast<std::uint64_t>(MaxPicturePixels))
            return DecodeOutcome::Refused(TooManyPixelsText(width, height));
        if (width > MaxPictureSide || height > MaxPictureSide)
            return DecodeOutcome::Refused(SideTooLongText("WebP", width, height));
        return std::nullopt;
    }

    // Checks where the frames lie and makes the canvas; a failure is the outcome to return.
    std::optional<DecodeOutcome> Start() {
        const std::uint32_t width = animation_.Width, height = animation_.Height;
        std::string error;
        for (const FrameChunk& f : animation_.Frames)
            if (f.Place.X + std::uint64_t{f.Place.Width} > width || f.Place.Y + std::uint64_t{f.Place.Height} > height)
                return DecodeOutcome::Refused(TruncatedText("a frame reaches past the canvas"), Frames());
        // One canvas; a frame that is blended is decoded beside it.
        if (!share_.Take(std::uint64_t{width} * height * 4, error)) return DecodeOutcome::Refused(error, Frames());
        canvas_.emplace(width, height);
        if (!canvas_->Made()) return DecodeOutcome::Refused("the system refused the canvas's memory", Frames());
        allowance_ = DecodeAllowance(bytes_.size());
        return std::nullopt;
    }

    int Frames() const { return static_cast<int>(animation_.Frames.size()); }

    // Lays the next frame over those before it, `shown` the frame asked for (for the message); a
    // failure is the outcome to return.
    std::optional<DecodeOutcome> LayNext(int shown) {
        const int f = laid_++;
        const FrameChunk& chunk = animation_.Frames[static_cast<std::size_t>(f)];
        // The frames up to one shown decode together at most the allowance, shown alone or in a walk.
        decoded_ += std::uint64_t{chunk.Place.Width} * chunk.Place.Height;
        if (decoded_ > allowance_)
            return DecodeOutcome::Refused("showing frame " + std::to_string(shown) + " takes decoding more than the " +
                                              std::to_string(allowance_ / 1'000'000) +
                                              " megapixels a file of its size may ask for",
                                          Frames());
        WebPBitstreamFeatures features{};
        if (WebPGetFeatures(chunk.Data, chunk.Size, &features) != VP8_STATUS_OK)
            return DecodeOutcome::Refused(TruncatedText("frame " + std::to_string(f) + " is broken"), Frames());
        std::string error;
        // libwebp holds a lossless frame whole while it decodes it.
        MemoryShare working;
        if (features.format == 2 && !working.Take(std::uint64_t{chunk.Place.Width} * chunk.Place.Height * 4, error))
            return DecodeOutcome::Refused(error, Frames());
        if (f > 0) canvas_->LetGo();
        if (!canvas_->Lay(chunk, features.has_alpha != 0, share_, error))
            return DecodeOutcome::Refused(error, Frames());
        return std::nullopt;
    }

    // The canvas as the frames laid so far leave it, into `sink`; with `changedOnly`, a sink that
    // took the frame before is told which rows the last frame laid changed.
    void HandOver(Orientation turn, RowSink& sink, bool changedOnly = false) const {
        const std::uint32_t height = animation_.Height;
        const RowLayout layout{static_cast<int>(animation_.Width), static_cast<int>(height), turn};
        if (changedOnly && laid_ > 1) {
            // The last frame's rectangle, and the one before it, which it may have disposed.
            const Rect& now = animation_.Frames[static_cast<std::size_t>(laid_ - 1)].Place;
            const Rect& before = animation_.Frames[static_cast<std::size_t>(laid_ - 2)].Place;
            const auto at = [](std::uint32_t v) { return static_cast<int>(v); };
            sink.BeginChanged(layout, {at(std::min(now.X, before.X)), at(std::min(now.Y, before.Y)),
                                       at(std::max(now.X + now.Width, before.X + before.Width)),
                                       at(std::max(now.Y + now.Height, before.Y + before.Height))});
        } else {
            sink.Begin(layout);
        }
        for (std::uint32_t y = 0; y < height; ++y)
            if (sink.Wants(static_cast<int>(y))) sink.Take(static_cast<int>(y), canvas_->Row(y));
    }

    int DurationMs(int frame) const { return animation_.Frames[static_cast<std::size_t>(frame)].DurationMs; }

private:
    const PictureFile& file_;
    MemoryShare& share_;
    std::vector<std::uint8_t> bytes_;
    Container animation_;
    std::optional<Canvas> canvas_;
    std::uint64_t allowance_ = 0;
    std::uint64_t decoded_ = 0;
    int laid_ = 0;
};

}  // namespace

DecodeOutcome DecodeAnimationFrame(const PictureFile& file, int frame, Orientation turn, RowSink& sink,
                                   MemoryShare& share) {
    Walk walk(file, share);
    if (std::optional<DecodeOutcome> failed = walk.Read()) return *failed;
    const int frames = walk.Frames();
    if (frame < 0 || frame >= frames) return DecodeOutcome::NoSuchFrame(frame, frames);
    if (std::optional<DecodeOutcome> failed = walk.Start()) return *failed;
    for (int f = 0; f <= frame; ++f)
        if (std::optional<DecodeOutcome> failed = walk.LayNext(frame)) return *failed;
    walk.HandOver(turn, sink);
    DecodeOutcome outcome = DecodeOutcome::Decoded(frames);
    outcome.DelayMs = walk.DurationMs(frame);
    return outcome;
}

DecodeOutcome DecodeAnimationFrames(const PictureFile& file, Orientation turn, RowSink& sink, MemoryShare& share,
                                    const FrameDone& done) {
    Walk walk(file, share);
    if (std::optional<DecodeOutcome> failed = walk.Read()) return *failed;
    if (std::optional<DecodeOutcome> failed = walk.Start()) return *failed;
    for (int f = 0; f < walk.Frames(); ++f) {
        if (std::optional<DecodeOutcome> failed = walk.LayNext(f)) return *failed;
        walk.HandOver(turn, sink, true);
        if (!sink.Complete()) return DecodeOutcome::Refused(TruncatedText("rows are missing"), walk.Frames());
        if (!done(f, walk.DurationMs(f))) break;
    }
    return DecodeOutcome::Decoded(walk.Frames());
}

}  // namespace qelt::image::webp
