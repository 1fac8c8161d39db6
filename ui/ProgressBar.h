#pragma once
// The bar of the progress box: a black outline, green for the part done on the
// left, red for the part to go on the right, and between them one column that
// keeps what it showed before. SetTotal and SetPosition repaint at once, but
// only when the picture changes.

#include <cstdint>

#include "ui/ChildWindow.h"

class QPainter;

namespace zarn {

namespace ui {
class Dialog;
}

inline constexpr unsigned BarDoneColour = 0x00F000;  // RGB(0, 240, 0)
inline constexpr unsigned BarToGoColour = 0xF00000;  // RGB(240, 0, 0)

// Paints the bar's picture for boundary column `boundary` into (0, 0, width, height).
void PaintBar(QPainter& painter, int width, int height, int boundary);

class ProgressBar : public ui::ChildWindow {
public:
    // Title "ProgressBox", at 0, 0, 100 x 15 until the set-up places it.
    explicit ProgressBar(ui::Dialog& box);

    void SetPosition(std::int64_t amount);
    void SetTotal(std::int64_t amount);
    std::int64_t Total() const { return total_; }
    std::int64_t Position() const { return position_; }

protected:
    // Places the bar across the middle half of the box.
    void SetupWindow() override;
    void Paint(QPainter& painter, const QRect& area) override;

private:
    void Refresh();

    std::int64_t total_ = 0;
    std::int64_t position_ = 0;
    int paintedBoundary_ = -2;  // none painted yet
};

} // namespace zarn
