#include "image/decode/formats/BmpRle.h"

#include "image/decode/PictureLimits.h"

#include <algorithm>

namespace qelt::image::formats {

namespace {

std::string UnsetText(int storedRow) {
    return TruncatedText("its run-length data leaves pixels undefined: stored row " + std::to_string(storedRow) +
                         " is not filled");
}

const char* const EndsEarlyText = "its run-length data ends before the end-of-bitmap code";

// The runs' state across one picture: the stored row being filled and how far.
class RleUnpack {
public:
    RleUnpack(FileBytes& in, int bits, int width, int height, std::uint8_t* row, const RleRow& done, std::string& error)
        : in_(in), bits_(bits), width_(width), height_(height), row_(row), done_(done), error_(error) {}

    // Code by code up to the end of the bitmap, or the last row when the end code stands after it.
    bool Run() {
        for (;;) {
            const int count = in_.Next();
            const int value = in_.Next();
            if (count < 0 || value < 0) return EndsEarly();
            if (count > 0) {  // a run of one index, or two alternating ones for RLE4
                if (!Repeat(count, value)) return false;
                continue;
            }
            if (value == 0) {  // end of line
                if (!FinishRow()) return false;
                // Qt stops at the last row; the two bytes of the end code must still be there.
                if (y_ == height_) return in_.Left() >= 2 || EndsEarly();
                continue;
            }
            if (value == 1) return FinishRow() && (y_ >= height_ || Unset());  // end of bitmap
            if (!(value == 2 ? Delta() : Absolute(value))) return false;
        }
    }

private:
    bool EndsEarly() {
        error_ = TruncatedText(EndsEarlyText);
        return false;
    }
    bool Unset() {
        error_ = UnsetText(y_);
        return false;
    }
    void Put(int at, std::uint8_t index) {
        if (at < width_) row_[at] = index;
    }
    // Pixels go left to right; one that lands past the set ones leaves a gap.
    bool StartAt() { return x_ <= filled_ || Unset(); }
    bool FinishRow() {
        if (filled_ < width_) return Unset();
        done_(y_, row_);
        ++y_;
        x_ = filled_ = 0;
        return true;
    }

    bool Repeat(int count, int value) {
        if (!StartAt()) return false;
        for (int i = 0; i < count && x_ + i < width_; ++i)
            Put(x_ + i, static_cast<std::uint8_t>(bits_ == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F)));
        x_ = std::min(x_ + count, width_);
        filled_ = std::max(filled_, x_);
        return true;
    }

    // Right and up, cut at the picture's edges as Qt cuts it.
    bool Delta() {
        const int dx = in_.Next();
        const int dy = in_.Next();
        if (dx < 0 || dy < 0) return EndsEarly();
        const int toX = std::min(x_ + dx, width_ - 1);
        const int toY = std::min(y_ + dy, height_ - 1);
        if (toY > y_) {
            // Whatever the move passes over stays unset.
            if (!FinishRow()) return false;
            if (toY > y_) return Unset();
        }
        x_ = toX;
        return true;
    }

    // `count` pixels as they are, padded to a 16-bit boundary.
    bool Absolute(int count) {
        if (!StartAt()) return false;
        const int bytes = bits_ == 8 ? count : (count + 1) / 2;
        for (int i = 0; i < bytes; ++i) {
            const int b = in_.Next();
            if (b < 0) return EndsEarly();
            if (bits_ == 8) {
                Put(x_ + i, static_cast<std::uint8_t>(b));
            } else {
                Put(x_ + 2 * i, static_cast<std::uint8_t>(b >> 4));
                if (2 * i + 1 < count) Put(x_ + 2 * i + 1, static_cast<std::uint8_t>(b & 0x0F));
            }
        }
        if (bytes % 2 == 1 && in_.Next() < 0) return EndsEarly();
        x_ = std::min(x_ + count, width_);
        filled_ = std::max(filled_, x_);
        return true;
    }

    FileBytes& in_;
    const int bits_;
    const int width_;
    const int height_;
    std::uint8_t* row_;
    const RleRow& done_;
    std::string& error_;
    int y_ = 0;       // stored row
    int x_ = 0;       // where the next pixel goes
    int filled_ = 0;  // pixels set from the row's start
};

}  // namespace

bool UnpackBmpRle(FileBytes& in, int bits, int width, int height, std::uint8_t* row, const RleRow& done,
                  std::string& error) {
    return RleUnpack(in, bits, width, height, row, done, error).Run();
}

}  // namespace qelt::image::formats
