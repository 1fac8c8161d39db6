#pragma once
// Dialog units to pixels: a horizontal unit is a quarter of the dialog font's
// average character width, a vertical unit an eighth of its height.

#include <QFont>
#include <QRect>

namespace zarn::ui {

struct BaseUnits {
    int cx = 8;  // average character width in pixels
    int cy = 16; // character height in pixels
};

// The base units of a font: the average width of the 52 letters, rounded, and the line height.
BaseUnits BaseUnitsOf(const QFont& font);

// x * cx / 4 and y * cy / 8, rounded to the nearest pixel.
int UnitsToPixelsX(BaseUnits units, int x);
int UnitsToPixelsY(BaseUnits units, int y);
QRect UnitsToPixels(BaseUnits units, int x, int y, int width, int height);

} // namespace zarn::ui
