#pragma once
// The open and save file boxes, with the two filters "All files" and
// "Zarn-encoded files (*.ZRN)" (the latter matching .zrn in any letter case).
// The routine in use is replaceable, so tests can script the choice.

#include <functional>
#include <optional>
#include <string>

#include <QStringList>

class QFileDialog;
class QWidget;

namespace zarn::ui {

enum class FileBoxKind { Open, Save };

// The chosen path, or nothing when the box was cancelled.
using FileBoxRoutine =
    std::function<std::optional<std::string>(QWidget* owner, FileBoxKind kind, const std::string& title)>;

std::optional<std::string> ChooseFile(QWidget* owner, FileBoxKind kind, const std::string& title);

// Installs `routine` (empty: the Qt file box); returns the previous one.
FileBoxRoutine SetFileBoxRoutine(FileBoxRoutine routine);

// The name filters of both boxes, "All files" first.
QStringList FileBoxFilters();

// Sizes the box and its detail list so the columns (name, size, type, date)
// show their headings and values whole, in any language.
void ShowColumnsWhole(QFileDialog& box);

} // namespace zarn::ui
