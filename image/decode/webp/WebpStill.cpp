#include "image/decode/webp/WebpStill.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/webp/WebpData.h"
#include "image/decode/webp/WebpScale.h"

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
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "a feature libwebp does not support";
    case VP8_STATUS_SUSPENDED:
    case VP8_STATUS_NOT_ENOUGH_DATA: return "the data ends before the picture does";
    default: return "the WebP data is broken";
    }
}

}  // namespace

bool DecodeStill(const PictureFile& file, const std::vector<std::uint8_t>& head, const WebPBitstreamFeatures& features,
                 Orientation turn, RowSink& sink, MemoryShare& share, std::string& error) {
    const DecodedSize size = ReducedWebpSize(features.width, features.height, turn.Transposed);
    const std::size_t stride = static_cast<std::size_t>(size.Width) * 4;
    const std::uint64_t outputBytes = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(size.Height);
    if (!share.Take(outputBytes + DecoderBytes(features) + Piece, error)) return false;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(outputBytes));

    WebPDecoderConfig config;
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
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = pixels.size();
    Incremental decoder(config);
    if (decoder.Get() == nullptr) {
        error = "libwebp could not start decoding";
        return false;
    }

    sink.Begin({size.Width, size.Height, turn});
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
            for (; handed < done && handed < size.Height; ++handed)
                if (sink.Wants(handed)) sink.Take(handed, pixels.data() + static_cast<std::size_t>(handed) * stride);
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

}  // namespace qelt::image::webp
