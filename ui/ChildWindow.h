#pragma once
// A generic child window of a dialog, with its own set-up and paint hooks.
// The dialog creates it after its own window, at the given place and size in
// pixels, and runs SetupWindow once it exists.

#include <string>

#include <QPointer>
#include <QWidget>
#include <QRect>

class QPainter;

namespace zarn::ui {

class Dialog;

class ChildWindow {
public:
    ChildWindow(Dialog& parent, std::string title, int x, int y, int width, int height);
    virtual ~ChildWindow();
    ChildWindow(const ChildWindow&) = delete;
    ChildWindow& operator=(const ChildWindow&) = delete;

    QWidget* Widget() const { return widget_; }
    const std::string& Title() const { return title_; }
    QRect Geometry() const { return geometry_; }
    // Moves the window; with `repaint` it is redrawn, background first.
    void MoveWindow(int x, int y, int width, int height, bool repaint);
    // Paints the window at once, over what it shows now (no background first).
    void Repaint();

protected:
    friend class Dialog;
    friend class PaintSurface;
    // Runs once the window exists.
    virtual void SetupWindow() {}
    // Paints the window; `area` is the part to draw. When the window system
    // asks for the paint, the area shows the parent's face colour beforehand.
    virtual void Paint(QPainter& painter, const QRect& area) = 0;

    Dialog& parent_;

private:
    void Create(QWidget* parentWindow);

    std::string title_;
    QRect geometry_;
    QPointer<QWidget> widget_;
};

} // namespace zarn::ui
