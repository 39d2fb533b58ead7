// A picture whose rows are copied out of a WIC source a band at a time, turned as EXIF says.
#pragma once

#include "image/decode/DecodedPicture.h"
#include "image/decode/PictureMemory.h"
#include "image/decode/PictureRows.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qelt::image::wic {

// COM for the calling thread, as long as this lives.
class ComScope {
public:
    ComScope();
    ~ComScope();
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool Ready() const { return ready_; }

private:
    bool ready_ = false;
    bool owned_ = false;  // false when the thread had COM already in another mode
};

// A stored picture that hands out rectangles of itself as 32-bit BGRA, straight alpha.
class PixelSource {
public:
    virtual ~PixelSource() = default;
    virtual UINT Width() const = 0;
    virtual UINT Height() const = 0;
    virtual HRESULT Copy(const WICRect& rect, UINT stride, UINT bufferSize, BYTE* buffer) = 0;
};

// The eight EXIF orientations, as the core names them.
using image::Orientation;

class BandedPicture final : public DecodedPicture {
public:
    // `held`: the budget's share for what the codec keeps of the picture, given back after the codec goes.
    BandedPicture(std::shared_ptr<ComScope> com, std::unique_ptr<PixelSource> source, Orientation orientation,
                  std::shared_ptr<MemoryShare> held);
    ~BandedPicture() override;

    int Width() const override;
    int Height() const override;
    // Row y as shown, R G B A; null when the codec fails on it (Failed() then says so).
    const std::uint8_t* Row(int y) const override;
    bool Failed() const { return failed_; }
    // The codec's failure, once Failed().
    HRESULT Error() const { return error_; }

private:
    bool LoadBandHolding(std::int64_t line) const;

    std::shared_ptr<ComScope> com_;  // outlives the source
    std::shared_ptr<MemoryShare> held_;
    std::unique_ptr<PixelSource> source_;
    Orientation orientation_;
    std::int64_t lines_;      // stored rows, or stored columns when transposed
    std::int64_t across_;     // pixels along one stored line
    std::int64_t bandLines_;  // lines a band holds
    mutable std::vector<BYTE> band_;
    mutable std::int64_t bandFirst_ = -1;
    mutable std::vector<std::uint8_t> row_;
    mutable bool failed_ = false;
    mutable HRESULT error_ = S_OK;
};

}  // namespace qelt::image::wic
