#pragma once
// The Qt widget of a template control: push buttons (bold for "BorBtn"), check
// boxes, edits, plain-text statics, icons, white rectangles, list boxes and
// shades. Texts are always plain; a static's '&' marks a mnemonic unless it
// has SS_NOPREFIX.

#include "ui/DialogTemplate.h"

class QLabel;
class QWidget;

namespace zarn::ui {

QWidget* CreateControlWidget(const ControlTemplate& control, QWidget* parent);

// The largest size, in percent of the dialog's font and at most `largest`,
// at which a label's text fits its box, in steps of 5 down to 80.
int FittingPercent(const QLabel& label, int largest = 100);
// Gives a label the dialog's font at `percent` of its size.
void SetTextPercent(QLabel& label, int percent);
// Gives a text label whose text does not fit its box a smaller font, down to
// four fifths of the dialog's and at most `largest` percent, so that no word is lost.
void FitLabelText(QLabel& label, int largest = 100);

// Whether the control can take the focus (by Tab only when it has WS_TABSTOP).
bool TakesFocus(const ControlTemplate& control);

} // namespace zarn::ui
