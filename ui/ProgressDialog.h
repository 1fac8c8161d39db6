#pragma once
// The progress box: a modeless dialog on "PROGRESS" without a title bar,
// centred on its parent, showing the step's text and owning its bar. It is
// shown without taking the focus and kept drawn while the step runs.

#include <QElapsedTimer>

#include "ui/Dialog.h"
#include "ui/ProgressBar.h"

namespace zarn {

class ProgressDialog : public ui::Dialog {
public:
    static constexpr int TextItem = 201;

    explicit ProgressDialog(ui::Dialog& parent);
    ~ProgressDialog() override;

    ProgressBar& Bar() { return bar_; }
    // Creates the window with `text` and waits until it is on the screen and drawn.
    bool Open(const std::string& text);
    // Lets the window system's paint requests through every few hundredths of a second.
    void KeepDrawnNowAndThen();

protected:
    // Centres the box on its parent.
    void SetupWindow() override;

private:
    ProgressBar bar_;
    QElapsedTimer sinceDrawn_;
    unsigned calls_ = 0;
};

} // namespace zarn
