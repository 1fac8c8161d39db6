/*
 * Builds the Qt widget for each kind of template control and shrinks label texts to fit their
 * boxes. CreateControlWidget picks a builder by the control's kind, then applies focus, enabled
 * and visible state in one place for all of them. The fitting functions come later, on finished
 * labels: FittingPercent only measures, SetTextPercent sets the font, and FitLabelText does both.
 */
#include "ui/ControlWidgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/Translation.h"
#include "ui/DialogLook.h"
#include "ui/Icons.h"
#include "ui/WindowStyles.h"

namespace zarn::ui {
namespace {

// A control shows its template text in the user's language.
QString Text(const ControlTemplate& control) { return QString::fromStdString(platform::Translate(control.text)); }

QWidget* PushButton(const ControlTemplate& control, QWidget* parent, bool bold)
{
    auto* button = new QPushButton(Text(control), parent);
    // Without this, a button in a Qt dialog would become the default one as it gets the focus.
    button->setAutoDefault(false);
    // The button type is a number within the masked bits, not a flag of its own, so it is masked
    // and compared whole.
    button->setDefault((control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    if (bold) {
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
        // Measured in bold: the text keeps a character's margin on either side.
        const QFontMetrics metrics(font);
        // The mnemonic mark is not drawn as a character, so it must not count towards the width.
        const QString shown = QString(button->text()).remove(QLatin1Char('&'));
        button->setMinimumWidth(metrics.horizontalAdvance(shown) + 2 * metrics.averageCharWidth());
    }
    return button;
}

QWidget* Label(const ControlTemplate& control, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    Qt::Alignment horizontal = Qt::AlignLeft;
    if ((control.style & SS_TYPEMASK) == SS_CENTER)
        horizontal = Qt::AlignHCenter;
    else if ((control.style & SS_TYPEMASK) == SS_RIGHT)
        horizontal = Qt::AlignRight;
    label->setAlignment(horizontal | Qt::AlignTop);
    if (control.style & WS_BORDER) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setLineWidth(1);
        // Replaces the top alignment set above: text in a bordered box is centred vertically.
        label->setAlignment(horizontal | Qt::AlignVCenter);
    }
    label->setText(Text(control));
    return label;
}

QWidget* IconLabel(const ControlTemplate& control, QWidget* parent)
{
    // An icon shows at its own size, whatever the template says.
    auto* label = new QLabel(parent);
    // For an icon, the template's text names the picture to load and is not shown.
    label->setPixmap(LoadIcon(control.text).pixmap(32, 32));
    label->setMinimumSize(32, 32);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget* WhiteRect(const ControlTemplate& control, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    // White under the dialog look; the field colours of a chosen style.
    QPalette palette = frame->palette();
    // Field background and text colours are taken together, so the two still match under a chosen
    // style.
    palette.setColor(QPalette::Window, UsesDialogPalette() ? QColor(Qt::white) : palette.color(QPalette::Base));
    palette.setColor(QPalette::WindowText, UsesDialogPalette() ? QColor(Qt::black) : palette.color(QPalette::Text));
    frame->setPalette(palette);
    frame->setAutoFillBackground(true);
    if (control.style & WS_BORDER)
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    return frame;
}

QWidget* LineEdit(const ControlTemplate& control, QWidget* parent)
{
    // ES_LOWERCASE is not applied: a lower-cased name names another file here.
    auto* edit = new QLineEdit(parent);
    edit->setFrame((control.style & WS_BORDER) != 0);
    if (control.style & ES_RIGHT)
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else if (control.style & ES_CENTER)
        edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    if (control.style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QWidget* List(const ControlTemplate& control, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy((control.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // QListWidget has a frame by default, so it must be turned off when the template asks for no
    // border.
    list->setFrameStyle((control.style & WS_BORDER) ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    return list;
}

} // namespace

// Tries sizes from `largest` down and returns the first that fits, without changing the label.
// From 100 it measures 100, 95, 90 and 85; 80 is the floor and is returned unmeasured, even if the
// text is still too long. A font sized in pixels reports a point size of -1, so `largest` comes
// back as it was.
int FittingPercent(const QLabel& label, int largest)
{
    // Starts from the parent's font, not the label's, which may already be reduced: 90 percent
    // applied twice would give 81.
    QFont font = label.parentWidget() ? label.parentWidget()->font() : label.font();
    const qreal full = font.pointSizeF();
    // A label draws '&' as a mnemonic only when it has a buddy; otherwise the character is visible
    // and must be measured.
    const QString text = QString(label.text()).remove(label.buddy() ? QStringLiteral("&") : QString());
    const QRect box = label.contentsRect();
    int percent = largest;
    for (; percent > 80 && full > 0; percent -= 5) {
        font.setPointSizeF(full * percent / 100);
        const QFontMetrics metrics(font);
        // A box lower than two lines cannot hold wrapped text, so there the width decides. With a
        // line spacing of 15, a box 28 high counts as one line, and one 30 high is measured with
        // wrapping.
        const bool oneLine = box.height() < 2 * metrics.lineSpacing();
        const bool fits = oneLine ? metrics.horizontalAdvance(text) <= box.width()
                                  : metrics.boundingRect(box, Qt::TextWordWrap, text).height() <= box.height();
        if (fits)
            break;
    }
    return percent;
}

// The percentage always refers to the parent's font, so repeated calls do not add up and 100
// restores the full size.
void SetTextPercent(QLabel& label, int percent)
{
    QFont font = label.parentWidget() ? label.parentWidget()->font() : label.font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * percent / 100);
    label.setFont(font);
}

void FitLabelText(QLabel& label, int largest) { SetTextPercent(label, FittingPercent(label, largest)); }

bool TakesFocus(const ControlTemplate& control)
{
    switch (KindOf(control)) {
    case ControlKind::PushButton:
    case ControlKind::BorButton:
    case ControlKind::CheckBox:
    case ControlKind::Edit:
    case ControlKind::ListBox:
        return true;
    default:
        return false;
    }
}

QWidget* CreateControlWidget(const ControlTemplate& control, QWidget* parent)
{
    QWidget* widget = nullptr;
    switch (KindOf(control)) {
    case ControlKind::PushButton: widget = PushButton(control, parent, false); break;
    case ControlKind::BorButton: widget = PushButton(control, parent, true); break;
    case ControlKind::CheckBox: widget = new QCheckBox(Text(control), parent); break;
    case ControlKind::Edit: widget = LineEdit(control, parent); break;
    case ControlKind::Text: widget = Label(control, parent); break;
    case ControlKind::Icon: widget = IconLabel(control, parent); break;
    case ControlKind::WhiteRect: widget = WhiteRect(control, parent); break;
    case ControlKind::ListBox: widget = List(control, parent); break;
    case ControlKind::Shade: widget = new ShadeFrame(parent); break;
    case ControlKind::Unknown: widget = new QWidget(parent); break;
    }
    // A control without WS_TABSTOP can still be focused by a click, but Tab passes it by.
    if (TakesFocus(control))
        widget->setFocusPolicy((control.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    else
        widget->setFocusPolicy(Qt::NoFocus);
    widget->setEnabled((control.style & WS_DISABLED) == 0);
    // Hiding a widget explicitly keeps it hidden when its parent is shown; a visible one appears
    // together with the parent.
    widget->setVisible((control.style & WS_VISIBLE) != 0);
    return widget;
}

} // namespace zarn::ui
