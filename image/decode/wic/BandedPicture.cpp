/*
 * Serves a stored picture as turned RGBA rows while keeping one band of its pixels in memory. The
 * constructor sizes the band from the orientation; Row maps a shown row to a stored row or column,
 * has LoadBandHolding refill the band on a miss, and reorders that line into a single row buffer.
 * Bands are placed for callers that go from top to bottom. Row changes these shared buffers
 * although it is const, so calls on one picture must not overlap.
 */
#include "image/decode/wic/BandedPicture.h"

#include <algorithm>

namespace qelt::image::wic {

namespace {
// A band of rows stays small; a band of columns is as wide as this allows, because every band of
// columns costs a sequential codec a pass over the whole picture.
constexpr std::int64_t RowBandBytes = 4 << 20;
constexpr std::int64_t RowBandMaxLines = 32;
constexpr std::int64_t ColumnBandBytes = 32 << 20;
}  // namespace

ComScope::ComScope() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // S_FALSE, COM already running in this mode, counts as success too and needs its own
    // CoUninitialize, on this same thread.
    owned_ = SUCCEEDED(hr);
    ready_ = owned_ || hr == RPC_E_CHANGED_MODE;
}

ComScope::~ComScope() {
    if (owned_) CoUninitialize();
}

BandedPicture::BandedPicture(std::shared_ptr<ComScope> com, std::unique_ptr<PixelSource> source,
                             Orientation orientation, std::shared_ptr<MemoryShare> held)
    : com_(std::move(com)), held_(std::move(held)), source_(std::move(source)), orientation_(orientation) {
    const std::int64_t w = source_->Width();
    const std::int64_t h = source_->Height();
    lines_ = orientation_.Transposed ? w : h;
    across_ = orientation_.Transposed ? h : w;
    const std::int64_t budget = orientation_.Transposed ? ColumnBandBytes : RowBandBytes;
    const std::int64_t limit = orientation_.Transposed ? lines_ : RowBandMaxLines;
    // With 4000 pixels across, a line takes 16000 bytes: 4 MiB would hold 262 rows, cut to 32,
    // while 32 MiB holds 2097 columns. The inner maxima prevent a division by zero and an upper
    // bound below 1.
    bandLines_ = std::clamp<std::int64_t>(budget / std::max<std::int64_t>(4 * across_, 1), 1,
                                          std::max<std::int64_t>(std::min(limit, lines_), 1));
    row_.resize(static_cast<std::size_t>(4 * across_));
}

BandedPicture::~BandedPicture() {
    source_.reset();  // COM objects go before COM does
}

int BandedPicture::Width() const { return static_cast<int>(across_); }
int BandedPicture::Height() const { return static_cast<int>(lines_); }

bool BandedPicture::LoadBandHolding(std::int64_t line) const {
    const bool backwards = orientation_.Transposed ? orientation_.FlipColumns : orientation_.FlipRows;
    std::int64_t first = backwards ? line - bandLines_ + 1 : line;
    first = std::clamp<std::int64_t>(first, 0, lines_ - bandLines_);
    WICRect rect{};
    UINT stride = 0;
    if (orientation_.Transposed) {
        rect = {static_cast<INT>(first), 0, static_cast<INT>(bandLines_), static_cast<INT>(across_)};
        stride = static_cast<UINT>(4 * bandLines_);
    } else {
        rect = {0, static_cast<INT>(first), static_cast<INT>(across_), static_cast<INT>(bandLines_)};
        stride = static_cast<UINT>(4 * across_);
    }
    band_.resize(static_cast<std::size_t>(4 * across_ * bandLines_));
    // A failed copy may leave the buffer half overwritten, so no band counts as loaded until it
    // succeeds.
    bandFirst_ = -1;
    if (const HRESULT copied = source_->Copy(rect, stride, static_cast<UINT>(band_.size()), band_.data());
        FAILED(copied)) {
        error_ = copied;
        return false;
    }
    bandFirst_ = first;
    return true;
}

const std::uint8_t* BandedPicture::Row(int y) const {
    // A failure is final: later calls return null without asking the codec again.
    if (y < 0 || y >= lines_ || failed_) return nullptr;
    const bool flipLines = orientation_.Transposed ? orientation_.FlipColumns : orientation_.FlipRows;
    const bool flipAcross = orientation_.Transposed ? orientation_.FlipRows : orientation_.FlipColumns;
    const std::int64_t line = flipLines ? lines_ - 1 - y : y;
    if (bandFirst_ < 0 || line < bandFirst_ || line >= bandFirst_ + bandLines_) {
        if (!LoadBandHolding(line)) {
            failed_ = true;
            return nullptr;
        }
    }
    // Offsets of one stored pixel in the band: along the line, and from one line to the next.
    const std::int64_t step = orientation_.Transposed ? 4 * bandLines_ : 4;
    // A transposed band is still stored row by row, bandLines_ pixels wide, so neighbouring lines
    // start 4 bytes apart and a line's pixels lie a whole band row apart.
    const BYTE* start = band_.data() + (line - bandFirst_) * (orientation_.Transposed ? 4 : 4 * across_);
    std::uint8_t* out = row_.data();
    for (std::int64_t x = 0; x < across_; ++x, out += 4) {
        const BYTE* bgra = start + (flipAcross ? across_ - 1 - x : x) * step;
        out[0] = bgra[2];
        out[1] = bgra[1];
        out[2] = bgra[0];
        out[3] = bgra[3];
    }
    // The next successful call overwrites this buffer, so callers must use or copy the row first.
    return row_.data();
}

}  // namespace qelt::image::wic
