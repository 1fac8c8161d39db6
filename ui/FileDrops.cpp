/*
 * Filters the drag and drop events of a dialog's window and passes the first local file to a
 * handler. While a drag hovers, the same test as at the drop decides whether it is accepted, so
 * the cursor shows beforehand what a drop would do.
 */
#include "ui/FileDrops.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "ui/Dialog.h"

namespace zarn::ui {

std::string DroppedFile(const QDropEvent& event)
{
    const QMimeData* data = event.mimeData();
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return url.toLocalFile().toStdString();
    return {};
}

// The window is the QObject parent, so it deletes this filter along with itself.
FileDrops::FileDrops(Dialog& dialog, Handler dropped) : QObject(dialog.Window()), dialog_(dialog), dropped_(std::move(dropped))
{
    QWidget* window = dialog.Window();
    // Covers the children that exist now; a field added later keeps its own drop setting.
    for (QWidget* child : window->findChildren<QWidget*>())
        child->setAcceptDrops(false);
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool FileDrops::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Drag enter and drag move events both derive from QDropEvent, so one cast serves both.
        auto* drag = static_cast<QDropEvent*>(event);
        if (dialog_.TakesInput() && !DroppedFile(*drag).empty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        // Returning true ends the handling here, for refused drags as well.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::string path = DroppedFile(*drop);
        if (!dialog_.TakesInput() || path.empty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // The filter sits on the window itself, so the position is already in the window's
        // coordinates.
        dropped_(path, drop->position().toPoint());
        return true;
    }
    default:
        return false;
    }
}

} // namespace zarn::ui
