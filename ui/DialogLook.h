#pragma once
// The look of the dialogs, drawn with Qt: the grey dialog face ("BorDlg"),
// bold push buttons ("BorBtn") and shaded, recessed frames ("BorShade").

#include <QColor>
#include <QPalette>
#include <QWidget>

class QApplication;

namespace zarn::ui {

inline const QColor FaceColour(192, 192, 192);
inline const QColor ShadowColour(128, 128, 128);
inline const QColor LightColour(255, 255, 255);

// The dialog face palette: grey face and buttons, white fields, black text.
QPalette DialogPalette();

// Gives the application the dialog look (style and palette); with
// `keepStyle` the style the application has stays, with its own palette, so
// its texts stay readable on its faces (a dark style among them).
void ApplyDialogLook(QApplication& application, bool keepStyle = false);

// The dialog face palette is in use: no style was chosen.
bool UsesDialogPalette();

// Switches every dialog and message box of the program to the dialog look:
// from here on ShowMessageBox shows StyledMessageBox.
void UseDialogLook();

// A frame that is never addressed: a recessed two-pixel edge, inside left
// clear, in the palette's shades.
class ShadeFrame : public QWidget {
public:
    explicit ShadeFrame(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Draws the raised edge and black outline of a dialog without a title bar.
void PaintPopupFrame(QWidget& window);

} // namespace zarn::ui
