/*
 * Scales dialog units to pixels: a font is measured into base units, and positions and sizes go
 * through one shared rounding.
 */
#include "ui/DialogUnits.h"

#include <QFontMetrics>

namespace zarn::ui {
namespace {

int MulDiv(int value, int numerator, int denominator)
{
    // The product is taken in 64 bits; halves round away from zero, so 30 / 4 becomes (30 + 2) / 4
    // = 8.
    long long product = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

} // namespace

BaseUnits BaseUnitsOf(const QFont& font)
{
    QFontMetrics metrics(font);
    int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average of the 52 letters, so adding 1 and halving rounds it:
    // 390 gives 15, then 8.
    return BaseUnits {(letters / 26 + 1) / 2, metrics.height()};
}

int UnitsToPixelsX(BaseUnits units, int x) { return MulDiv(x, units.cx, 4); }
int UnitsToPixelsY(BaseUnits units, int y) { return MulDiv(y, units.cy, 8); }

QRect UnitsToPixels(BaseUnits units, int x, int y, int width, int height)
{
    return QRect(UnitsToPixelsX(units, x), UnitsToPixelsY(units, y), UnitsToPixelsX(units, width),
                 UnitsToPixelsY(units, height));
}

} // namespace zarn::ui
