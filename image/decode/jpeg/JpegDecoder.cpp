#include "image/decode/jpeg/JpegDecoder.h"

#include "image/decode/PictureLimits.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/jpeg/JpegMessages.h"
#include "image/decode/jpeg/JpegPlan.h"
#include "image/decode/jpeg/JpegScans.h"

#include <csetjmp>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <sys/mman.h>

namespace qelt::image {

namespace {

// libjpeg ends the process on an error unless its handler jumps back out; warnings that mean
// damaged data jump out too, so a broken file costs no more decoding.
struct ErrorHook {
    jpeg_error_mgr Base;  // first: libjpeg sees only this part
    std::jmp_buf Back;
    char Message[JMSG_LENGTH_MAX];
    int Code;
    bool TooManyScans;
    bool TooManyPasses;
    int CountedScan;  // the last scan whose blocks are in ScannedBlocks
    std::uint64_t ScannedBlocks;
    std::uint64_t PictureBlocks;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorHook*>(info->err);
    errors->Code = info->err->msg_code;
    info->err->format_message(info, errors->Message);
    std::longjmp(errors->Back, 1);
}

void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    if (IsBenignJpegWarning(info->err->msg_code)) return;
    JumpBack(info);
}

std::uint64_t BlocksOf(const jpeg_component_info& component) {
    return std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
}

// Called before each piece of input libjpeg consumes: a new scan is counted once its header is
// read, before any of its data is decoded.
void OnProgress(j_common_ptr info) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    auto* errors = reinterpret_cast<ErrorHook*>(info->err);
    if (decompress->input_scan_number == errors->CountedScan) return;
    errors->CountedScan = decompress->input_scan_number;
    for (int i = 0; i < decompress->comps_in_scan; ++i)
        errors->ScannedBlocks += BlocksOf(*decompress->cur_comp_info[i]);
    errors->TooManyScans = decompress->input_scan_number > MaxJpegScans;
    errors->TooManyPasses = errors->ScannedBlocks > MaxJpegPasses * errors->PictureBlocks;
    if (errors->TooManyScans || errors->TooManyPasses) std::longjmp(errors->Back, 1);
}

// Everything a decode holds lives here, outside the frame that libjpeg may jump back into.
struct Session {
    jpeg_decompress_struct Info{};
    ErrorHook Errors{};
    jpeg_progress_mgr Progress{};
    bool Created = false;
    MemoryShare Share;
    std::vector<std::uint8_t> Row;
    std::string Refusal;  // set for refusals of our own; libjpeg's are in Errors
};

std::uint64_t CoefficientBytes(const jpeg_decompress_struct& info) {
    std::uint64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const auto h = static_cast<std::uint64_t>(component.h_samp_factor);
        const auto v = static_cast<std::uint64_t>(component.v_samp_factor);
        const std::uint64_t across = (component.width_in_blocks + h - 1) / h * h;
        const std::uint64_t down = (component.height_in_blocks + v - 1) / v * v;
        bytes += across * down * sizeof(JBLOCK);
    }
    return bytes;
}

// libjpeg's own buffers besides the coefficients: a few rows of samples per component (more with
// context for the upsampling), its input buffer and tables. Generously above what it allocates.
std::uint64_t WorkingBytes(const jpeg_decompress_struct& info) {
    const std::uint64_t width = (static_cast<std::uint64_t>(info.image_width) + 15) / 16 * 16;
    return (std::uint64_t{1} << 20) + width * static_cast<std::uint64_t>(info.num_components) * 128;
}

// Adobe's CMYK, stored inverted, as Qt turns it into RGB; in place, four bytes a pixel either way.
void CmykToRgba(std::uint8_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, pixels += 4) {
        const unsigned k = pixels[3];
        pixels[0] = static_cast<std::uint8_t>(k * pixels[0] / 255);
        pixels[1] = static_cast<std::uint8_t>(k * pixels[1] / 255);
        pixels[2] = static_cast<std::uint8_t>(k * pixels[2] / 255);
        pixels[3] = 255;
    }
}

// The decode proper. Holds no object with a destructor: libjpeg's errors jump back into it.
bool Run(Session& s, const PictureFile& picture, Orientation turn, const JpegPlan* forced, RowSink& sink) {
    std::FILE* file = picture.Stream;
    jpeg_decompress_struct& info = s.Info;
    info.err = jpeg_std_error(&s.Errors.Base);
    s.Errors.Base.error_exit = JumpBack;
    s.Errors.Base.emit_message = OnMessage;
    if (setjmp(s.Errors.Back)) return false;
    jpeg_create_decompress(&info);
    s.Created = true;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);

    // The header's claim decides before anything is allocated for the picture.
    if (static_cast<std::int64_t>(info.image_width) * info.image_height > MaxPicturePixels) {
        s.Refusal = TooManyPixelsText(info.image_width, info.image_height);
        return false;
    }
    const RowLayout stored{static_cast<int>(info.image_width), static_cast<int>(info.image_height), turn};
    const JpegPlan plan =
        forced != nullptr ? *forced : PlanJpegDecode(stored.Width, stored.Height, sink.LeastSize(stored));
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(plan.Divisor);
    if (plan.FastIdct) {
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_calc_output_dimensions(&info);

    // A file of repeated scans is refused before the coefficient buffer it would make for them.
    if (jpeg_has_multiple_scans(&info) && CountJpegScans(file, MaxJpegScans) > MaxJpegScans) {
        s.Errors.TooManyScans = true;
        return false;
    }
    // Every block of every component gets a DC code of at least one bit, so a file smaller than an
    // eighth of a byte a block cannot hold the picture it claims: refused before a coefficient
    // buffer is made for it (a 207-byte progressive file claiming 10954 x 10954 took 235 MB) or
    // its blocks are decoded from nothing (139 bytes claiming 65288 x 1785 CMYK, 0.8 s).
    std::uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c) blocks += BlocksOf(info.comp_info[c]);
    if (picture.Size < blocks / 8) {
        s.Refusal = TruncatedText(std::string(jpeg_has_multiple_scans(&info) ? "a progressive" : "a") + " JPEG of " +
                                  PictureSizeText(info.image_width, info.image_height) + " needs at least " +
                                  std::to_string(blocks / 8) + " bytes; the file has " + std::to_string(picture.Size));
        return false;
    }
    // Multi-scan files keep every coefficient of the picture until the last scan is in.
    const std::uint64_t coefficients = jpeg_has_multiple_scans(&info) ? CoefficientBytes(info) : 0;
    const std::uint64_t rowBytes = std::uint64_t{info.output_width} * 4;
    const std::uint64_t working = WorkingBytes(info);
    // The coefficients (288 MB for a 48-megapixel 4:4:4 photo) may pass the budget as far as the
    // file vouches for them.
    if (!s.Share.TakeBeyond(coefficients + working + rowBytes, VouchedBytes(coefficients, picture.Size), s.Refusal))
        return false;
    info.mem->max_memory_to_use = static_cast<long>(coefficients + working);
    s.Row.resize(rowBytes);

    for (int c = 0; c < info.num_components; ++c) s.Errors.PictureBlocks += BlocksOf(info.comp_info[c]);
    s.Progress.progress_monitor = OnProgress;
    info.progress = &s.Progress;
    jpeg_start_decompress(&info);

    const auto width = static_cast<int>(info.output_width);
    const auto height = static_cast<int>(info.output_height);
    sink.Begin({width, height, turn});
    while (info.output_scanline < info.output_height) {
        const auto y = static_cast<int>(info.output_scanline);
        if (!sink.Wants(y)) {
            int next = y + 1;
            while (next < height && !sink.Wants(next)) ++next;
            // libjpeg's upsampler makes its rows in groups (two for 4:2:0); a skip that ends inside
            // one gives the rows after it other pixels than a full decode. Skip whole groups only
            // and read the rest of the gap.
            const int group = std::max(1, info.max_v_samp_factor);
            const int resume = next - next % group;
            if (resume > y) {
                jpeg_skip_scanlines(&info, static_cast<JDIMENSION>(resume - y));
                continue;
            }
            JSAMPROW dropped = s.Row.data();
            if (jpeg_read_scanlines(&info, &dropped, 1) != 1) {
                s.Refusal = TruncatedText("a row could not be read");
                return false;
            }
            continue;
        }
        JSAMPROW target = s.Row.data();
        if (jpeg_read_scanlines(&info, &target, 1) != 1) {
            s.Refusal = TruncatedText("a row could not be read");
            return false;
        }
        if (cmyk) CmykToRgba(s.Row.data(), static_cast<std::size_t>(width));
        sink.Take(y, s.Row.data());
    }
    // Read to the end: a file cut after the last wanted row is still refused.
    jpeg_finish_decompress(&info);
    return true;
}

std::string ReasonOf(const Session& s) {
    if (!s.Refusal.empty()) return s.Refusal;
    if (s.Errors.TooManyScans)
        return "the JPEG holds more than " + std::to_string(MaxJpegScans) +
               " scans, more than any encoder writes; it is damaged or made to stall decoders";
    if (s.Errors.TooManyPasses)
        return "the JPEG's scans go over the picture more than " + std::to_string(MaxJpegPasses) +
               " times, more than any encoder's; it is damaged or made to stall decoders";
    // libjpeg has read the frame header when it refuses its size.
    const std::int64_t width = s.Info.image_width;
    const std::int64_t height = s.Info.image_height;
    switch (s.Errors.Code) {
        case JERR_OUT_OF_MEMORY:
        case JERR_NO_BACKING_STORE:
            return OverBudgetText(s.Share.Bytes());
        case JERR_EMPTY_IMAGE:
            return "the picture claims a size of " + PictureSizeText(width, height);
        case JERR_IMAGE_TOO_BIG:
            if (width * height > MaxPicturePixels) return TooManyPixelsText(width, height);
            return "the picture is " + PictureSizeText(width, height) + ", wider or higher than the " +
                   std::to_string(JPEG_MAX_DIMENSION) + " pixels a JPEG can have";
        case JERR_BAD_PRECISION:
        case JERR_SOF_UNSUPPORTED:
        case JERR_CONVERSION_NOTIMPL:
        case JERR_NOT_COMPILED:
            return std::string("the JPEG is of a kind that cannot be read (") + s.Errors.Message +
                   "); saved again as an 8-bit baseline or progressive JPEG, or as PNG, it opens";
        default:
            return TruncatedText(s.Errors.Message);
    }
}

DecodeOutcome DecodeJpeg(const PictureFile& file, Orientation turn, const JpegPlan* plan, RowSink& sink) {
    if (file.Stream == nullptr || std::fseek(file.Stream, 0, SEEK_SET) != 0)
        return DecodeOutcome::Refused("the file cannot be read");
    Session session;
    const bool read = Run(session, file, turn, plan, sink);
    const std::string reason = read ? std::string() : ReasonOf(session);
    if (session.Created) jpeg_destroy_decompress(&session.Info);
    if (!read) return DecodeOutcome::Refused(reason);
    if (!sink.Complete()) return DecodeOutcome::Refused(TruncatedText("rows are missing"));
    return DecodeOutcome::Decoded();
}

}  // namespace

bool JpegDecoder::Claims(const std::uint8_t* head, std::size_t length) const {
    return length >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

DecodeOutcome JpegDecoder::DecodePicture(const PictureFile& file, Orientation turn, RowSink& sink) {
    return DecodeJpeg(file, turn, nullptr, sink);
}

DecodeOutcome DecodeJpegAs(const PictureFile& file, Orientation turn, const JpegPlan& plan, RowSink& sink) {
    return DecodeJpeg(file, turn, &plan, sink);
}

}  // namespace qelt::image

// libjpeg takes its large buffers through these two functions of its system layer, which a
// program may supply in place of the library's malloc. A progressive picture's coefficients are
// one such buffer of 6 bytes a pixel (577 MB at 100 MP), and faulting it in 4 KB pages cost a
// quarter of the decode: large buffers are mapped on their own and asked for huge pages.
namespace {

constexpr std::size_t MappedFrom = std::size_t{4} << 20;

// Each buffer starts with the length mapped (0: taken from malloc), so a free depends on no size
// arithmetic of the library's.
struct alignas(16) LargeHead {
    std::size_t Mapped;
};

}  // namespace

extern "C" void* jpeg_get_large(j_common_ptr, std::size_t size) {
    const std::size_t length = size + sizeof(LargeHead);
    void* at = nullptr;
    if (length < MappedFrom) {
        at = std::malloc(length);
        if (at == nullptr) return nullptr;
        static_cast<LargeHead*>(at)->Mapped = 0;
    } else {
        at = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED) return nullptr;
        madvise(at, length, MADV_HUGEPAGE);  // only a wish: without it the pages stay small
        static_cast<LargeHead*>(at)->Mapped = length;
    }
    return static_cast<LargeHead*>(at) + 1;
}

extern "C" void jpeg_free_large(j_common_ptr, void* object, std::size_t) {
    LargeHead* head = static_cast<LargeHead*>(object) - 1;
    if (head->Mapped == 0)
        std::free(head);
    else
        munmap(head, head->Mapped);
}
