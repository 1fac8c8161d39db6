/*
 * Builds a Qt window from a dialog template and turns what happens in it into numbered commands.
 * Button clicks, edits, focus changes, Enter, Esc and the close box end up in Send, which lets one
 * command run at a time and passes it to Command, then Dispatch, then the registered response.
 * While a command or a modal child runs, a filter on the whole application drops input to the
 * dialog. The entries of items_ and template_.controls run in parallel, so an index into one
 * serves for the other.
 */
#include "ui/Dialog.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcutEvent>
#include <QStyle>

#include "platform/Translation.h"
#include "ui/ChildWindow.h"
#include "ui/ControlWidgets.h"
#include "ui/Controls.h"
#include "ui/DialogLook.h"
#include "ui/WindowStyles.h"

namespace zarn::ui {
namespace {

// WS_CAPTION is WS_BORDER | WS_DLGFRAME: a title bar needs both.
bool HasCaption(const DialogTemplate& dialog) { return (dialog.style & WS_CAPTION) == WS_CAPTION; }

} // namespace

// The dialog's window: hands keys, closing and painting back to its Dialog.
class DialogWindow : public QDialog {
public:
    DialogWindow(Dialog& owner, QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags), owner_(owner) {}
    Dialog& Owner() const { return owner_; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter on the number pad carries KeypadModifier, so that modifier is masked out; Enter or
        // Esc with Ctrl, Alt or Shift is not handled here.
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            // Enter presses the focused push button, otherwise the default one; the focus stays.
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            int id = focused ? owner_.IdOf(focused) : owner_.DefaultButtonId();
            // DefaultButtonId can return 1 without the template having such a control. The command
            // is then still sent; only a button that exists and is disabled holds it back.
            QWidget* button = owner_.Item(id);
            if (!button || button->isEnabled())
                owner_.Send(id, BN_CLICKED);
            return;
        }
        if (plain && event->key() == Qt::Key_Escape) {
            owner_.Send(2, BN_CLICKED);
            return;
        }
        // Skips QDialog's own handler on purpose: its treatment of Enter and Esc would click a
        // button or reject the dialog without going through Send.
        QWidget::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        // Qt's own close is refused every time. The window goes away only when the command that
        // CloseRequested sends leads to End.
        event->ignore();
        owner_.CloseRequested();
    }

    void paintEvent(QPaintEvent*) override
    {
        if (!HasCaption(owner_.Template()))
            PaintPopupFrame(*this);
    }

private:
    Dialog& owner_;
};

namespace {

// ShortcutOverride and Shortcut count as input beside the plain keys; otherwise a mnemonic could
// still press a button of a blocked dialog.
bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

// Drops input to a dialog whose command or modal child runs, and to its modeless boxes.
class InputBlocker : public QObject {
public:
    // Installed on the application, so it sees the events of every object and must let through
    // whatever is not input to a widget inside a DialogWindow.
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (!IsInput(event->type()) || !target->isWidgetType())
            return false;
        // DialogWindow has no Q_OBJECT, so qobject_cast cannot be used to recognise it.
        auto* window = dynamic_cast<DialogWindow*>(static_cast<QWidget*>(target)->window());
        if (!window)
            return false;
        Dialog& dialog = window->Owner();
        // A modeless box is blocked together with its parent: it has no running command itself,
        // but its buttons must not act while the parent's command runs.
        const bool dropped =
            !dialog.TakesInput() || (dialog.IsModeless() && dialog.Parent() && !dialog.Parent()->TakesInput());
        if (dropped && event->type() == QEvent::KeyPress && dialog.IsBusy()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
                dialog.AskToStop();
        }
        return dropped;
    }
};

// A button's mnemonic takes the focus to the button and then presses it, as a
// click does: a name field is left before the command runs.
class MnemonicPress : public QObject {
public:
    using QObject::QObject;
    // Returning true keeps the button's own shortcut handling from pressing it a second time. An
    // ambiguous mnemonic, shared by several widgets, is left to Qt.
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut || static_cast<QShortcutEvent*>(event)->isAmbiguous())
            return false;
        auto* button = static_cast<QAbstractButton*>(target);
        if (button->focusPolicy() != Qt::NoFocus)
            button->setFocus(Qt::ShortcutFocusReason);
        // Checked only after the focus has moved: leaving an edit sends EN_KILLFOCUS at once, and
        // its response may disable or hide this very button.
        if (button->isEnabled() && button->isVisible())
            button->click();
        return true;
    }
};

// A label's mnemonic moves the focus to its buddy and presses nothing, even
// when the buddy is a button.
class LabelMnemonic : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        QWidget* buddy = static_cast<QLabel*>(target)->buddy();
        if (buddy && buddy->isEnabled() && buddy->isVisible() && buddy->focusPolicy() != Qt::NoFocus)
            buddy->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
};

// A doubled ampersand is a literal one and is skipped as a pair. In "Save && &Exit" the pair at 5
// and 6 is passed over and the ampersand at 8, before the E, gives true. A lone ampersand at the
// end does not count.
bool HasMnemonic(const std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return true;
        ++i;
    }
    return false;
}

void InstallInputBlocker()
{
    // The application owns the filter, and the QPointer clears itself when that is destroyed, so a
    // later application object gets a new filter while repeated calls under the same one add none.
    static QPointer<InputBlocker> blocker;
    if (!blocker && qApp) {
        blocker = new InputBlocker;
        blocker->setParent(qApp);
        qApp->installEventFilter(blocker);
    }
}

// Under a chosen style, vertical units tall enough that a field and a push
// button of the templates' usual heights (12 and 14 units) hold their text as
// that style draws them; the dialog grows taller instead of cutting it.
BaseUnits RoomyUnits(BaseUnits units, QWidget* window)
{
    if (UsesDialogPalette())
        return units;
    // Both probes are children of the window, so they are measured in its font; they are destroyed
    // on return, before the real controls are made.
    const QLineEdit edit(window);
    const QPushButton button(QStringLiteral("Xg"), window);
    // Eight vertical units make cy pixels, so a field of 12 units is 12 * cy / 8 high; the + 11
    // and + 13 round up. A field needing 24 pixels gives (192 + 11) / 12 = 16, and 12 * 16 / 8 is
    // 24 again. A button needing 30 gives 18, hence 31 pixels, or 32 rounded.
    units.cy = std::max({units.cy, (edit.sizeHint().height() * 8 + 11) / 12, (button.sizeHint().height() * 8 + 13) / 14});
    return units;
}

Qt::WindowFlags FlagsOf(const DialogTemplate& dialog)
{
    // A dialog without a title bar becomes a frameless tool window that never takes the focus from
    // the window the user works in.
    if (!HasCaption(dialog))
        return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    // CustomizeWindowHint switches off Qt's default title bar buttons, so a close button appears
    // only with WS_SYSMENU.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (dialog.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

} // namespace

// template_ is a reference into FindTemplate's cache, which keeps its entries until the program
// ends. An unknown name aborts there, so a constructed Dialog has a template.
Dialog::Dialog(Dialog* parent, const std::string& templateName)
    : parent_(parent), template_(FindTemplate(templateName))
{
}

// Deleting the window deletes its control widgets too. If a parent window already took it along,
// window_ is null and nothing happens.
Dialog::~Dialog() { delete window_.data(); }

QDialog* Dialog::Window() const { return window_; }

// The order matters: the units come from the window's font, the widgets need the units,
// connections and text size need the widgets, and SetupWindow may rely on all of them.
void Dialog::BuildWindow()
{
    InstallInputBlocker();
    QWidget* parentWindow = parent_ ? parent_->Window() : nullptr;
    auto* window = new DialogWindow(*this, parentWindow, FlagsOf(template_));
    window_ = window;
    window->setWindowTitle(QString::fromStdString(platform::Translate(template_.caption)));
    if (UsesDialogPalette())
        window->setPalette(DialogPalette());
    window->setAutoFillBackground(true);
    if (!HasCaption(template_))
        window->setAttribute(Qt::WA_ShowWithoutActivating);
    units_ = RoomyUnits(BaseUnitsOf(window->font()), window);
    QRect client = UnitsToPixels(units_, template_.x, template_.y, template_.width, template_.height);
    window->setFixedSize(client.size());
    // The template's position counts from the parent window's top left corner, or from the
    // screen's when there is no parent.
    window->move(parentWindow ? parentWindow->mapToGlobal(client.topLeft()) : client.topLeft());

    items_.clear();
    for (const ControlTemplate& control : template_.controls) {
        QWidget* widget = CreateControlWidget(control, window);
        QRect place = UnitsToPixels(units_, control.x, control.y, control.width, control.height);
        // A control that needs more room than its template gives grows about its centre.
        const int width = std::max(place.width(), widget->minimumWidth());
        // For example, a control at left 100 and 40 wide whose minimum is 52 moves to left 94 with
        // width 52. Only the width is centred; extra height goes downwards.
        widget->setGeometry(place.left() - (width - place.width()) / 2, place.top(), width,
                            std::max(place.height(), widget->minimumHeight()));
        items_.push_back(widget);
    }
    // Under a chosen style, a check box whose text its larger box would cut
    // grows to the right, into room a button beside it can spare.
    for (QWidget* widget : items_) {
        auto* check = qobject_cast<QCheckBox*>(widget);
        if (!check || UsesDialogPalette())
            continue;
        // The room needed is the box, the gap, the text without its mnemonic mark and 2 spare
        // pixels.
        const int needed = check->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check) +
                           check->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, check) +
                           check->fontMetrics().horizontalAdvance(QString(check->text()).remove(QLatin1Char('&'))) + 2;
        if (needed <= widget->width())
            continue;
        QRect grown = widget->geometry();
        grown.setWidth(needed);
        for (QWidget* other : items_) {
            const QRect place = other->geometry();
            if (other == widget || !qobject_cast<QAbstractButton*>(other) || !place.intersects(grown) ||
                place.left() <= grown.left())
                continue;
            const int room = std::max(other->minimumWidth(), other->sizeHint().width());
            // The neighbour keeps its right edge and gives up room on its left, down to the width
            // it needs. Say the check box would reach 109 and the button spans 90 to 149 and needs
            // 50: the button starts at min(111, 99) = 99 and the check box ends at 97.
            const int left = std::min(grown.right() + 2, place.right() - room);
            other->setGeometry(QRect(QPoint(std::max(left, place.left()), place.top()), place.bottomRight()));
            grown.setRight(std::min(grown.right(), other->geometry().left() - 2));
        }
        widget->setGeometry(grown);
    }
    // Frames stay beneath the controls they surround.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (KindOf(template_.controls[i]) == ControlKind::Shade)
            items_[i]->lower();

    for (std::size_t i = 0; i < items_.size(); ++i) {
        const ControlTemplate& control = template_.controls[i];
        const int id = control.id;
        QWidget* widget = items_[i];
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // With the window as context object, the connection ends when the window is deleted.
            QObject::connect(button, &QAbstractButton::clicked, window, [this, id] { Send(id, BN_CLICKED); });
            button->installEventFilter(new MnemonicPress(button));
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // textEdited fires for the user's typing only, so SetItemText from within the program
            // raises no EN_CHANGE.
            QObject::connect(edit, &QLineEdit::textEdited, window, [this, id] { Send(id, EN_CHANGE); });
        } else if (auto* label = qobject_cast<QLabel*>(widget);
                   label && KindOf(control) == ControlKind::Text && !(control.style & SS_NOPREFIX)) {
            // A label's mnemonic focuses the next tab stop in template order.
            label->installEventFilter(new LabelMnemonic(label));
            for (std::size_t j = i + 1; j < items_.size() && HasMnemonic(control.text); ++j) {
                if (TakesFocus(template_.controls[j]) && (template_.controls[j].style & WS_TABSTOP)) {
                    label->setBuddy(items_[j]);
                    break;
                }
            }
        }
    }
    // One text size for the whole dialog: the largest at which every label fits.
    textPercent_ = 100;
    // Two passes, since the common size is known only once every text label has been measured;
    // starting from 100, it can only shrink.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (auto* label = qobject_cast<QLabel*>(items_[i]); label && KindOf(template_.controls[i]) == ControlKind::Text)
            textPercent_ = std::min(textPercent_, FittingPercent(*label));
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (auto* label = qobject_cast<QLabel*>(items_[i]); label && KindOf(template_.controls[i]) == ControlKind::Text)
            SetTextPercent(*label, textPercent_);
    // This signal covers the whole application, so FocusChanged sorts out the changes that concern
    // this window.
    QObject::connect(qApp, &QApplication::focusChanged, window,
                     [this](QWidget* old, QWidget* now) { FocusChanged(old, now); });

    // Runs before the focus is placed, so controls that an override hides or disables are passed
    // over below.
    SetupWindow();
    // The focus starts on the first tab stop that is shown and enabled, not on the default button.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // isHidden, not isVisible: the window is not shown yet, so no control would count as
        // visible.
        if ((template_.controls[i].style & WS_TABSTOP) && !items_[i]->isHidden() && items_[i]->isEnabled()) {
            items_[i]->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void Dialog::LinkLabel(const std::string& text, int id, int nth)
{
    // Labels are matched by the text in the template, so a text set later with SetItemText does
    // not matter. With nth = 1 the first match only counts down to 0 and the second is linked;
    // without enough matches nothing changes.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(items_[i]);
        if (!label || KindOf(template_.controls[i]) != ControlKind::Text || template_.controls[i].text != text)
            continue;
        if (nth-- == 0) {
            label->setBuddy(Item(id));
            return;
        }
    }
}

void Dialog::SetupWindow()
{
    // A control object whose id the template lacks is bound to null.
    for (Control* control : controls_)
        control->Bind(Item(control->Id()));
    for (ChildWindow* child : children_)
        child->Create(window_);
    // A second loop, so that every child window has been created before the first one's
    // SetupWindow runs.
    for (ChildWindow* child : children_)
        child->SetupWindow();
}

int Dialog::Execute()
{
    modeless_ = false;
    if (!window_)
        BuildWindow();
    window_->setWindowModality(Qt::ApplicationModal);
    // Makes the parent's TakesInput false until exec returns; a count, so it combines with the
    // parent's own running command.
    if (parent_)
        ++parent_->modalChildren_;
    int result = window_->exec();
    if (parent_)
        --parent_->modalChildren_;
    // The result has been read by now. A later Execute finds no window and builds a fresh one,
    // running SetupWindow again.
    delete window_.data();
    return result;
}

bool Dialog::Create()
{
    modeless_ = true;
    // A modeless dialog hidden by End still has its window, so creating it again shows the same
    // controls with their contents and does not repeat SetupWindow.
    if (!window_)
        BuildWindow();
    window_->show();
    return window_ != nullptr;
}

void Dialog::End(int result)
{
    if (!window_)
        return;
    if (modeless_) {
        window_->setResult(result);
        window_->hide();
    } else {
        // Ends the exec loop, but the window lives until Execute deletes it, so a command may
        // still read its controls after calling End.
        window_->done(result);
    }
}

QWidget* Dialog::Item(int id) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (template_.controls[i].id == id)
            return items_[i];
    return nullptr;
}

int Dialog::IdOf(const QWidget* widget) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == widget)
            return template_.controls[i].id;
    return -1;
}

std::string Dialog::GetItemText(int id) const
{
    QWidget* widget = Item(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text().toStdString();
    return {};
}

void Dialog::SetItemText(int id, const std::string& text)
{
    QWidget* widget = Item(id);
    const QString value = QString::fromStdString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(value);
    else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
        // The new text may be longer than the one measured in BuildWindow, so the label is fitted
        // again, starting from the dialog's common size.
        FitLabelText(*label, textPercent_);
    }
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(value);
}

void Dialog::EnableItem(int id, bool enable)
{
    if (QWidget* widget = Item(id))
        widget->setEnabled(enable);
}

bool Dialog::IsItemEnabled(int id) const
{
    QWidget* widget = Item(id);
    return widget && widget->isEnabled();
}

int Dialog::DefaultButtonId() const
{
    // The button type is a number in the low style bits, not a flag, hence the mask. Without a
    // default button the answer is 1, the command that ends the dialog unless a response takes it.
    for (const ControlTemplate& control : template_.controls) {
        ControlKind kind = KindOf(control);
        if ((kind == ControlKind::PushButton || kind == ControlKind::BorButton) &&
            (control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return control.id;
    }
    return 1;
}

void Dialog::Send(int id, int code)
{
    // Commands do not nest, and what arrives meanwhile is dropped, not queued: a response that
    // moves the focus out of an edit triggers no EN_KILLFOCUS command. The count belongs to this
    // dialog alone, so a modal child run from a command handles its own.
    if (IsBusy())
        return;
    ++busy_;
    Command(id, code);
    --busy_;
}

void Dialog::Command(int id, int code) { Dispatch(id, code); }

void Dialog::Dispatch(int id, int code)
{
    auto it = responses_.find(id);
    if (it != responses_.end()) {
        // An id registered with an empty response swallows its commands. Registering 1 or 2 also
        // removes their default, so such a response must call End itself to close the dialog.
        if (it->second)
            it->second(code);
        return;
    }
    if (id == 1 || id == 2)
        End(id);
}

void Dialog::Respond(int id, Response response) { responses_[id] = std::move(response); }

void Dialog::FocusChanged(QWidget* old, QWidget* now)
{
    // Leaving an edit means the focus goes to another control of this dialog.
    if (!old || !now || now->window() != window_ || old->window() != window_)
        return;
    if (qobject_cast<QLineEdit*>(old)) {
        int id = IdOf(old);
        // An edit that is not one of the template's controls has no id, and leaving it sends
        // nothing.
        if (id != -1)
            Send(id, EN_KILLFOCUS);
    }
}

void Dialog::CloseRequested()
{
    if (IsBusy())
        AskToStop();
    else if (modeless_ && parent_ && parent_->IsBusy())
        parent_->AskToStop();
    else
        Send(2, BN_CLICKED);
}

// Input events are delivered here as well; InputBlocker and the check in Send keep them from
// starting a second command.
void Dialog::KeepDrawn() { QCoreApplication::processEvents(); }

} // namespace zarn::ui
