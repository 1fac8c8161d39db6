#pragma once
// Takes files dropped from a file manager on a dialog window. Only local
// files count: a drop of text, or of anything else, is refused and changes
// nothing. The window's own fields take no drops, so every drop reaches the
// window, and none while the dialog takes no input.

#include <functional>
#include <string>

#include <QObject>
#include <QPoint>

class QDropEvent;

namespace zarn::ui {

class Dialog;

class FileDrops : public QObject {
public:
    // `dropped` gets the first file's path and where it was dropped, in the window's coordinates.
    using Handler = std::function<void(const std::string& path, QPoint where)>;
    FileDrops(Dialog& dialog, Handler dropped);

    bool eventFilter(QObject* target, QEvent* event) override;

private:
    Dialog& dialog_;
    Handler dropped_;
};

// The path of the first local file a drop carries; empty when it carries none.
std::string DroppedFile(const QDropEvent& event);

} // namespace zarn::ui
