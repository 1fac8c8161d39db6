/*
 * Supplies the grey dialog palette, the application style and the hand-drawn edges of frames and
 * untitled windows. ApplyDialogLook records whether the palette is in use, and the window building
 * code reads that through UsesDialogPalette, so it has to run before dialogs are built. Message
 * boxes are switched separately, by UseDialogLook.
 */
#include "ui/DialogLook.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>

#include "ui/MessageBoxes.h"

namespace zarn::ui {

QPalette DialogPalette()
{
    QPalette palette(FaceColour);
    palette.setColor(QPalette::Window, FaceColour);
    palette.setColor(QPalette::Button, FaceColour);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, FaceColour);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, LightColour);
    palette.setColor(QPalette::Dark, ShadowColour);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, ShadowColour);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, ShadowColour);
    palette.setColor(QPalette::Disabled, QPalette::Text, ShadowColour);
    return palette;
}

namespace {

bool dialogPalette = true;

// The edge `inset` pixels inside the rectangle from (0, 0) to (r, b): `upper`
// above and left, `lower` below and right.
void DrawEdge(QPainter& painter, int inset, int r, int b, const QColor& upper, const QColor& lower)
{
    // The upper lines stop one pixel short, so both shared corners take the lower colour. With
    // inset 1 and r = 99 the top line covers 1 to 97 and the right edge stands at 98.
    painter.setPen(upper);
    painter.drawLine(inset, inset, r - inset - 1, inset);
    painter.drawLine(inset, inset, inset, b - inset - 1);
    painter.setPen(lower);
    painter.drawLine(inset, b - inset, r - inset, b - inset);
    painter.drawLine(r - inset, inset, r - inset, b - inset);
}

} // namespace

void ApplyDialogLook(QApplication& application, bool keepStyle)
{
    // Stored before the early return, since a kept style must be recorded too.
    dialogPalette = !keepStyle;
    if (keepStyle)
        return;
    // create returns null when the style is not available; the current style then stays and only
    // the palette changes.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        application.setStyle(style);
    application.setPalette(DialogPalette());
}

bool UsesDialogPalette() { return dialogPalette; }

void UseDialogLook() { SetMessageBoxRoutine(StyledMessageBox); }

ShadeFrame::ShadeFrame(QWidget* parent) : QWidget(parent)
{
    // A frame surrounds other controls, so clicks pass through it and it never takes the focus.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void ShadeFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int r = width() - 1;
    const int b = height() - 1;
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    // Outer edge: shadow above and left, light below and right.
    DrawEdge(painter, 0, r, b, shadow, light);
    // Inner edge, the other way round: the frame looks cut into the face.
    DrawEdge(painter, 1, r, b, light, shadow);
}

void PaintPopupFrame(QWidget& window)
{
    QPainter painter(&window);
    const int r = window.width() - 1;
    const int b = window.height() - 1;
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, r, b);
    // Starts at inset 1, inside the black outline, and runs light above to dark below, so the
    // window looks raised.
    DrawEdge(painter, 1, r, b, LightColour, ShadowColour);
}

} // namespace zarn::ui
