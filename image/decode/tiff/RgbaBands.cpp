#include "image/decode/tiff/RgbaBands.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/tiff/SampleRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qelt::image::tiff {

namespace {

class RgbaReader {
public:
    ~RgbaReader() {
        if (begun_) TIFFRGBAImageEnd(&image_);
    }
    bool Begin(TIFF* tiff, char* message) {
        if (!TIFFRGBAImageOK(tiff, message)) return false;
        begun_ = TIFFRGBAImageBegin(&image_, tiff, 1, message) != 0;
        return begun_;
    }
    TIFFRGBAImage& Image() { return image_; }

private:
    TIFFRGBAImage image_{};
    bool begun_ = false;
};

bool Wanted(const RowSink& sink, int first, int end) {
    for (int y = first; y < end; ++y)
        if (sink.Wants(y)) return true;
    return false;
}

}  // namespace

bool ReadRgbaBands(TiffFile& file, std::uint32_t width, std::uint32_t height, AlphaKind alpha, RowSink& sink,
                   MemoryShare& share, std::string& error) {
    TIFF* tiff = file.Handle();
    RgbaReader reader;
    char message[1024] = "";
    if (!reader.Begin(tiff, message)) {
        error = file.Error().empty() ? "a TIFF that cannot be shown (" + std::string(message) + ")"
                                     : TruncatedText(file.Error());
        return false;
    }
    TIFFRGBAImage& image = reader.Image();
    // Rows as stored, top first: no turn of libtiff's; the orientation goes to the sink.
    image.req_orientation = image.orientation;

    const bool tiled = TIFFIsTiled(tiff) != 0;
    std::uint32_t band = 0;
    std::uint64_t decoded = 0;  // what libtiff holds decoded for one band of it
    if (tiled) {
        std::uint32_t tileWidth = 0;
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &band);
        decoded = static_cast<std::uint64_t>(TIFFTileSize64(tiff));
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band);
        decoded = static_cast<std::uint64_t>(TIFFStripSize64(tiff)) * (TIFFNumberOfStrips(tiff) > 0 ? 1u : 0u);
    }
    band = std::clamp<std::uint32_t>(band, 1, height);
    std::vector<std::uint32_t> raster;
    const std::uint64_t rasterPixels = static_cast<std::uint64_t>(width) * band;
    if (!share.Take(decoded, error) || !share.Take(rasterPixels * 4, error)) return false;
    raster.resize(static_cast<std::size_t>(rasterPixels));

    const std::uint32_t strips = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    const int rows = static_cast<int>(height);
    for (int first = 0; first < rows; first += static_cast<int>(band)) {
        const int end = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(first) + band, height));
        if (!Wanted(sink, first, end)) continue;
        // The strips or tiles of this band lie within the file (all planes: their indexes are spread).
        if (!tiled) {
            const std::uint32_t strip = TIFFComputeStrip(tiff, static_cast<std::uint32_t>(first), 0);
            const std::uint32_t perPlane =
                TIFFNumberOfStrips(tiff) / std::max<std::uint32_t>(1, image.isContig ? 1 : image.samplesperpixel);
            for (std::uint32_t s = strip; s < strips; s += std::max<std::uint32_t>(perPlane, 1))
                if (!StrileInFile(file, s, error)) return false;
        } else {
            std::uint32_t tileWidth = 0;
            TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
            for (std::uint64_t x = 0; x < width; x += std::max<std::uint32_t>(tileWidth, 1))
                if (!StrileInFile(
                        file,
                        TIFFComputeTile(tiff, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(first), 0, 0),
                        error))
                    return false;
        }
        image.row_offset = first;
        image.col_offset = 0;
        const std::uint32_t count = static_cast<std::uint32_t>(end - first);
        if (!TIFFRGBAImageGet(&image, raster.data(), width, count) || !file.Error().empty()) {
            error = TruncatedText(file.Error().empty() ? "rows from " + std::to_string(first) + " could not be read"
                                                       : file.Error());
            return false;
        }
        for (int y = first; y < end; ++y) {
            if (!sink.Wants(y)) continue;
            std::uint32_t* row = raster.data() + static_cast<std::size_t>(y - first) * width;
            // The raster packs R in the low byte: R, G, B, A in memory on a little-endian machine.
            std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(row);
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint32_t p = row[x];
                std::uint8_t* out = bytes + 4 * static_cast<std::size_t>(x);
                out[0] = static_cast<std::uint8_t>(TIFFGetR(p));
                out[1] = static_cast<std::uint8_t>(TIFFGetG(p));
                out[2] = static_cast<std::uint8_t>(TIFFGetB(p));
                out[3] = alpha == AlphaKind::None ? 255 : static_cast<std::uint8_t>(TIFFGetA(p));
                if (alpha == AlphaKind::Premultiplied) Unpremultiply8(out);
            }
            sink.Take(y, bytes);
        }
    }
    return true;
}

}  // namespace qelt::image::tiff
