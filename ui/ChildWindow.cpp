/*
 * Gives a dialog's child window a widget whose paint events call the owner's Paint. The object
 * enters itself in its dialog's list and leaves it when destroyed; the widget exists only from
 * Create on.
 */
#include "ui/ChildWindow.h"

#include <algorithm>

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "ui/Dialog.h"

namespace zarn::ui {

// The window of a ChildWindow: paints through the owner's hook.
class PaintSurface : public QWidget {
public:
    PaintSurface(ChildWindow& owner, QWidget* parent) : QWidget(parent), owner_(owner)
    {
        // Qt erases nothing beforehand, so paintEvent fills the background itself and RepaintOver
        // can leave the old picture standing.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

    void RepaintOver()
    {
        over_ = true;
        // repaint() paints before it returns, so the flag covers this one paint and no later one.
        repaint();
        over_ = false;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        if (!over_)
            painter.fillRect(event->rect(), palette().window());
        owner_.Paint(painter, event->rect());
    }

private:
    ChildWindow& owner_;
    bool over_ = false;
};

ChildWindow::ChildWindow(Dialog& parent, std::string title, int x, int y, int width, int height)
    : parent_(parent), title_(std::move(title)), geometry_(x, y, width, height)
{
    parent_.children_.push_back(this);
}

ChildWindow::~ChildWindow()
{
    auto& list = parent_.children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The pointer is null if the parent widget has already deleted the surface, so it is not
    // deleted twice.
    delete widget_.data();
}

void ChildWindow::Create(QWidget* parentWindow)
{
    auto* surface = new PaintSurface(*this, parentWindow);
    surface->setWindowTitle(QString::fromStdString(title_));
    surface->setGeometry(geometry_);
    surface->show();
    widget_ = surface;
}

void ChildWindow::MoveWindow(int x, int y, int width, int height, bool repaint)
{
    // Kept even without a widget, so that Create uses the latest place.
    geometry_ = QRect(x, y, width, height);
    if (!widget_)
        return;
    widget_->setGeometry(geometry_);
    if (repaint)
        widget_->repaint();
}

void ChildWindow::Repaint()
{
    if (auto* surface = static_cast<PaintSurface*>(widget_.data()))
        surface->RepaintOver();
}

} // namespace zarn::ui
