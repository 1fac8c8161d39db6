#pragma once
// Ends a modal dialog on SIGTERM, SIGINT or SIGHUP as its close box does, so
// the program's clean-up at its end still happens (a desktop ending its
// session sends SIGTERM). The signal requests a stop: a running step fails at
// its next chunk, open message boxes answer No or Cancel, file boxes and
// child dialogs are cancelled, and once the command has returned the dialog
// ends. Further signals change nothing.

#include <QObject>

class QSocketNotifier;

namespace zarn::ui {

class Dialog;

// Ends the process by the signal that ended the dialog, with its default action
// (status 128+N to a shell), once the clean-up is done; otherwise returns `status`.
int FinishBySignal(int status);

class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(Dialog& dialog);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void Received();
    void EndWhenIdle();
    void CloseModalBoxes();

    Dialog& dialog_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace zarn::ui
