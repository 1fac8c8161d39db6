/*
 * Puts the progress box on the screen and keeps it painted while a step holds up the event loop.
 * Open comes first: it creates the window, waits for it to be exposed and starts sinceDrawn_,
 * which KeepDrawnNowAndThen uses to space out its calls of KeepDrawn.
 */
#include "ui/ProgressDialog.h"

#include <QDialog>
#include <QThread>
#include <QWindow>

#include "ui/ProgressGeometry.h"

namespace zarn {
namespace {

// QRect::right() is left + width - 1, so the excluded edges are computed from the size.
EdgeRect EdgesOf(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

constexpr int DrawnEveryMs = 40;
constexpr int ExposeWaitMs = 300;

} // namespace

ProgressDialog::ProgressDialog(ui::Dialog& parent) : ui::Dialog(&parent, "PROGRESS"), bar_(*this) {}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::SetupWindow()
{
    ui::Dialog::SetupWindow();
    QDialog* window = Window();
    QWidget* parentWindow = Parent() ? Parent()->Window() : nullptr;
    if (!parentWindow)
        return;
    Placement place = CentredOn(EdgesOf(parentWindow->frameGeometry()), EdgesOf(window->frameGeometry()));
    window->move(place.x, place.y);
}

bool ProgressDialog::Open(const std::string& text)
{
    if (!Create())
        return false;
    SetItemText(TextItem, text);
    if (bar_.Widget())
        bar_.Widget()->setAccessibleName(QString::fromStdString(text));
    // The step does not return to the event loop: wait for the window system here.
    QElapsedTimer waited;
    waited.start();
    QWindow* handle = Window()->windowHandle();
    KeepDrawn();
    // The wait is bounded, so a window that is never exposed delays the step by about 300 ms at
    // most.
    while (handle && !handle->isExposed() && waited.elapsed() < ExposeWaitMs) {
        QThread::msleep(2);
        KeepDrawn();
    }
    Window()->repaint();
    sinceDrawn_.start();
    return true;
}

void ProgressDialog::KeepDrawnNowAndThen()
{
    // Only the first call and each 64th look at the clock, which keeps calls from a tight loop
    // cheap.
    if ((++calls_ & 63) != 0 && calls_ != 1)
        return;
    if (sinceDrawn_.isValid() && sinceDrawn_.elapsed() < DrawnEveryMs)
        return;
    KeepDrawn();
    sinceDrawn_.restart();
}

} // namespace zarn
