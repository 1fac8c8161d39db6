#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QVariant>
#include <QWidget>
#include <QtGlobal>

namespace zarn::ui {
namespace {

constexpr const char* ProgressRole = "zarnProgressBar";
constexpr const char* ProgressValue = "zarnProgressValue";

class ProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(Percent()) + QLatin1Char('%');
        return QAccessibleWidget::text(t);
    }

    // QAccessibleValueInterface
    QVariant currentValue() const override { return Percent(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    int Percent() const { return widget()->property(ProgressValue).toInt(); }
};

QAccessibleInterface* ProgressFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(ProgressRole).toBool())
        return new ProgressAccessible(widget);
    return nullptr;
}

AccessibilityListener& Listener()
{
    static AccessibilityListener listener;
    return listener;
}

void Send(QAccessibleEvent& event)
{
    if (Listener())
        Listener()(event);
    QAccessible::updateAccessibility(&event);
}

} // namespace

AccessibilityListener ListenToAccessibility(AccessibilityListener listener)
{
    AccessibilityListener previous = std::move(Listener());
    Listener() = std::move(listener);
    return previous;
}

void Announce(QWidget* label)
{
    if (!label)
        return;
    QAccessibleEvent named(label, QAccessible::NameChanged);
    Send(named);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(label, label->property("text").toString());
    Send(announcement);
#else
    // Without announcements, an alert from the label is what readers speak at once.
    QAccessibleEvent alert(label, QAccessible::Alert);
    Send(alert);
#endif
}

void AnnounceFocus()
{
    if (QWidget* focused = QApplication::focusWidget()) {
        QAccessibleEvent focus(focused, QAccessible::Focus);
        Send(focus);
    }
}

void PresentAsProgressBar(QWidget* widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(ProgressFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(ProgressRole, true);
    widget->setProperty(ProgressValue, 0);
}

void SetProgressValue(QWidget* widget, int percent)
{
    if (!widget || widget->property(ProgressValue).toInt() == percent)
        return;
    widget->setProperty(ProgressValue, percent);
    QAccessibleValueChangeEvent changed(widget, percent);
    Send(changed);
}

} // namespace zarn::ui
