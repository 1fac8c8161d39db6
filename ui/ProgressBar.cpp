/*
 * Draws a two-colour bar and reports its percentage to accessibility tools. Either setter stores
 * its amount and calls Refresh, which compares the boundary column for the new amounts with
 * paintedBoundary_ and asks for a repaint only when they differ. Paint stores the column it draws
 * there, for the next comparison.
 */
#include "ui/ProgressBar.h"

#include <algorithm>

#include <QPainter>
#include <QWidget>

#include "ui/Accessibility.h"
#include "ui/Dialog.h"
#include "ui/ProgressGeometry.h"

namespace zarn {

void PaintBar(QPainter& painter, int width, int height, int boundary)
{
    // The frame is filled, not stroked, so that it scales with the device pixel ratio.
    const QColor black(Qt::black);
    painter.fillRect(0, 0, width, 1, black);
    painter.fillRect(0, height - 1, width, 1, black);
    painter.fillRect(0, 0, 1, height, black);
    painter.fillRect(width - 1, 0, 1, height, black);
    if (boundary > 1)
        painter.fillRect(1, 1, boundary - 1, height - 2, QColor::fromRgb(BarDoneColour));
    // Column `boundary` itself is left alone: width 100 and boundary 50 fill green in columns 1 to
    // 49 and red in 51 to 98.
    const int redLeft = boundary + 1;
    const int redRight = width - 1;  // excluded
    if (redRight > redLeft)
        painter.fillRect(redLeft, 1, redRight - redLeft, height - 2, QColor::fromRgb(BarToGoColour));
}

ProgressBar::ProgressBar(ui::Dialog& box) : ui::ChildWindow(box, "ProgressBox", 0, 0, 100, BarHeight) {}

void ProgressBar::SetupWindow()
{
    const QRect client = parent_.Window()->rect();
    const Placement place = BarPlacement(client.width(), client.height());
    MoveWindow(place.x, place.y, place.width, BarHeight, false);
    ui::PresentAsProgressBar(Widget());
}

void ProgressBar::SetPosition(std::int64_t amount)
{
    position_ = amount;
    Refresh();
}

void ProgressBar::SetTotal(std::int64_t amount)
{
    total_ = amount;
    Refresh();
}

void ProgressBar::Refresh()
{
    // A total of 0 reports 0 instead of dividing by it; otherwise 3 of 8 reports 37.
    if (Widget())
        ui::SetProgressValue(Widget(), total_ > 0 ? static_cast<int>(std::clamp<std::int64_t>(position_, 0, total_) * 100 / total_) : 0);
    // BarBoundary never returns less than -1, so the initial -2 makes the first comparison ask for
    // a repaint.
    if (Widget() && BarBoundary(Geometry().width(), position_, total_) != paintedBoundary_)
        Repaint();
}

void ProgressBar::Paint(QPainter& painter, const QRect&)
{
    const QRect r = Widget()->rect();
    paintedBoundary_ = BarBoundary(r.width(), position_, total_);
    PaintBar(painter, r.width(), r.height(), paintedBoundary_);
}

} // namespace zarn
