// Where the window opens so that it can be reached: a position that is off the screens is moved onto one.
#pragma once

#include "app/MainView.h"

#include <vector>

namespace qelt::app {

// The least of the window that must be on the screens for it to stay where it is: the whole title bar
// inside their available areas, and a part of the window this large (or the whole window, if smaller)
// inside one of them.
constexpr int VisibleWidthPixels = 100;
constexpr int VisibleHeightPixels = 50;

// The outer rectangle the window should take. `frame` is where it would stand, its title bar the top
// `titleHeight` pixels of it; `areas` are the screens' available areas, the primary one first.
// A window that can be seen is left exactly where it is. Otherwise it goes into the area holding most of
// it (the primary one when none holds any), moved as little as keeps it whole there, or its top-left
// corner inside when it is larger than the area.
PixelRect VisiblePlacement(const PixelRect& frame, int titleHeight, const std::vector<PixelRect>& areas);

}  // namespace qelt::app
