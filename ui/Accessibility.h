#pragma once
// What assistive tools learn beyond the controls' names: a text announced as
// it appears (as a live region is), the focus announced again after changes
// that drowned it, and a painted bar presented as a progress bar with a value.

#include <functional>

class QAccessibleEvent;
class QWidget;

namespace zarn::ui {

// Tells assistive tools that `label` now reads a new text worth speaking.
void Announce(QWidget* label);
// Announces the focused control again.
void AnnounceFocus();
// Presents `widget` as a progress bar from 0 to 100 percent.
void PresentAsProgressBar(QWidget* widget);
// Sets the bar's value; assistive tools hear of each change.
void SetProgressValue(QWidget* widget, int percent);

// Sees every event the functions above send, before assistive tools do
// (tests); returns the listener it replaces.
using AccessibilityListener = std::function<void(QAccessibleEvent& event)>;
AccessibilityListener ListenToAccessibility(AccessibilityListener listener);

} // namespace zarn::ui
