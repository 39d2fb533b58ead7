#include "image/decode/webp/WebpStill.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/webp/WebpData.h"
#include "image/decode/webp/WebpScale.h"

#include <algorithm>

namespace qelt::image::webp {

namespace {

constexpr std::size_t Piece = 64 * 1024;

class Incremental {
public:
    explicit Incremental(WebPDecoderConfig& config) : decoder_(WebPIDecode(nullptr, 0, &config)) {}
    ~Incremental() {
        if (decoder_ != nullptr) WebPIDelete(decoder_);
    }
    Incremental(const Incremental&) = delete;
    Incremental& operator=(const Incremental&) = delete;
    WebPIDecoder* Get() const { return decoder_; }

private:
    WebPIDecoder* decoder_;
};

// What libwebp holds besides the output rows: lossless pictures are decoded whole (their back
// references reach anywhere above), lossy ones a band of macroblock rows at a time, with a whole
// plane for the alpha.
std::uint64_t DecoderBytes(const WebPBitstreamFeatures& features) {
    const std::uint64_t width = static_cast<std::uint64_t>(features.width);
    const std::uint64_t pixels = width * static_cast<std::uint64_t>(features.height);
    if (features.format == 2) return pixels * 4 + width * 32 * 4;
    return width * 256 + (features.has_alpha ? pixels : 0);
}

std::string StatusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "a feature libwebp does not support";
        case VP8_STATUS_SUSPENDED:
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "the data ends before the picture does";
        default:
            return "the WebP data is broken";
    }
}

// The decoder's output: the reduced rows in `pixels`, scaled while decoding where smaller.
bool Configure(WebPDecoderConfig& config, const DecodedSize& size, const WebPBitstreamFeatures& features,
               std::vector<std::uint8_t>& pixels, std::string& error) {
    if (!WebPInitDecoderConfig(&config)) {
        error = "libwebp is not the version this program was built with";
        return false;
    }
    if (size.Width != features.width || size.Height != features.height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = size.Width;
        config.options.scaled_height = size.Height;
    }
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.data();
    config.output.u.RGBA.stride = size.Width * 4;
    config.output.u.RGBA.size = pixels.size();
    return true;
}

// Rows `from` to `to` (excluded) of the output, those the sink wants.
void Hand(const std::vector<std::uint8_t>& pixels, const DecodedSize& size, int from, int to, RowSink& sink) {
    const std::size_t stride = static_cast<std::size_t>(size.Width) * 4;
    for (int y = from; y < to && y < size.Height; ++y)
        if (sink.Wants(y)) sink.Take(y, pixels.data() + static_cast<std::size_t>(y) * stride);
}

// Lossless data in one call over the whole file. Fed in pieces, libwebp copies all it has into a
// larger buffer at each piece and decodes again from the last row it finished: eight times one
// call's time on a 12-megapixel picture. The file is small beside the picture libwebp holds anyway.
bool DecodeWhole(const std::vector<std::uint8_t>& bytes, const DecodedSize& size, WebPDecoderConfig& config,
                 const std::vector<std::uint8_t>& pixels, RowSink& sink, std::string& error) {
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    if (status != VP8_STATUS_OK) {
        error = TruncatedText(StatusText(status));
        return false;
    }
    Hand(pixels, size, 0, size.Height, sink);
    return true;
}

// Lossy data through the incremental decoder, a piece of the file at a time, rows handed over as
// they come out.
bool DecodeInPieces(const PictureFile& file, const std::vector<std::uint8_t>& head, const DecodedSize& size,
                    WebPDecoderConfig& config, const std::vector<std::uint8_t>& pixels, RowSink& sink,
                    std::string& error) {
    Incremental decoder(config);
    if (decoder.Get() == nullptr) {
        error = "libwebp could not start decoding";
        return false;
    }
    int handed = 0;
    std::vector<std::uint8_t> piece = head;
    for (;;) {
        const VP8StatusCode status = WebPIAppend(decoder.Get(), piece.data(), piece.size());
        if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED) {
            error = TruncatedText(StatusText(status));
            return false;
        }
        int done = 0;
        if (WebPIDecGetRGB(decoder.Get(), &done, nullptr, nullptr, nullptr) != nullptr) {
            Hand(pixels, size, handed, done, sink);
            handed = std::max(handed, done);
        }
        if (status == VP8_STATUS_OK) return true;
        piece.clear();
        if (!ReadMore(file, Piece, piece)) {
            error = "the file could not be read";
            return false;
        }
        if (piece.empty()) {
            error = TruncatedText(StatusText(VP8_STATUS_SUSPENDED));
            return false;
        }
    }
}

}  // namespace

bool DecodeStill(const PictureFile& file, const std::vector<std::uint8_t>& head, const WebPBitstreamFeatures& features,
                 Orientation turn, RowSink& sink, MemoryShare& share, std::string& error) {
    const bool lossless = features.format == 2;
    const DecodedSize size =
        ReducedWebpSize(features.width, features.height, sink.LeastSize({features.width, features.height, turn}));
    const std::uint64_t outputBytes =
        std::uint64_t{4} * static_cast<std::uint64_t>(size.Width) * static_cast<std::uint64_t>(size.Height);
    // The file first: the whole picture libwebp holds for lossless data may then pass the budget as
    // far as the file vouches for it.
    std::vector<std::uint8_t> bytes;
    if (lossless && !ReadWhole(file, bytes, share, error)) return false;
    const std::uint64_t held = DecoderBytes(features);
    const std::uint64_t vouched = lossless ? VouchedBytes(held, file.Size) : 0;
    if (!share.TakeBeyond(outputBytes + held + (lossless ? 0 : Piece), vouched, error)) return false;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(outputBytes));
    WebPDecoderConfig config;
    if (!Configure(config, size, features, pixels, error)) return false;
    sink.Begin({size.Width, size.Height, turn});
    if (lossless) return DecodeWhole(bytes, size, config, pixels, sink, error);
    return DecodeInPieces(file, head, size, config, pixels, sink, error);
}

}  // namespace qelt::image::webp
