/*
 * Computes where the progress box, its bar and the bar's colour boundary go, as plain arithmetic
 * without state or widgets.
 */
#include "ui/ProgressGeometry.h"

#include <algorithm>

namespace zarn {

Placement CentredOn(const EdgeRect& parent, const EdgeRect& box)
{
    const double left = parent.left + (parent.right - parent.left) / 2.0 - (box.right - box.left) / 2.0;
    const double top = parent.top + (parent.bottom - parent.top) / 2.0 - (box.bottom - box.top) / 2.0;
    // A box wider than its parent starts left of it: widths 300 on 100 give parent.left - 100.
    return {static_cast<int>(left), static_cast<int>(top), box.right - box.left, box.bottom - box.top};
}

Placement BarPlacement(int clientWidth, int clientHeight)
{
    return {static_cast<int>(clientWidth / 4.0), static_cast<int>((clientHeight / 4.0) * 2.6),
            static_cast<int>(clientWidth / 2.0), BarHeight};
}

int BarBoundary(int width, std::int64_t position, std::int64_t total)
{
    const double fraction = total > 0 ? static_cast<double>(position) / static_cast<double>(total) : 0.0;
    // Every boundary left of the bar or right of it paints the same picture.
    const double boundary = std::clamp((width - 2) * fraction + 1, -1.0, width + 1.0);
    // Width 100 at 1 of 2 gives 98 * 0.5 + 1 = 50. The clamp also keeps extreme amounts within the
    // range of int.
    return static_cast<int>(boundary);
}

} // namespace zarn
