/*
 * Connects a dialog's control objects with the Qt widgets behind them. A control enters itself in
 * its dialog's list when constructed and gets its widget later through Bind. Until then, or with a
 * widget of another type, reads give empty or zero values and changes to the widget do nothing.
 * Edit remembers its limit and masking, so both can be set before the widget exists.
 */
#include "ui/Controls.h"

#include <algorithm>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QValidator>

#include "ui/Dialog.h"

namespace zarn::ui {
namespace {

// Keeps a text within a number of UTF-8 bytes, cutting at a character boundary.
class ByteLimit : public QValidator {
public:
    ByteLimit(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}

    // Shortens the input in place instead of refusing it, so the answer is always Acceptable. With
    // 4 bytes allowed, "abcé" needs 3 + 2 = 5 and is cut to "abc".
    State validate(QString& input, int& pos) const override
    {
        int bytes = 0;
        qsizetype i = 0;
        while (i < input.size()) {
            // A surrogate pair is taken as one step, so a character outside the basic plane is
            // kept or dropped whole.
            qsizetype step = input[i].isHighSurrogate() && i + 1 < input.size() ? 2 : 1;
            int length = static_cast<int>(input.mid(i, step).toUtf8().size());
            if (bytes + length > maxBytes_)
                break;
            bytes += length;
            i += step;
        }
        if (i < input.size()) {
            input.truncate(i);
            // The cursor must not stay behind the new end of the text.
            pos = std::min(pos, static_cast<int>(i));
        }
        return Acceptable;
    }

private:
    int maxBytes_;
};

} // namespace

Control::Control(Dialog& dialog, int id) : dialog_(dialog), id_(id) { dialog_.controls_.push_back(this); }

Control::~Control()
{
    auto& list = dialog_.controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Control::Enable(bool enable)
{
    if (widget_)
        widget_->setEnabled(enable);
}

bool Control::IsEnabled() const { return widget_ && widget_->isEnabled(); }

Edit::Edit(Dialog& dialog, int id, int limit) : Control(dialog, id), limit_(limit) {}

void Edit::Bind(QWidget* widget)
{
    Control::Bind(widget);
    if (QLineEdit* edit = LineEdit()) {
        // One byte less than the limit is allowed: 80 gives 79, and a limit of 0 or 1 allows no
        // text. The edit owns the validator.
        edit->setValidator(new ByteLimit(std::max(limit_ - 1, 0), edit));
        // Only turns masking on, so a password style set from the template survives.
        if (masked_)
            edit->setEchoMode(QLineEdit::Password);
    }
}

void Edit::SetLimit(int limit)
{
    if (limit == limit_)
        return;
    limit_ = limit;
    if (QLineEdit* edit = LineEdit()) {
        // The old validator belongs to the edit and would otherwise stay until the edit is
        // destroyed.
        delete edit->validator();
        auto* validator = new ByteLimit(std::max(limit_ - 1, 0), edit);
        edit->setValidator(validator);
        QString text = edit->text();
        int pos = static_cast<int>(text.size());
        // A new validator does not touch text already entered, so that text is shortened by hand.
        validator->validate(text, pos);
        // Setting the text only when it was cut avoids a needless change signal and cursor jump.
        if (text != edit->text())
            edit->setText(text);
    }
}

QLineEdit* Edit::LineEdit() const { return qobject_cast<QLineEdit*>(Widget()); }

std::string Edit::Text() const
{
    QLineEdit* edit = LineEdit();
    return edit ? edit->text().toStdString() : std::string();
}

void Edit::SetText(const std::string& text)
{
    if (QLineEdit* edit = LineEdit())
        edit->setText(QString::fromStdString(text));
}

void Edit::SetMasked(bool masked)
{
    masked_ = masked;
    if (QLineEdit* edit = LineEdit())
        edit->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

QCheckBox* CheckBox::Box() const { return qobject_cast<QCheckBox*>(Widget()); }

int CheckBox::State() const
{
    QCheckBox* box = Box();
    return box && box->isChecked() ? 1 : 0;
}

void CheckBox::SetState(int state)
{
    // Only 1 checks the box; any other state clears it.
    if (QCheckBox* box = Box())
        box->setChecked(state == 1);
}

QListWidget* ListBox::List() const { return qobject_cast<QListWidget*>(Widget()); }

void ListBox::Clear()
{
    if (QListWidget* list = List())
        list->clear();
}

int ListBox::Append(const std::string& line)
{
    QListWidget* list = List();
    // A full list refuses the line and keeps those it has; the caller learns of it from
    // ErrorSpace.
    if (!list || list->count() >= Capacity)
        return ErrorSpace;
    list->addItem(QString::fromStdString(line));
    // The new line's index: the sixth line gives 5.
    return list->count() - 1;
}

int ListBox::Count() const
{
    QListWidget* list = List();
    return list ? list->count() : 0;
}

std::string ListBox::Line(int index) const
{
    QListWidget* list = List();
    // Qt returns null for an index out of range, which becomes an empty line below.
    QListWidgetItem* item = list ? list->item(index) : nullptr;
    return item ? item->text().toStdString() : std::string();
}

} // namespace zarn::ui
