/*
 * Decodes one page of a TIFF into a row sink. Decode opens the file, counts its pages, makes the
 * wanted one current and checks its size and work against the limits before any pixel is read.
 * Choose then looks at the page's tags and sends it one of two ways: sample rows coloured here by
 * ColourRow, or bands from libtiff's RGBA reader. Errors libtiff reports collect in the TiffFile,
 * so they are looked at again after each stage, even when the calls themselves succeeded.
 * HeadProblem works from the header bytes alone and needs none of this.
 */
#include "image/decode/tiff/TiffDecoder.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/PictureWork.h"
#include "image/decode/tiff/RgbaBands.h"
#include "image/decode/tiff/SampleRows.h"
#include "image/decode/tiff/TiffColours.h"
#include "image/decode/tiff/TiffFile.h"
#include "image/decode/tiff/TiffLimits.h"

#include <algorithm>
#include <vector>

namespace qelt::image {

namespace {

using namespace tiff;

// How one directory's samples become colours: by our own rows, or through libtiff's RGBA reader.
struct Route {
    // Stays false for a layout that no branch of Choose takes, which leaves the page to libtiff's
    // reader.
    bool OwnRows = false;
    RowColours Colours;
    SampleShape Shape;
    AlphaKind ReaderAlpha = AlphaKind::None;  // for libtiff's reader
};

// The alpha a fourth sample stands for, as libtiff's reader and Qt read the extra samples: none
// declared, or declared unspecified, is taken as it is.
AlphaKind DeclaredAlpha(TIFF* tiff, bool forReader) {
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    // Only the first extra sample counts, whatever follows it. The array belongs to libtiff and
    // must not be freed.
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || kinds[0] == EXTRASAMPLE_UNSPECIFIED)
        return AlphaKind::Straight;
    // libtiff's RGBA reader multiplies unassociated alpha into the colours itself, so what it
    // hands back is already premultiplied; our own rows still hold the colours as stored.
    if (kinds[0] == EXTRASAMPLE_UNASSALPHA) return forReader ? AlphaKind::Premultiplied : AlphaKind::Unassociated;
    return AlphaKind::Premultiplied;
}

// The same choice of pixel layout that Qt's TIFF reader makes, so the colours come out the same.
Route Choose(TIFF* tiff, std::uint32_t width, std::uint32_t height) {
    std::uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT, photometric = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    // Whether the tag is there is kept apart from its value: 0 is PHOTOMETRIC_MINISWHITE, so a
    // page without the tag would otherwise pass for an inverted grey one.
    const bool hasPhotometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 0;
    const bool grey =
        hasPhotometric && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
    const bool floating = format == SAMPLEFORMAT_IEEEFP;
    const bool jpeg = compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG;

    Route route;
    route.Shape = {width, height, samples, bits, planar == PLANARCONFIG_SEPARATE};
    route.Colours.Samples = samples;
    // Names the colour kind, but takes the page for our own rows only if it is neither JPEG nor
    // floating point and its shape can be read. It needs route.Shape filled in first, and may
    // leave OwnRows false even though a branch matched.
    const auto own = [&](SampleColours kind) {
        route.OwnRows = !jpeg && !floating && SampleRowsReadable(route.Shape);
        route.Colours.Kind = kind;
    };
    if (grey && bits == 1 && samples == 1) {
        own(photometric == PHOTOMETRIC_MINISWHITE ? SampleColours::BlackOnWhite1 : SampleColours::WhiteOnBlack1);
    } else if (hasPhotometric && photometric == PHOTOMETRIC_MINISBLACK && bits == 8 && samples == 1) {
        own(SampleColours::Grey8);
    } else if (hasPhotometric && photometric == PHOTOMETRIC_MINISBLACK && bits == 16 && samples == 1 && !floating) {
        own(SampleColours::Grey16);
    } else if ((grey || (hasPhotometric && photometric == PHOTOMETRIC_PALETTE)) && bits == 8 && samples == 1) {
        // The branch above has taken 8-bit grey where 0 is black, so what arrives here is a
        // palette picture or grey where 0 is white.
        own(SampleColours::Indexed8);
        if (photometric == PHOTOMETRIC_PALETTE) {
            std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
            if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) {
                // Undoes what own() decided: without a colour map the page goes to libtiff's
                // reader.
                route.OwnRows = false;
            } else {
                // At 8 bits each channel of the map has 256 entries of 16 bits, of which the high
                // byte is kept: 0x80FF becomes 0x80.
                for (std::size_t i = 0; i < 256; ++i)
                    route.Colours.Palette[i] = static_cast<std::uint32_t>(red[i] >> 8) |
                                               static_cast<std::uint32_t>(green[i] >> 8) << 8 |
                                               static_cast<std::uint32_t>(blue[i] >> 8) << 16;
            }
        } else {
            // Inverted grey becomes a falling ramp: entry 0 is 0xFFFFFF and entry 200 is 55 in
            // each channel, 0x373737.
            for (std::uint32_t i = 0; i < 256; ++i) route.Colours.Palette[i] = (255 - i) * 0x010101u;
        }
    } else if (hasPhotometric && photometric == PHOTOMETRIC_RGB && (bits == 8 || bits == 16) && samples >= 3 &&
               !floating) {
        own(bits == 8 ? SampleColours::Rgb8 : SampleColours::Rgb16);
        route.Colours.Alpha = samples >= 4 ? DeclaredAlpha(tiff, false) : AlphaKind::None;
    }
    // Asked last, because a page that matched a branch may still have been turned away from our
    // own rows.
    if (!route.OwnRows) route.ReaderAlpha = samples >= 4 ? DeclaredAlpha(tiff, true) : AlphaKind::None;
    return route;
}

}  // namespace

std::string TiffDecoder::HeadProblem(const std::uint8_t* head, std::size_t length) const {
    // The first directory's offset follows the magic number: 4 bytes in classic TIFF, 8 after the
    // offset size and a reserved word in big TIFF. Zero reads the same in either byte order.
    const bool big = IsTiffHead(head, length) && (head[2] == '+' || head[3] == '+');
    // The check on the magic number also makes sure there are four bytes before head[2] and
    // head[3] are looked at.
    const std::size_t at = big ? 8 : 4;
    const std::size_t size = big ? 8 : 4;
    // The length is tested first, so a short head is never read past its end; too few bytes to
    // hold the offset means no verdict, not a problem.
    if (length < at + size || std::any_of(head + at, head + at + size, [](std::uint8_t b) { return b != 0; }))
        return {};
    return TruncatedText(tiff::NoDirectoryText);
}

DecodeOutcome TiffDecoder::Decode(const PictureFile& file, int frame, Orientation turn, RowSink& sink) {
    MemoryShare share;
    // Capping the use at the limit keeps the unsigned subtraction below from wrapping when more is
    // already in use.
    const std::uint64_t used = std::min(PictureMemoryInUse(), PictureMemoryLimit);
    TiffFile tiff(file, PictureMemoryLimit - used);
    if (tiff.Handle() == nullptr) return DecodeOutcome::Refused(TruncatedText(tiff.Error()));
    TIFF* handle = tiff.Handle();

    // What went wrong reading the first page's directory (a tag cut off by the end of the file).
    const std::string firstPage = tiff.Error();
    // A chain of directories broken after some pages still shows the pages before the break.
    const int frames = CountTiffPages(file);
    // The first page's error is saved above and cleared here, so a damaged first page does not
    // stop a later one from being shown; frame 0 is still refused through firstPage.
    tiff.ForgetError();
    if (frames > MaxTiffPages)
        return DecodeOutcome::Refused(TooManyText("pages", MaxTiffPages, "it is damaged or made to stall readers"));
    if (frame == 0 && !firstPage.empty()) return DecodeOutcome::Refused(TruncatedText(firstPage));
    // Outcomes report at least one page, even if the count found none; the range check below still
    // uses the real count, so frame 0 of 0 does not exist.
    const int counted = std::max(frames, 1);
    if (frame < 0 || frame >= frames) return DecodeOutcome::NoSuchFrame(frame, counted);
    // Opening the file already made page 0 current, so only later pages need the move.
    if (frame > 0 && !TIFFSetDirectory(handle, static_cast<tdir_t>(frame))) {
        const std::string why =
            tiff.Error().empty() ? "page " + std::to_string(frame) + " could not be read" : tiff.Error();
        return DecodeOutcome::Refused(TruncatedText(why), counted);
    }
    // A directory can load and still leave an error behind, such as a tag whose values lie past
    // the end of the file.
    if (!tiff.Error().empty()) return DecodeOutcome::Refused(TruncatedText(tiff.Error()), counted);

    std::uint32_t width = 0, height = 0;
    TIFFGetField(handle, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(handle, TIFFTAG_IMAGELENGTH, &height);
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 and pass. A missing
    // size tag leaves 0 and is refused too.
    if (width == 0 || height == 0 ||
        static_cast<std::uint64_t>(width) * height > static_cast<std::uint64_t>(MaxPicturePixels))
        return DecodeOutcome::Refused(TooManyPixelsText(width, height), counted);

    if (std::string refusal = PageWorkRefusal(handle, width, height, file.Size); !refusal.empty())
        return DecodeOutcome::Refused(refusal, counted);

    const Route route = Choose(handle, width, height);
    std::string error;
    if (route.OwnRows) {
        std::vector<std::uint8_t> rgba;
        // The memory is claimed before the buffer grows, so a refusal comes without allocating it.
        if (!share.Take(static_cast<std::uint64_t>(width) * 4, error)) return DecodeOutcome::Refused(error, counted);
        rgba.resize(static_cast<std::size_t>(width) * 4);
        sink.Begin({static_cast<int>(width), static_cast<int>(height), turn});
        const bool read = ReadSampleRows(
            tiff, route.Shape, [&](int y) { return sink.Wants(y); },
            [&](int y, const std::uint8_t* samples) {
                // One buffer serves the whole page: the next row overwrites what the sink was just
                // handed.
                ColourRow(route.Colours, samples, width, rgba.data());
                sink.Take(y, rgba.data());
            },
            share, error);
        if (!read) return DecodeOutcome::Refused(error, counted);
    } else {
        sink.Begin({static_cast<int>(width), static_cast<int>(height), turn});
        if (!ReadRgbaBands(tiff, width, height, route.ReaderAlpha, sink, share, error))
            return DecodeOutcome::Refused(error, counted);
    }
    // Rows may have arrived although libtiff complained on the way; such a page is refused, not
    // shown as whole.
    if (!tiff.Error().empty()) return DecodeOutcome::Refused(TruncatedText(tiff.Error()), counted);
    if (!sink.Complete()) return DecodeOutcome::Refused(TruncatedText("rows are missing"), counted);
    return DecodeOutcome::Decoded(counted);
}

}  // namespace qelt::image
