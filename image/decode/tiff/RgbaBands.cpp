#include "image/decode/tiff/RgbaBands.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/tiff/SampleRows.h"

#include <algorithm>
#include <cstring>
#include <memory>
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

bool Refuse(const TiffFile& file, const std::string& fallback, std::string& error) {
    error = TruncatedText(file.Error().empty() ? fallback : file.Error());
    return false;
}

// Rows [first, end) of the raster, as libtiff's reader put them, handed to the sink that wants them.
void HandOver(std::uint32_t* raster, std::uint32_t width, int first, int end, AlphaKind alpha, RowSink& sink) {
    for (int y = first; y < end; ++y) {
        if (!sink.Wants(y)) continue;
        std::uint32_t* row = raster + static_cast<std::size_t>(y - first) * width;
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

// Whether the strips or tiles of the band from row `first` lie within the file (all planes: their
// indexes are spread).
bool BandInFile(TiffFile& file, const TIFFRGBAImage& image, std::uint32_t width, int first, std::string& error) {
    TIFF* tiff = file.Handle();
    if (!TIFFIsTiled(tiff)) {
        const std::uint32_t strips = TIFFNumberOfStrips(tiff);
        const std::uint32_t strip = TIFFComputeStrip(tiff, static_cast<std::uint32_t>(first), 0);
        const std::uint32_t perPlane =
            std::max<std::uint32_t>(1, strips / std::max<std::uint32_t>(1, image.isContig ? 1 : image.samplesperpixel));
        for (std::uint32_t s = strip; s < strips; s += perPlane)
            if (!StrileInFile(file, s, error)) return false;
        return true;
    }
    std::uint32_t tileWidth = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    for (std::uint64_t x = 0; x < width; x += std::max<std::uint32_t>(tileWidth, 1))
        if (!StrileInFile(file,
                          TIFFComputeTile(tiff, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(first), 0, 0),
                          error))
            return false;
    return true;
}

// Old-style JPEG decodes a plane's strips or tiles as one stream and starts the plane again
// whenever another plane was read since its last one, so libtiff's reader, which reads the planes
// of a band in turn, decodes every strip or tile before each band again: a cost that grows with
// the square of their count. Here each plane has a reader of its own that goes through it once,
// and libtiff's own routine puts the planes' samples together, a strip (a tile as wide as the
// picture) or a tile at a time.
bool ReadOldJpegPlanes(TiffFile& file, TIFFRGBAImage& image, std::uint32_t width, std::uint32_t height,
                       std::uint32_t band, std::uint32_t* raster, AlphaKind alpha, RowSink& sink, MemoryShare& share,
                       std::string& error) {
    TIFF* tiff = file.Handle();
    const bool grey = image.photometric == PHOTOMETRIC_MINISWHITE || image.photometric == PHOTOMETRIC_MINISBLACK ||
                      image.photometric == PHOTOMETRIC_PALETTE;
    const int planes = (grey ? 1 : 3) + (image.alpha != 0 ? 1 : 0);
    const bool tiled = TIFFIsTiled(tiff) != 0;
    std::uint32_t tileWidth = width;
    if (tiled) TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    tileWidth = std::max<std::uint32_t>(tileWidth, 1);
    const tmsize_t rowBytes = tiled ? TIFFTileRowSize(tiff) : TIFFScanlineSize(tiff);
    if (rowBytes <= 0 || planes > image.samplesperpixel) return Refuse(file, "bad row size", error);
    const std::uint64_t planeBytes = static_cast<std::uint64_t>(rowBytes) * band;
    std::vector<std::unique_ptr<TiffFile>> others;
    std::vector<std::vector<std::uint8_t>> samples(static_cast<std::size_t>(planes));
    for (int p = 0; p < planes; ++p) {
        if (!share.Take(planeBytes, error)) return false;
        samples[static_cast<std::size_t>(p)].resize(static_cast<std::size_t>(planeBytes));
        if (p == 0) continue;
        others.push_back(file.Another(PictureMemoryLimit - std::min(PictureMemoryInUse(), PictureMemoryLimit), error));
        if (others.back() == nullptr) return false;
    }
    const auto reader = [&](int p) -> TiffFile& { return p == 0 ? file : *others[static_cast<std::size_t>(p - 1)]; };
    // A plane's piece at column `x` of the band from row `first`: a tile is read whole (the last
    // band's too), a strip as far as the picture goes.
    const auto readPiece = [&](int p, std::uint32_t x, int first, int end) {
        TiffFile& plane = reader(p);
        TIFF* handle = plane.Handle();
        const auto sample = static_cast<std::uint16_t>(p);
        const std::uint32_t piece = tiled ? TIFFComputeTile(handle, x, static_cast<std::uint32_t>(first), 0, sample)
                                          : TIFFComputeStrip(handle, static_cast<std::uint32_t>(first), sample);
        const tmsize_t need = rowBytes * (tiled ? static_cast<tmsize_t>(band) : end - first);
        std::uint8_t* into = samples[static_cast<std::size_t>(p)].data();
        const tmsize_t got =
            tiled ? TIFFReadEncodedTile(handle, piece, into, need) : TIFFReadEncodedStrip(handle, piece, into, need);
        if (got >= need && plane.Error().empty()) return true;
        return Refuse(plane, (tiled ? "tile " : "strip ") + std::to_string(piece) + " is short", error);
    };
    const int rows = static_cast<int>(height);
    for (int first = 0; first < rows; first += static_cast<int>(band)) {
        const int end = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(first) + band, height));
        if (!Wanted(sink, first, end)) continue;
        if (!BandInFile(file, image, width, first, error)) return false;
        for (std::uint32_t x = 0; x < width; x += tileWidth) {
            for (int p = 0; p < planes; ++p)
                if (!readPiece(p, x, first, end)) return false;
            const std::uint32_t across = std::min(tileWidth, width - x);
            std::uint8_t* colour = samples[0].data();
            std::uint8_t* second = grey ? colour : samples[1].data();
            std::uint8_t* third = grey ? colour : samples[2].data();
            std::uint8_t* extra = image.alpha != 0 ? samples[static_cast<std::size_t>(planes - 1)].data() : nullptr;
            // The skews: what is left of a piece's row, and of the band's row in the raster.
            image.put.separate(&image, raster + x, x, static_cast<std::uint32_t>(first), across,
                               static_cast<std::uint32_t>(end - first), static_cast<std::int32_t>(tileWidth - across),
                               static_cast<std::int32_t>(width - across), colour, second, third, extra);
        }
        HandOver(raster, width, first, end, alpha, sink);
    }
    return true;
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
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &band);
        decoded = static_cast<std::uint64_t>(TIFFTileSize64(tiff));
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band);
        decoded = static_cast<std::uint64_t>(TIFFStripSize64(tiff)) * (TIFFNumberOfStrips(tiff) > 0 ? 1u : 0u);
    }
    band = std::clamp<std::uint32_t>(band, 1, height);
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    const bool planesApart = compression == COMPRESSION_OJPEG && !image.isContig;
    std::vector<std::uint32_t> raster;
    const std::uint64_t rasterPixels = static_cast<std::uint64_t>(width) * band;
    // Planes read apart are decoded into buffers of their own.
    if ((!planesApart && !share.Take(decoded, error)) || !share.Take(rasterPixels * 4, error)) return false;
    raster.resize(static_cast<std::size_t>(rasterPixels));
    if (planesApart)
        return ReadOldJpegPlanes(file, image, width, height, band, raster.data(), alpha, sink, share, error);

    const int rows = static_cast<int>(height);
    for (int first = 0; first < rows; first += static_cast<int>(band)) {
        const int end = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(first) + band, height));
        if (!Wanted(sink, first, end)) continue;
        if (!BandInFile(file, image, width, first, error)) return false;
        image.row_offset = first;
        image.col_offset = 0;
        const std::uint32_t count = static_cast<std::uint32_t>(end - first);
        if (!TIFFRGBAImageGet(&image, raster.data(), width, count) || !file.Error().empty())
            return Refuse(file, "rows from " + std::to_string(first) + " could not be read", error);
        HandOver(raster.data(), width, first, end, alpha, sink);
    }
    return true;
}

}  // namespace qelt::image::tiff
