#pragma once
// Ends a modal dialog on SIGTERM, SIGINT or SIGHUP as its close box does, once
// no command runs and no message box is up, so the program's clean-up at its
// end still happens (a desktop ending its session sends SIGTERM). A second
// signal ends the program at once.

#include <QObject>

class QSocketNotifier;

namespace zarn::ui {

class Dialog;

class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(Dialog& dialog);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void Received();
    void EndWhenIdle();

    Dialog& dialog_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace zarn::ui
