/*
 * Asks for a file path through a replaceable routine, or through Qt's own file dialog when none is
 * installed. ChooseFile first checks for a stop request, then picks the routine. The Qt path sets
 * up the dialog for opening or saving, widens it so that the detail columns fit, and turns a
 * cancelled box into an empty optional.
 */
#include "ui/FileBoxes.h"

#include <algorithm>

#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include "platform/Interrupt.h"
#include "transfer/StringTable.h"

namespace zarn::ui {
namespace {

FileBoxRoutine& Routine()
{
    // Built on first use and kept for the whole run; an empty function means the Qt box.
    static FileBoxRoutine routine;
    return routine;
}

// Wide enough for the name, size, type and date columns side by side, within the screen.
QSize ShowingColumns(const QFileDialog& box)
{
    const QFontMetrics metrics(box.font());
    // The size hint is the lower bound: a font averaging 8 pixels a character asks for at least
    // 960 pixels of width.
    QSize size(std::max(box.sizeHint().width(), metrics.averageCharWidth() * 120),
               std::max(box.sizeHint().height(), metrics.lineSpacing() * 30));
    // Limits each side to nine tenths of the free screen area: 1920 x 1040 allows 1728 x 936.
    if (const QScreen* screen = box.screen())
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    return size;
}

std::optional<std::string> QtFileBox(QWidget* owner, FileBoxKind kind, const std::string& title)
{
    QFileDialog box(owner, QString::fromStdString(title));
    // ShowColumnsWhole works on the dialog's child widgets, which a native system dialog would not
    // offer.
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setOption(QFileDialog::HideNameFilterDetails);
    box.setNameFilters(FileBoxFilters());
    if (kind == FileBoxKind::Open) {
        box.setAcceptMode(QFileDialog::AcceptOpen);
        box.setFileMode(QFileDialog::ExistingFile);
    } else {
        // The perform command asks before overwriting.
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setFileMode(QFileDialog::AnyFile);
        box.setOption(QFileDialog::DontConfirmOverwrite);
    }
    ShowColumnsWhole(box);
    // An accepted box with nothing selected counts as cancelled, so front() below always has an
    // element.
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return std::nullopt;
    return box.selectedFiles().front().toStdString();
}

} // namespace

void ShowColumnsWhole(QFileDialog& box)
{
    box.resize(ShowingColumns(box));
    // The name takes the room the other columns leave; they take what they show.
    for (QTreeView* details : box.findChildren<QTreeView*>()) {
        QHeaderView* header = details->header();
        // Otherwise the last column would stretch too and take room meant for the name in column
        // 0.
        header->setStretchLastSection(false);
        for (int column = 0; column < header->count(); ++column)
            header->setSectionResizeMode(column, column == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
}

QStringList FileBoxFilters()
{
    // The bracket pattern matches any letter case even where file names are case-sensitive.
    // HideNameFilterDetails keeps these patterns out of the visible filter list.
    return {QString::fromStdString(StringText(1004)) + QStringLiteral(" (*)"),
            QString::fromStdString(StringText(1005)) + QStringLiteral(" (*.[zZ][rR][nN])")};
}

std::optional<std::string> ChooseFile(QWidget* owner, FileBoxKind kind, const std::string& title)
{
    // Once the program is asked to stop, no file is chosen.
    if (platform::StopRequested())
        return std::nullopt;
    FileBoxRoutine& routine = Routine();
    return routine ? routine(owner, kind, title) : QtFileBox(owner, kind, title);
}

FileBoxRoutine SetFileBoxRoutine(FileBoxRoutine routine)
{
    // Moved out before the new routine goes in, so the caller can install the previous one again
    // later.
    FileBoxRoutine previous = std::move(Routine());
    Routine() = std::move(routine);
    return previous;
}

} // namespace zarn::ui
