#pragma once
// Where the progress box and its bar go, computed in floating point and
// truncated toward zero.

#include <cstdint>

namespace zarn {

// A rectangle as left, top, right, bottom (right and bottom excluded).
struct EdgeRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
};

// The top-left corner that centres `box` on `parent` (screen coordinates):
// parent (100, 50, 500, 350) and a box of 300 x 140 give (150, 130).
Placement CentredOn(const EdgeRect& parent, const EdgeRect& box);

// The bar in a box client area: the middle half across, at 65 % of the height,
// 15 pixels high. A client of 284 x 100 gives 71, 65, 142, 15.
Placement BarPlacement(int clientWidth, int clientHeight);

inline constexpr int BarHeight = 15;

// The column between the part done (green, left) and the part to go (red):
// trunc((width - 2) * position / total + 1), with a fraction of 0 when total <= 0.
int BarBoundary(int width, std::int64_t position, std::int64_t total);

} // namespace zarn
