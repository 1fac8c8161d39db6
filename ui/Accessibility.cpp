/*
 * Reports new texts, focus and progress to assistive tools as Qt accessibility events. Plain
 * widgets are marked with dynamic properties or an object name, and a factory registered with Qt
 * reads those marks to choose their accessible interface. The text and the percentage live in the
 * widget's properties, so the interfaces look them up when asked and keep no copy. Events sent
 * from here pass through Send, which shows them to the listener before Qt.
 */
#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QVariant>
#include <QWidget>
#include <QtGlobal>

namespace zarn::ui {
namespace {

// Property keys and an object name shared by the code that marks a widget and the factory and
// interfaces that read the marks; both sides must use the same string.
constexpr const char* ProgressRole = "zarnProgressBar";
constexpr const char* ProgressValue = "zarnProgressValue";
constexpr const char* AnnouncerName = "zarnAnnouncer";
constexpr const char* AnnouncedText = "zarnAnnounced";

// A notification that shows the text announced last: screen readers speak a
// notification as it shows, whichever window has the focus.
class AnnouncerAccessible : public QAccessibleWidget {
public:
    explicit AnnouncerAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->property(AnnouncedText).toString();
        return QAccessibleWidget::text(t);
    }
};

class ProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

    // Qt finds the value interface only through this call. The cast matters: the second base class
    // lies at another address than the object's start, and a void pointer cannot correct that
    // later.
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
    // The bar only displays progress, so a value set by an assistive tool is ignored.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    int Percent() const { return widget()->property(ProgressValue).toInt(); }
};

// Qt calls this when it needs an interface for an object. Returning null for unmarked objects
// leaves them to Qt's other factories.
QAccessibleInterface* ProgressFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(ProgressRole).toBool())
        return new ProgressAccessible(widget);
    if (widget && widget->objectName() == QLatin1String(AnnouncerName))
        return new AnnouncerAccessible(widget);
    return nullptr;
}

void InstallFactory()
{
    // The static's initialiser runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(ProgressFactory);
        return true;
    }();
    (void)installed;
}

// The window's announcer: a pixel in its corner that draws nothing and takes
// neither focus nor clicks, made when first needed.
QWidget* MakeAnnouncer(QWidget* window)
{
    InstallFactory();
    auto* announcer = new QWidget(window);
    announcer->setObjectName(AnnouncerName);
    announcer->setAttribute(Qt::WA_TransparentForMouseEvents);
    announcer->setFocusPolicy(Qt::NoFocus);
    announcer->setGeometry(0, 0, 1, 1);
    return announcer;
}

// Held in a function so that it is constructed at first use; empty means that nobody listens.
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

// An event Qt sends itself, for the listener alone.
void Hear(QAccessibleEvent& event)
{
    if (Listener())
        Listener()(event);
}

} // namespace

AccessibilityListener ListenToAccessibility(AccessibilityListener listener)
{
    // The old listener is handed back so that a caller can put it back afterwards.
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
    // Without announcements a notification showing the text is what readers speak at once.
    QWidget* window = label->window();
    // Only direct children count, so the announcer of a window nested in this one is not taken for
    // its own.
    QWidget* announcer = window->findChild<QWidget*>(AnnouncerName, Qt::FindDirectChildrenOnly);
    const bool made = announcer == nullptr;
    if (made)
        announcer = MakeAnnouncer(window);
    // The text is stored before any event goes out, because the announcer's accessible name is
    // read from this property.
    announcer->setProperty(AnnouncedText, label->property("text").toString());
    QAccessibleEvent shown(announcer, QAccessible::ObjectShow);
    if (made) {
        // Qt tells of a widget shown, with its text.
        announcer->show();
        // Showing the widget makes Qt send the event itself; going through Send here would
        // announce the first text twice.
        Hear(shown);
        return;
    }
    // An announcer already on screen gets no show event from Qt, so one is sent by hand, after the
    // name change that tells tools to read the new text.
    QAccessibleEvent renamed(announcer, QAccessible::NameChanged);
    Send(renamed);
    Send(shown);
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
    // The factory and the mark must be in place before Qt first asks for this widget's interface,
    // since Qt keeps the interface it has once made.
    InstallFactory();
    widget->setProperty(ProgressRole, true);
    widget->setProperty(ProgressValue, 0);
}

void SetProgressValue(QWidget* widget, int percent)
{
    // An unchanged value sends nothing: a bar just presented at 0 stays silent when set to 0
    // again.
    if (!widget || widget->property(ProgressValue).toInt() == percent)
        return;
    // Stored before the event, since a tool that answers it reads the percentage from here.
    widget->setProperty(ProgressValue, percent);
    QAccessibleValueChangeEvent changed(widget, percent);
    Send(changed);
}

} // namespace zarn::ui
