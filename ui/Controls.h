#pragma once
// Control objects bound to a dialog item by number. They exist before the
// dialog's window; SetupWindow binds them to their control windows.

#include <string>

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace zarn::ui {

class Dialog;

class Control {
public:
    Control(Dialog& dialog, int id);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    int Id() const { return id_; }
    QWidget* Widget() const { return widget_; }
    void Enable(bool enable);
    bool IsEnabled() const;

protected:
    friend class Dialog;
    virtual void Bind(QWidget* widget) { widget_ = widget; }

    Dialog& dialog_;

private:
    int id_;
    QPointer<QWidget> widget_;
};

// A single-line edit; `limit` counts a terminator, so the user can type at
// most limit - 1 bytes (UTF-8, cut at a character boundary).
class Edit : public Control {
public:
    Edit(Dialog& dialog, int id, int limit);
    int Limit() const { return limit_; }
    // A new limit; a longer text is cut to it at a character boundary.
    void SetLimit(int limit);
    std::string Text() const;
    void SetText(const std::string& text);
    // Shows what is typed as bullets.
    void SetMasked(bool masked);
    QLineEdit* LineEdit() const;

protected:
    void Bind(QWidget* widget) override;

private:
    int limit_;
    bool masked_ = false;
};

class CheckBox : public Control {
public:
    using Control::Control;
    // 1 ticked, 0 not.
    int State() const;
    void SetState(int state);
    QCheckBox* Box() const;
};

// A list of lines with a finite capacity; not sorted, sends no notifications.
class ListBox : public Control {
public:
    static constexpr int Capacity = 5000;
    static constexpr int ErrorSpace = -2;

    using Control::Control;
    void Clear();
    // The index of the new last line, or ErrorSpace when the box is full.
    int Append(const std::string& line);
    int Count() const;
    std::string Line(int index) const;
    QListWidget* List() const;
};

} // namespace zarn::ui
