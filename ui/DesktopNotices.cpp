/*
 * Sends a one-line desktop notice through a replaceable routine, falling back to a D-Bus call. The
 * routine lives in one static function object that SendDesktopNotice reads and SetNoticeRoutine
 * swaps; while it is empty, notices go to NotifyOverDBus. Built without ZARN_HAVE_DBUS, that call
 * does nothing and returns false.
 */
#include "ui/DesktopNotices.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#ifdef ZARN_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace zarn::ui {
namespace {

NoticeRoutine& Routine()
{
    static NoticeRoutine routine;
    return routine;
}

} // namespace

void SendDesktopNotice(const std::string& summary)
{
    if (Routine())
        Routine()(summary);
    else
        (void)NotifyOverDBus(summary);
}

NoticeRoutine SetNoticeRoutine(NoticeRoutine routine)
{
    NoticeRoutine previous = std::move(Routine());
    Routine() = std::move(routine);
    return previous;
}

bool NotifyOverDBus(const std::string& summary, const std::string& address)
{
#ifdef ZARN_HAVE_DBUS
    QDBusConnection bus = address.empty() ? QDBusConnection::sessionBus()
                                          : QDBusConnection::connectToBus(QString::fromStdString(address),
                                                                          QStringLiteral("zarn-notices"));
    if (!bus.isConnected())
        return false;
    QDBusMessage notify =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                       QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The summary is never markup; the body, which may be, stays empty.
    const QVariantMap hints {{QStringLiteral("desktop-entry"), QStringLiteral("zarn")}};
    // The order and types of the arguments form the D-Bus signature of Notify: 0u replaces no
    // earlier notice, and -1 leaves the time on screen to the notification server. The 0 must stay
    // unsigned, or the signature no longer matches.
    notify << QStringLiteral("Zarn") << 0u << QStringLiteral("zarn") << QString::fromStdString(summary) << QString()
           << QStringList() << hints << -1;
    return bus.send(notify);
#else
    (void)summary;
    (void)address;
    return false;
#endif
}

} // namespace zarn::ui
