/*
 * Turns average dot colours into grey levels, and grey levels into on and off dots. MakeLevels
 * writes only the area it is given, so levels outside it keep what an earlier call left. OtsuLevel
 * and Below go through the whole grid, so every level must have been made before either is called.
 */
#include "image/prepare/ToneLevels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qelt::image {

void MakeLevels(const DotColours& colours, const Tone& tone, const DotArea& area, Levels& levels) {
    const double add = tone.Brightness * 255 / 100;
    // Contrast -100 gives a factor of 0, which flattens every level to 127.5; 0 gives 1 and 100
    // gives 2.
    const double spread = (100 + tone.Contrast) / 100;
    const double power = 1 / tone.Gamma;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) {
            const std::array<double, 3>& colour = colours.At(x, y);
            // In thousandths first, so that a grey comes out exactly as its own level.
            double v = (299 * colour[0] + 587 * colour[1] + 114 * colour[2]) / 1000;
            if (add != 0) v = std::clamp(v + add, 0.0, 255.0);
            if (spread != 1) v = std::clamp((v - 127.5) * spread + 127.5, 0.0, 255.0);
            if (power != 1) v = 255 * std::pow(std::clamp(v, 0.0, 255.0) / 255, power);
            levels.At(x, y) = v;
        }
}

int OtsuLevel(const Levels& levels, const DotGrid<double>& weights) {
    std::array<double, 256> histogram{};
    // Levels are rounded into bins here, so a split t matches a threshold of t + 0.5 in Below.
    for (std::size_t i = 0; i < levels.Count(); ++i)
        histogram[static_cast<std::size_t>(std::clamp(std::lround(levels[i]), 0L, 255L))] += weights[i];
    double total = 0;
    double count = 0;
    for (std::size_t i = 0; i < histogram.size(); ++i) {
        total += static_cast<double>(i) * histogram[i];
        count += histogram[i];
    }

    int best = -1;
    double bestSpread = 0;
    double darkCount = 0;
    double darkSum = 0;
    for (int t = 0; t < 255; ++t) {
        darkCount += histogram[static_cast<std::size_t>(t)];
        darkSum += t * histogram[static_cast<std::size_t>(t)];
        const double lightCount = count - darkCount;
        // Rounding leaves a sliver of weight on a side that has none.
        if (darkCount <= 1e-9 * count || lightCount <= 1e-9 * count) continue;
        const double difference = darkSum / darkCount - (total - darkSum) / lightCount;
        const double spread = darkCount * lightCount * difference * difference;
        // Strictly greater keeps the lowest of equal splits: with dots only at 50 and 200, every t
        // from 50 to 199 scores the same and 50 is returned.
        if (spread > bestSpread) {
            bestSpread = spread;
            best = t;
        }
    }
    return best < 0 ? 127 : best;
}

Dots Below(const Levels& levels, double threshold) {
    Dots dots(levels.Size());
    for (std::size_t i = 0; i < levels.Count(); ++i) dots[i] = levels[i] < threshold ? 1 : 0;
    return dots;
}

}  // namespace qelt::image
