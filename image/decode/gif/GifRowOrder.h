// Which row of the logical screen each line of a GIF frame lands on, in the order the file holds them.
#pragma once

namespace qelt::image::gif {

// Where one line goes: its row (-1 when off the screen) and how many rows below it get a copy.
struct RowStep {
    int Row = -1;
    int Copies = 0;
};

// Lines go top to bottom, or in the four interlace passes, as Qt's reader places them: the passes
// turn over at the last row on the screen (a frame hanging past the bottom puts its lines there),
// frames of fewer than five rows revisit rows, and without transparency a line of the first three
// passes is copied into the rows below it that later passes fill. What falls off the screen is dropped.
class GifRowOrder {
public:
    GifRowOrder(int top, int height, int screenHeight, bool interlaced, bool offScreen, bool copies);
    RowStep Next();
    // Whether every further line falls off the screen.
    bool Finished() const { return outside_; }

private:
    void Advance();

    int top_;
    int bottom_;  // the frame's last row on the screen
    int screenHeight_;
    bool offScreen_;
    bool copies_;
    int pass_;  // 0 top to bottom, 1 to 4 the interlace passes
    int y_;
    bool outside_;
};

}  // namespace qelt::image::gif
