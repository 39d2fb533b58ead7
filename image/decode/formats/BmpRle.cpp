#include "image/decode/formats/BmpRle.h"

#include "image/decode/PictureLimits.h"

#include <algorithm>

namespace qelt::image::formats {

namespace {

std::string Unset(int storedRow) {
    return TruncatedText("its run-length data leaves pixels undefined: stored row " + std::to_string(storedRow) +
                         " is not filled");
}

const char* const EndsEarly = "its run-length data ends before the end-of-bitmap code";

}  // namespace

bool UnpackBmpRle(FileBytes& in, int bits, int width, int height, std::uint8_t* row, const RleRow& done,
                  std::string& error) {
    int y = 0;       // stored row
    int x = 0;       // where the next pixel goes
    int filled = 0;  // pixels set from the row's start
    const auto put = [&](int at, std::uint8_t index) {
        if (at < width) row[at] = index;
    };
    // Pixels go left to right; one that lands past the set ones leaves a gap.
    const auto startAt = [&]() {
        if (x > filled) {
            error = Unset(y);
            return false;
        }
        return true;
    };
    const auto finishRow = [&]() {
        if (filled < width) {
            error = Unset(y);
            return false;
        }
        done(y, row);
        ++y;
        x = filled = 0;
        return true;
    };
    for (;;) {
        const int count = in.Next();
        const int value = in.Next();
        if (count < 0 || value < 0) {
            error = TruncatedText(EndsEarly);
            return false;
        }
        if (count > 0) {  // a run of one index, or two alternating ones for RLE4
            if (!startAt()) return false;
            for (int i = 0; i < count && x + i < width; ++i)
                put(x + i, static_cast<std::uint8_t>(bits == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F)));
            x = std::min(x + count, width);
            filled = std::max(filled, x);
            continue;
        }
        if (value == 0) {  // end of line
            if (!finishRow()) return false;
            if (y == height) {
                // Qt stops at the last row; the two bytes of the end code must still be there.
                if (in.Left() < 2) {
                    error = TruncatedText(EndsEarly);
                    return false;
                }
                return true;
            }
            continue;
        }
        if (value == 1) {  // end of bitmap
            if (!finishRow()) return false;
            if (y < height) {
                error = Unset(y);
                return false;
            }
            return true;
        }
        if (value == 2) {  // delta: right and up, cut at the picture's edges as Qt cuts it
            const int dx = in.Next();
            const int dy = in.Next();
            if (dx < 0 || dy < 0) {
                error = TruncatedText(EndsEarly);
                return false;
            }
            const int toX = std::min(x + dx, width - 1);
            const int toY = std::min(y + dy, height - 1);
            if (toY > y) {
                // Whatever the move passes over stays unset.
                if (!finishRow()) return false;
                if (toY > y) {
                    error = Unset(y);
                    return false;
                }
            }
            x = toX;
            continue;
        }
        // Absolute: `value` pixels as they are, padded to a 16-bit boundary.
        if (!startAt()) return false;
        const int bytes = bits == 8 ? value : (value + 1) / 2;
        for (int i = 0; i < bytes; ++i) {
            const int b = in.Next();
            if (b < 0) {
                error = TruncatedText(EndsEarly);
                return false;
            }
            if (bits == 8) {
                put(x + i, static_cast<std::uint8_t>(b));
            } else {
                put(x + 2 * i, static_cast<std::uint8_t>(b >> 4));
                if (2 * i + 1 < value) put(x + 2 * i + 1, static_cast<std::uint8_t>(b & 0x0F));
            }
        }
        if (bytes % 2 == 1 && in.Next() < 0) {
            error = TruncatedText(EndsEarly);
            return false;
        }
        x = std::min(x + value, width);
        filled = std::max(filled, x);
    }
}

}  // namespace qelt::image::formats
