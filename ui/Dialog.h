#pragma once
// A dialog object bound to a template by name. The window and its controls are
// built from the template when the dialog runs modally (Execute) or is created
// modelessly (Create); SetupWindow then runs once, binding the control objects
// and creating the child windows. Commands and notifications of the controls
// reach Command, which sees every one first; the default passes them to the
// responses registered by control id, and ends the dialog on commands 1 and 2
// (the close box sends 2). While a command runs, Esc and the close box (of
// the dialog or of its modeless box) call AskToStop instead.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "ui/DialogTemplate.h"
#include "ui/DialogUnits.h"

namespace zarn::ui {

class Control;
class ChildWindow;
class DialogWindow;

class Dialog {
public:
    Dialog(Dialog* parent, const std::string& templateName);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog modally (its parent takes no input meanwhile) and
    // returns the result it ended with; the window is gone afterwards.
    int Execute();
    // Builds and shows the window and returns at once; false when it failed.
    bool Create();
    // Ends the dialog with `result` (a modeless one is hidden).
    void End(int result);

    QDialog* Window() const;
    Dialog* Parent() const { return parent_; }
    const DialogTemplate& Template() const { return template_; }
    BaseUnits Units() const { return units_; }
    bool IsModeless() const { return modeless_; }

    // The first control with that id in template order; nullptr if none.
    QWidget* Item(int id) const;
    // The control windows in template order.
    const std::vector<QWidget*>& Items() const { return items_; }
    // The id of a control window, or -1.
    int IdOf(const QWidget* widget) const;
    std::string GetItemText(int id) const;
    void SetItemText(int id, const std::string& text);
    void EnableItem(int id, bool enable);
    bool IsItemEnabled(int id) const;

    // A command or notification from control `id`; ignored while a command runs.
    void Send(int id, int code);
    // True while a command runs: the window then takes no input and refuses to close.
    bool IsBusy() const { return busy_ > 0; }
    // False while a command runs or a modal child dialog is up.
    bool TakesInput() const { return busy_ == 0 && modalChildren_ == 0; }
    // Handles pending events while a command runs, so the windows stay drawn.
    // Input to a busy dialog is dropped, but Esc there calls AskToStop.
    static void KeepDrawn();
    // Esc or the close box while a command runs: a dialog whose commands can
    // be stopped asks whether to stop; by default nothing happens.
    virtual void AskToStop() {}

protected:
    // Binds the control objects to their windows and creates the child windows;
    // overrides call it first.
    virtual void SetupWindow();
    // Sees every command first; the default dispatches by id.
    virtual void Command(int id, int code);
    void Dispatch(int id, int code);
    // Makes the `nth` text label reading `text` (from 0, in template order)
    // name control `id`: its mnemonic focuses that control, and it labels the
    // control for assistive tools.
    void LinkLabel(const std::string& text, int id, int nth = 0);

    using Response = std::function<void(int code)>;
    void Respond(int id, Response response);

private:
    friend class Control;
    friend class ChildWindow;
    friend class DialogWindow;

    void BuildWindow();
    void FocusChanged(QWidget* old, QWidget* now);
    void CloseRequested();
    int DefaultButtonId() const;

    Dialog* parent_;
    const DialogTemplate& template_;
    BaseUnits units_;
    QPointer<DialogWindow> window_;
    std::vector<QWidget*> items_;  // in template order
    std::vector<Control*> controls_;
    std::vector<ChildWindow*> children_;
    std::map<int, Response> responses_;
    int textPercent_ = 100;  // the labels' text size, in percent of the dialog font
    int busy_ = 0;
    int modalChildren_ = 0;
    bool modeless_ = false;
};

} // namespace zarn::ui
