// A long run that ends while the window is not active is told on the desktop,
// as a freedesktop notification over D-Bus.
#include <chrono>
#include <cstdio>
#include <csignal>

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTest>

#include "MainDialogFixture.h"
#include "ui/DesktopNotices.h"

namespace zarn::test {
namespace {

// The user looks at another window as each step ends.
class LookingAway : public ZarnDialog {
public:
    // Null means that the user keeps watching the dialog.
    QWidget* away = nullptr;
    void CloseProgress() override
    {
        // The switch comes before the base method, so the dialog is already inactive when the rest
        // of the run is handled. Activation is asynchronous, hence the wait.
        if (away != nullptr) {
            away->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(away));
        }
        ZarnDialog::CloseProgress();
    }
};

class DesktopNotice : public MainDialogFixtureOf<LookingAway> {
protected:
    std::vector<std::string> sent;
    // Setting a routine returns the one it replaces, which is kept for the destructor. The lambda
    // writes to `sent` through `this`, so it must not stay installed longer than the fixture
    // lives.
    ui::NoticeRoutine previous = ui::SetNoticeRoutine([this](const std::string& summary) { sent.push_back(summary); });
    // The destructor body runs before the members are destroyed, so the routine is swapped back
    // while `sent` still exists.
    ~DesktopNotice() override { ui::SetNoticeRoutine(std::move(previous)); }
};

TEST_F(DesktopNotice, IsSentForALongRunWhileTheWindowIsNotActive)
{
    dir.Write("data.bin", "data");
    Type(item::SourceName, "data.bin");
    Tab();
    QWidget elsewhere;
    struct Case {
        const char* name;
        // The run length from which a notice is due: 0 makes any run count as long, and one hour
        // makes this one short.
        std::chrono::milliseconds noticed;
        bool activeWindow;
        std::vector<std::string> sent;
    } cases[] = {
        {"long, elsewhere", std::chrono::milliseconds(0), false, {"data.zrn: Operation successful."}},
        {"long, watched", std::chrono::milliseconds(0), true, {}},
        {"short, elsewhere", std::chrono::hours(1), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        ::unlink(dir.Path("data.zrn").c_str());
        dialog.NoticedRun = c.noticed;
        // Showing the second window may take activation from the dialog, so the dialog is
        // activated again and waited for before the click.
        elsewhere.show();
        dialog.away = c.activeWindow ? nullptr : &elsewhere;
        dialog.Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Window()));
        Click(item::Perform);
        dialog.away = nullptr;
        EXPECT_EQ(Text(item::Outcome), "Operation successful.");
        EXPECT_EQ(sent, c.sent);
    }
}

// The notification service of a desktop, on a bus of the test's own.
class FakeNotifications : public QDBusVirtualObject {
public:
    std::vector<QList<QVariant>> calls;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false tells Qt that the message was not handled here, so Qt replies with an
        // error itself.
        if (message.interface() != "org.freedesktop.Notifications" || message.member() != "Notify")
            return false;
        calls.push_back(message.arguments());
        // Notify returns an unsigned 32-bit id, and the suffix in 7u gives the variant that type.
        connection.send(message.createReply(QVariant::fromValue(7u)));
        return true;
    }
};

TEST(DesktopNoticeOverDBus, CallsNotifyWithThePlainSummary)
{
    // The daemon prints its address and then its process id, one line each, and goes on in the
    // background, so the pipe can be closed while the bus keeps running.
    FILE* daemon = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    char address[512] = {};
    char pid[32] = {};
    if (daemon == nullptr || !std::fgets(address, sizeof address, daemon) || !std::fgets(pid, sizeof pid, daemon)) {
        if (daemon != nullptr)
            ::pclose(daemon);
        GTEST_SKIP() << "no dbus-daemon (package dbus-daemon)";
    }
    ::pclose(daemon);
    // fgets keeps the line end, which is not part of the address.
    const std::string bus = std::string(address).substr(0, std::string(address).find('\n'));
    {
        QDBusConnection service = QDBusConnection::connectToBus(QString::fromStdString(bus), "fake-notifications");
        FakeNotifications fake;
        ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));
        ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/Notifications", &fake));
        ASSERT_TRUE(ui::NotifyOverDBus("a<b>&c.zrn: Operation successful.", bus));
        // Waits at most 500 times 10 ms, about 5 seconds. qWait runs the event loop, through which
        // the call reaches the fake service in this same thread.
        for (int i = 0; i < 500 && fake.calls.empty(); ++i)
            QTest::qWait(10);
        ASSERT_EQ(fake.calls.size(), 1u);
        const QList<QVariant>& args = fake.calls[0];
        // Stops the test before args[7] could be read out of range.
        ASSERT_EQ(args.size(), 8);
        EXPECT_EQ(args[0].toString(), "Zarn");
        EXPECT_EQ(args[2].toString(), "zarn");
        // The summary is plain text, so characters such as < and & must arrive unescaped.
        EXPECT_EQ(args[3].toString(), "a<b>&c.zrn: Operation successful.");
        EXPECT_EQ(args[4].toString(), "");
        // In the notification standard, -1 leaves the display time to the server.
        EXPECT_EQ(args[7].toInt(), -1);
        // Taken off the bus while `fake` still exists, and both named connections are closed
        // before the daemon is stopped.
        service.unregisterObject("/org/freedesktop/Notifications");
        QDBusConnection::disconnectFromBus("fake-notifications");
        QDBusConnection::disconnectFromBus("zarn-notices");
    }
    ::kill(std::atoi(pid), SIGTERM);
    // A bus that cannot be reached must give false and not a crash or a hang.
    EXPECT_FALSE(ui::NotifyOverDBus("nobody hears", "unix:path=/nonexistent/bus"));
}

} // namespace
} // namespace zarn::test
