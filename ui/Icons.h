#pragma once
// The program's icons by resource name: "AppIcon" and 4500 (the program's
// name), 10000 (the progress box's strokes).

#include <string>

#include <QIcon>

namespace zarn::ui {

// The icon, with its 32 x 32 and large pictures; a null icon for an unknown name.
QIcon LoadIcon(const std::string& name);

} // namespace zarn::ui
