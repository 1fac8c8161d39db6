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

// Gives a text label whose text does not fit its box a smaller font, down to
// four fifths of the dialog's, so that no word is lost.
void FitLabelText(QLabel& label);

// Whether the control can take the focus (by Tab only when it has WS_TABSTOP).
bool TakesFocus(const ControlTemplate& control);

} // namespace zarn::ui
