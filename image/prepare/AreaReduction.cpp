#include "image/prepare/AreaReduction.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

namespace qelt::image {

namespace {

struct Placement {
    double OriginX, OriginY, ScaleX, ScaleY;
};

// Where the turned picture (`width` x `height` as shown) lies on the dots.
Placement PlacementOf(int width, int height, const Geometry& geometry) {
    const int columns = geometry.Size.Width;
    const int rows = geometry.Size.Height;
    const double across = static_cast<double>(columns) / width;
    const double down = static_cast<double>(rows) / height;
    Placement p{0, 0, across, down};
    switch (geometry.Placement) {
        case Fit::Stretch:
            break;
        case Fit::Contain:
        case Fit::Cover: {
            const double scale = geometry.Placement == Fit::Contain ? std::min(across, down) : std::max(across, down);
            p = {(columns - width * scale) / 2, (rows - height * scale) / 2, scale, scale};
            break;
        }
        case Fit::None:
            p = {0, 0, 1, 1};
            break;
    }
    p.OriginX += geometry.OffsetX;
    p.OriginY += geometry.OffsetY;
    return p;
}

bool Transposed(const Geometry& geometry) { return geometry.Rotate == 90 || geometry.Rotate == 270; }

using Run = AreaReduction::Run;

// The runs of `size` source pixels over `dots` dots, pixel i shown at origin + i * scale (from the
// far end when `reversed`), and how much of each dot they cover. Pixels wholly inside one dot share
// a run, counted rather than walked, so a picture of a million pixels a side costs what one of a
// few hundred does.
std::vector<Run> RunsOf(int size, int dots, bool reversed, double origin, double scale, std::vector<double>& coverage) {
    std::vector<Run> runs;
    const auto at = [&](std::int64_t shown) { return origin + static_cast<double>(shown) * scale; };
    const auto add = [&](std::int64_t first, std::int64_t end, int dot, double weight) {
        if (weight <= 0) return;
        if (!runs.empty() && runs.back().End == first && runs.back().Dot == dot && runs.back().Weight == weight)
            runs.back().End = static_cast<int>(end);
        else
            runs.push_back({static_cast<int>(first), static_cast<int>(end), dot, weight});
    };
    // The first shown pixel that reaches onto the display.
    std::int64_t shown = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(-origin / scale)), 0, size);
    while (shown > 0 && at(shown) > 0) --shown;
    while (shown < size && at(shown + 1) <= 0) ++shown;
    while (shown < size && at(shown) < dots) {
        const double start = std::max(at(shown), 0.0);
        const double end = std::min(at(shown + 1), static_cast<double>(dots));
        const int dot = static_cast<int>(std::floor(start));
        if (at(shown) >= 0 && at(shown + 1) <= dot + 1) {
            // This pixel and the next ones that end inside the same dot.
            const double edge = dot + 1.0;
            std::int64_t last = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor((edge - origin) / scale)),
                                                         shown + 1, size);
            while (last > shown + 1 && at(last) > edge) --last;
            while (last < size && at(last + 1) <= edge) ++last;
            add(shown, last, dot, scale);
            shown = last;
            continue;
        }
        for (int d = dot; d < dots && d < end; ++d)
            add(shown, shown + 1, d, std::min(end, d + 1.0) - std::max(start, 1.0 * d));
        ++shown;
    }
    for (const Run& run : runs) coverage[static_cast<std::size_t>(run.Dot)] += run.Weight * (run.End - run.First);
    if (reversed) {
        std::reverse(runs.begin(), runs.end());
        for (Run& run : runs) run = {size - run.End, size - run.First, run.Dot, run.Weight};
    }
    return runs;
}

}  // namespace

PixelSize LeastSizeForDots(int width, int height, const Geometry& geometry) {
    const bool transposed = Transposed(geometry);
    const int shownWidth = transposed ? height : width;
    const int shownHeight = transposed ? width : height;
    if (shownWidth <= 0 || shownHeight <= 0) return {width, height};
    const Placement p = PlacementOf(shownWidth, shownHeight, geometry);
    // Over the whole picture as placed, the parts a cover crops or an offset pushes off included.
    const auto least = [](int pixels, double scale) {
        return static_cast<std::int64_t>(std::ceil(2 * pixels * scale));
    };
    const std::int64_t across = least(shownWidth, p.ScaleX);
    const std::int64_t down = least(shownHeight, p.ScaleY);
    return transposed ? PixelSize{down, across} : PixelSize{across, down};
}

AreaReduction::AreaReduction(int width, int height, const Geometry& geometry)
    : size_(geometry.Size),
      transposed_(Transposed(geometry)),
      background_(geometry.BlackBackground ? 0 : 255),
      sums_(size_),
      coverage_(size_) {
    if (width <= 0 || height <= 0) return;
    // Per display column and per display row, how much of it the picture covers.
    std::vector<double> acrossCoverage(static_cast<std::size_t>(size_.Width), 0.0);
    std::vector<double> downCoverage(static_cast<std::size_t>(size_.Height), 0.0);
    const int shownWidth = transposed_ ? height : width;
    const int shownHeight = transposed_ ? width : height;
    const Placement p = PlacementOf(shownWidth, shownHeight, geometry);

    // Source columns run across the display unless turned; a turn of 180 or 270 degrees, or a
    // flip along that axis, runs them backwards.
    const int r = geometry.Rotate;
    bool columnsReversed = r == 180 || r == 270;
    bool rowsReversed = r == 90 || r == 180;
    if (transposed_) {
        columnsReversed ^= geometry.FlipV;
        rowsReversed ^= geometry.FlipH;
    } else {
        columnsReversed ^= geometry.FlipH;
        rowsReversed ^= geometry.FlipV;
    }
    const bool columnsDown = transposed_;
    columnRuns_ =
        RunsOf(width, columnsDown ? size_.Height : size_.Width, columnsReversed, columnsDown ? p.OriginY : p.OriginX,
               columnsDown ? p.ScaleY : p.ScaleX, columnsDown ? downCoverage : acrossCoverage);
    rowRuns_ =
        RunsOf(height, columnsDown ? size_.Width : size_.Height, rowsReversed, columnsDown ? p.OriginX : p.OriginY,
               columnsDown ? p.ScaleX : p.ScaleY, columnsDown ? acrossCoverage : downCoverage);
    line_.assign(3 * static_cast<std::size_t>(columnsDown ? size_.Height : size_.Width), 0.0);
    if (width <= static_cast<int>(line_.size())) columns_.assign(3 * static_cast<std::size_t>(width), 0.0);
    for (int y = 0; y < size_.Height; ++y)
        for (int x = 0; x < size_.Width; ++x)
            coverage_.At(x, y) =
                std::min(1.0, acrossCoverage[static_cast<std::size_t>(x)] * downCoverage[static_cast<std::size_t>(y)]);
}

namespace {

struct ChannelSums {
    std::uint64_t Red = 0, Green = 0, Blue = 0, Alpha = 0;
};

// The plain sums of each channel of `count` pixels, two pixels to a 64-bit word: red and blue, green
// and alpha in 16-bit lanes, which 256 words of at most 255 cannot overflow.
ChannelSums SumChannels(const std::uint8_t* pixel, std::size_t count) {
    ChannelSums sums;
    constexpr std::uint64_t ByteLanes = 0x00FF00FF00FF00FFu;
    const auto lane = [](std::uint64_t word, int k) { return (word >> (16 * k)) & 0xFFFFu; };
    while (count >= 2) {
        const std::size_t words = std::min<std::size_t>(count / 2, 256);
        // Two words a step, each into lanes of its own, so the adds do not wait on each other.
        std::uint64_t redBlue = 0, greenAlpha = 0, redBlue2 = 0, greenAlpha2 = 0;
        const auto load = [](const std::uint8_t* at) {
            std::uint64_t word;
            std::memcpy(&word, at, sizeof word);
            if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
            return word;
        };
        std::size_t i = 0;
        for (; i + 2 <= words; i += 2, pixel += 16) {
            const std::uint64_t one = load(pixel), two = load(pixel + 8);
            redBlue += one & ByteLanes;
            greenAlpha += (one >> 8) & ByteLanes;
            redBlue2 += two & ByteLanes;
            greenAlpha2 += (two >> 8) & ByteLanes;
        }
        if (i < words) {
            const std::uint64_t one = load(pixel);
            redBlue += one & ByteLanes;
            greenAlpha += (one >> 8) & ByteLanes;
            pixel += 8;
        }
        for (const auto& [rb, ga] : {std::pair{redBlue, greenAlpha}, std::pair{redBlue2, greenAlpha2}}) {
            sums.Red += lane(rb, 0) + lane(rb, 2);
            sums.Blue += lane(rb, 1) + lane(rb, 3);
            sums.Green += lane(ga, 0) + lane(ga, 2);
            sums.Alpha += lane(ga, 1) + lane(ga, 3);
        }
        count -= 2 * words;
    }
    if (count == 1) {
        sums.Red += pixel[0];
        sums.Green += pixel[1];
        sums.Blue += pixel[2];
        sums.Alpha += pixel[3];
    }
    return sums;
}

// A column run's sums into its dot of a reduced row.
void AddToLine(const Run& column, double red, double green, double blue, std::vector<double>& line) {
    double* bin = line.data() + 3 * static_cast<std::size_t>(column.Dot);
    const double weight = column.Weight / 255;
    bin[0] += weight * red;
    bin[1] += weight * green;
    bin[2] += weight * blue;
}

// Each pixel over a background of `under` (0 or 255), times 255, summed exactly; opaque runs, the
// usual case, from the plain sums alone.
ChannelSums OverBackground(const std::uint8_t* pixel, std::size_t count, std::uint32_t under) {
    ChannelSums sums = SumChannels(pixel, count);
    if (sums.Alpha == 255 * count) {
        sums.Red *= 255;
        sums.Green *= 255;
        sums.Blue *= 255;
        return sums;
    }
    // Wholly clear (an animation's bare canvas): the background alone.
    if (sums.Alpha == 0) {
        const std::uint64_t background = std::uint64_t{255} * under * count;
        return {background, background, background, 0};
    }
    sums = {};
    for (std::size_t x = 0; x < count; ++x, pixel += 4) {
        const std::uint32_t alpha = pixel[3], rest = (255 - alpha) * under;
        sums.Red += pixel[0] * alpha + rest;
        sums.Green += pixel[1] * alpha + rest;
        sums.Blue += pixel[2] * alpha + rest;
    }
    return sums;
}

}  // namespace

void AreaReduction::AddRow(int y, const std::uint8_t* rgba) {
    if (rgba == nullptr) return;
    // The runs that hold row y: one, or a few where it is split between dots or spread over them.
    const auto first =
        std::partition_point(rowRuns_.begin(), rowRuns_.end(), [y](const Run& run) { return run.End <= y; });
    if (first == rowRuns_.end() || first->First > y) return;
    const auto next = first + 1;
    const bool alone = first->End - first->First > 1 && (next == rowRuns_.end() || next->First > y);
    const auto run = static_cast<int>(first - rowRuns_.begin());
    // Rows that share a run add up unweighted, and reach the dots when the run changes.
    if (!alone || run != pending_) FlushPending();
    const auto under = static_cast<std::uint32_t>(background_);
    if (alone && !columns_.empty()) {
        // A narrow picture: its few columns add up first, and are spread over the dots once a run.
        for (std::size_t x = 0; x < columns_.size() / 3; ++x) {
            const ChannelSums sums = OverBackground(rgba + 4 * x, 1, under);
            columns_[3 * x] += static_cast<double>(sums.Red);
            columns_[3 * x + 1] += static_cast<double>(sums.Green);
            columns_[3 * x + 2] += static_cast<double>(sums.Blue);
        }
        pending_ = run;
        return;
    }
    for (const Run& column : columnRuns_) {
        if (column.Dot < firstAcross_ || column.Dot > lastAcross_) continue;
        const ChannelSums sums = OverBackground(rgba + 4 * static_cast<std::size_t>(column.First),
                                                static_cast<std::size_t>(column.End - column.First), under);
        AddToLine(column, static_cast<double>(sums.Red), static_cast<double>(sums.Green),
                  static_cast<double>(sums.Blue), line_);
    }
    if (alone) {
        pending_ = run;
        return;
    }
    for (auto r = first; r != rowRuns_.end() && r->First <= y; ++r) AddLine(*r, line_, sums_);
    std::fill(line_.begin(), line_.end(), 0.0);
}

void AreaReduction::AddColumns(std::vector<double>& line) const {
    for (const Run& column : columnRuns_) {
        if (column.Dot < firstAcross_ || column.Dot > lastAcross_) continue;
        double red = 0, green = 0, blue = 0;
        for (auto x = static_cast<std::size_t>(column.First); x < static_cast<std::size_t>(column.End); ++x) {
            red += columns_[3 * x];
            green += columns_[3 * x + 1];
            blue += columns_[3 * x + 2];
        }
        AddToLine(column, red, green, blue, line);
    }
}

void AreaReduction::FlushPending() {
    if (pending_ < 0) return;
    if (!columns_.empty()) {
        AddColumns(line_);
        std::fill(columns_.begin(), columns_.end(), 0.0);
    }
    AddLine(rowRuns_[static_cast<std::size_t>(pending_)], line_, sums_);
    std::fill(line_.begin(), line_.end(), 0.0);
    pending_ = -1;
}

namespace {

// The first and last dot of the runs that reach pixels [first, end); last below first for none.
std::pair<int, int> DotsReached(const std::vector<AreaReduction::Run>& runs, int first, int end) {
    int firstDot = INT_MAX, lastDot = -1;
    for (const AreaReduction::Run& run : runs)
        if (run.End > first && run.First < end) {
            firstDot = std::min(firstDot, run.Dot);
            lastDot = std::max(lastDot, run.Dot);
        }
    return {firstDot, lastDot};
}

}  // namespace

std::pair<int, int> AreaReduction::Forget(int left, int top, int right, int bottom) {
    // What the rows before still owe the dots is theirs, added before anything is cleared.
    FlushPending();
    std::tie(firstAdded_, lastAdded_) = DotsReached(rowRuns_, top, bottom);
    std::tie(firstAcross_, lastAcross_) = DotsReached(columnRuns_, left, right);
    if (lastAdded_ < firstAdded_ || lastAcross_ < firstAcross_) {
        lastAdded_ = -1;
        return {0, 0};
    }
    // Runs come in source order and their dots in order along the axis, so the rows that fill the
    // cleared dots lie together.
    int first = INT_MAX, end = 0;
    for (const Run& run : rowRuns_)
        if (run.Dot >= firstAdded_ && run.Dot <= lastAdded_) {
            first = std::min(first, run.First);
            end = std::max(end, run.End);
        }
    const auto width = static_cast<std::size_t>(size_.Width);
    for (auto d = static_cast<std::size_t>(firstAdded_); d <= static_cast<std::size_t>(lastAdded_); ++d)
        for (auto i = static_cast<std::size_t>(firstAcross_); i <= static_cast<std::size_t>(lastAcross_); ++i)
            sums_[transposed_ ? i * width + d : d * width + i] = {};
    return {first, end};
}

void AreaReduction::AddLine(const Run& run, const std::vector<double>& line, DotColours& sums) const {
    // A row shared with a dot that keeps its sum adds only to the cleared ones.
    if (run.Dot < firstAdded_ || run.Dot > lastAdded_) return;
    const std::size_t lineDots = std::min(line.size() / 3, static_cast<std::size_t>(lastAcross_) + 1);
    const auto d = static_cast<std::size_t>(run.Dot);
    const auto width = static_cast<std::size_t>(size_.Width);
    for (auto i = static_cast<std::size_t>(firstAcross_); i < lineDots; ++i) {
        // A source row fills a row of dots, or a column when turned.
        std::array<double, 3>& sum = sums[transposed_ ? i * width + d : d * width + i];
        for (std::size_t c = 0; c < 3; ++c) sum[c] += run.Weight * line[3 * i + c];
    }
}

DotArea AreaReduction::AddedTo() const {
    if (lastAdded_ < firstAdded_) return {};
    const int along = transposed_ ? size_.Width : size_.Height;
    const int across = transposed_ ? size_.Height : size_.Width;
    const int first = firstAdded_, end = std::min(lastAdded_, along - 1) + 1;
    const int firstAcross = firstAcross_, endAcross = std::min(lastAcross_, across - 1) + 1;
    return transposed_ ? DotArea{first, firstAcross, end, endAcross} : DotArea{firstAcross, first, endAcross, end};
}

void AreaReduction::Result(DotColours& colours, const DotArea& stale) const {
    const DotArea area = Joined(AddedTo(), stale);
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) colours.At(x, y) = sums_.At(x, y);
    // The rows still waiting for their run to end count too, as they will when it ends.
    if (pending_ >= 0) {
        std::vector<double> line = line_;
        if (!columns_.empty()) AddColumns(line);
        AddLine(rowRuns_[static_cast<std::size_t>(pending_)], line, colours);
    }
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) {
            std::array<double, 3>& colour = colours.At(x, y);
            const double uncovered = (1 - coverage_.At(x, y)) * background_;
            for (std::size_t c = 0; c < 3; ++c) colour[c] = std::clamp(colour[c] + uncovered, 0.0, 255.0);
        }
}

}  // namespace qelt::image
