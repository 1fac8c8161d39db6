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

} // namespace

void ApplyDialogLook(QApplication& application, bool keepStyle)
{
    dialogPalette = !keepStyle;
    if (keepStyle)
        return;
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        application.setStyle(style);
    application.setPalette(DialogPalette());
}

bool UsesDialogPalette() { return dialogPalette; }

void UseDialogLook() { SetMessageBoxRoutine(StyledMessageBox); }

ShadeFrame::ShadeFrame(QWidget* parent) : QWidget(parent)
{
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
    painter.setPen(shadow);
    painter.drawLine(0, 0, r - 1, 0);
    painter.drawLine(0, 0, 0, b - 1);
    painter.setPen(light);
    painter.drawLine(0, b, r, b);
    painter.drawLine(r, 0, r, b);
    // Inner edge, the other way round: the frame looks cut into the face.
    painter.setPen(light);
    painter.drawLine(1, 1, r - 2, 1);
    painter.drawLine(1, 1, 1, b - 2);
    painter.setPen(shadow);
    painter.drawLine(1, b - 1, r - 1, b - 1);
    painter.drawLine(r - 1, 1, r - 1, b - 1);
}

void PaintPopupFrame(QWidget& window)
{
    QPainter painter(&window);
    const int r = window.width() - 1;
    const int b = window.height() - 1;
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, r, b);
    painter.setPen(LightColour);
    painter.drawLine(1, 1, r - 1, 1);
    painter.drawLine(1, 1, 1, b - 1);
    painter.setPen(ShadowColour);
    painter.drawLine(1, b - 1, r - 1, b - 1);
    painter.drawLine(r - 1, 1, r - 1, b - 1);
}

} // namespace zarn::ui
