// The session-bus services of the desktop: notifications, the keyring, the accessibility switch and the tray.
#include "DesktopTestSupport.h"
#include "platform/linux/LinuxAccessibility.h"
#include "platform/linux/LinuxCredentialStore.h"
#include "platform/linux/LinuxNotifier.h"
#include "platform/linux/LinuxStatusItem.h"
#include <QApplication>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPixmap>
#include <QTest>
#include <QFile>
#include <gtest/gtest.h>

using namespace desktoptest;

namespace {
// Notifications dunst has shown, newest first, after closing those still open.
QList<QJsonObject> dunstHistory()
{
    // Closing the open notifications first moves them into dunst's history, so one still on screen
    // is not missed.
    run(QStringLiteral("dunstctl"), {QStringLiteral("close-all")});
    const QJsonDocument doc = QJsonDocument::fromJson(run(QStringLiteral("dunstctl"), {QStringLiteral("history")}));
    QList<QJsonObject> out;
    // The history keeps its notifications under data as an array of arrays; both levels are
    // flattened into one list in dunst's order.
    for (const QJsonValue& group : doc.object().value(QStringLiteral("data")).toArray()) {
        for (const QJsonValue& n : group.toArray())
            out << n.toObject();
    }
    return out;
}

QString field(const QJsonObject& n, const char* key)
{
    // Each dunst field is an object whose data member carries the value; a missing key gives an
    // empty string.
    return n.value(QLatin1String(key)).toObject().value(QStringLiteral("data")).toString();
}

bool a11yEnabledByTool()
{
    // Any failure of the call prints no such reply, so it reads as off.
    return run(QStringLiteral("dbus-send"),
               {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
                QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled")})
        .contains("boolean true");
}

void setA11yByTool(bool on)
{
    // The reply is not checked, so a caller needing the new state waits for it.
    run(QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
         QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
         QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
         on ? QStringLiteral("variant:boolean:true") : QStringLiteral("variant:boolean:false")});
}
} // namespace

TEST(LinuxNotifier, NotificationReachesTheServerAsPlainText)
{
    LinuxNotifier notifier;
    // The summary has a non-ASCII check mark and the body has tag characters and an ampersand, to
    // show both pass through unchanged.
    notifier.notify(QStringLiteral("Autofix done ✓"), QStringLiteral("fixed <b>two</b> pins & more"));
    // Earlier desktop tests of the same run may have left notifications of their own: ours is the one with
    // this summary, which arrives as written.
    std::optional<QJsonObject> ours;
    // Polls the history until a notification with this app name and summary appears; the last
    // match in the list is kept.
    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonObject& n : dunstHistory()) {
            if (field(n, "appname") == QLatin1String("Quillfen") && field(n, "summary") == QStringLiteral("Autofix done ✓"))
                ours = n;
        }
        return ours.has_value();
    }));
    // dunst reads markup, so the text arrives escaped and is shown as written
    EXPECT_EQ(field(*ours, "body"), QStringLiteral("fixed &lt;b&gt;two&lt;/b&gt; pins &amp; more"));
}

TEST(LinuxNotifier, WithoutABusNothingHappens)
{
    // A connection under a name never opened: notify on it must neither fail nor deliver anything.
    LinuxNotifier withoutBus(QDBusConnection(QStringLiteral("quillfen-no-bus")));   // never connected
    withoutBus.notify(QStringLiteral("nobody"), QStringLiteral("listens"));
    // A notification sent afterwards on the real bus has arrived: one sent before it would have too.
    LinuxNotifier withBus;
    withBus.notify(QStringLiteral("marker after nobody"), QString());
    // Delivery order is the barrier: once the marker shows, an earlier notification would have
    // too, so the absence check below does not race.
    ASSERT_TRUE(waitUntil([] {
        for (const QJsonObject& n : dunstHistory())
            if (field(n, "summary") == QStringLiteral("marker after nobody"))
                return true;
        return false;
    }));
    for (const QJsonObject& n : dunstHistory())
        EXPECT_NE(field(n, "summary"), QStringLiteral("nobody"));
}

TEST(LinuxCredentialStore, SecretRoundTripThroughTheKeyring)
{
    LinuxCredentialStore store;
    const QString service = QStringLiteral("quillfen-test"), account = QStringLiteral("team-token");
    // Clears any item left by an earlier run so the first read starts from NotFound.
    store.remove(service, account);

    EXPECT_EQ(store.read(service, account).status, CredentialStore::Status::NotFound);
    EXPECT_EQ(store.write(service, account, QStringLiteral("first sécret")), CredentialStore::Status::Ok);
    // A second write to the same service and account replaces the secret, as the read below shows.
    EXPECT_EQ(store.write(service, account, QStringLiteral("second sécret ✓")), CredentialStore::Status::Ok);
    const CredentialStore::Result r = store.read(service, account);
    EXPECT_EQ(r.status, CredentialStore::Status::Ok);
    EXPECT_EQ(r.secret, QStringLiteral("second sécret ✓"));
    // another account of the same service is a different item
    EXPECT_EQ(store.read(service, QStringLiteral("other")).status, CredentialStore::Status::NotFound);

    EXPECT_EQ(store.remove(service, account), CredentialStore::Status::Ok);
    const CredentialStore::Result gone = store.read(service, account);
    EXPECT_EQ(gone.status, CredentialStore::Status::NotFound);
    EXPECT_TRUE(gone.secret.isEmpty());
    // Removing an item already removed reports NotFound, not Ok.
    EXPECT_EQ(store.remove(service, account), CredentialStore::Status::NotFound);
}

TEST(LinuxAccessibility, TrustFollowsTheAccessibilityBusSwitch)
{
    // The switch is shared by the whole session, so its state is recorded and restored at the end.
    const bool before = a11yEnabledByTool();
    LinuxAccessibility a11y;
    // Turned off from outside after construction: the test expects trusted to follow a change made
    // after the object was built.
    setA11yByTool(false);
    EXPECT_FALSE(a11y.trusted());
    // The switch changes asynchronously, hence the wait; dbus-send then confirms it from outside.
    a11y.requestTrust();
    EXPECT_TRUE(waitUntil([&] { return a11y.trusted(); }));
    EXPECT_TRUE(a11yEnabledByTool());
    setA11yByTool(before);

    // Without a bus, trusted is false and requestTrust must return without effect.
    LinuxAccessibility withoutBus(QDBusConnection(QStringLiteral("quillfen-no-a11y")));   // never connected
    EXPECT_FALSE(withoutBus.trusted());
    withoutBus.requestTrust();   // nothing to ask: no error either
}

TEST(LinuxStatusItem, IconIsEmbeddedInTheTray)
{
    LinuxStatusItem item;
    // The tray may be ready only some time after construction, so available is polled before
    // anything is set.
    ASSERT_TRUE(waitUntil([&] { return item.available(); }));
    QPixmap pm(22, 22);
    pm.fill(Qt::darkCyan);
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"));
    item.setIcon(QIcon(pm));
    item.setMenu(&menu);
    // A leading space and CJK text must read back unchanged.
    item.setTitle(QStringLiteral(" 修复中"));
    item.show();
    EXPECT_EQ(item.title(), QStringLiteral(" 修复中"));
    QWidget* icon = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The embedded icon is a top-level widget of Qt's class QSystemTrayIconSys; a visible
            // one of nonzero width shows it was placed. The pointer only ends the wait.
            if (w->inherits("QSystemTrayIconSys") && w->isVisible() && w->width() > 0)
                icon = w;
        }
        return icon != nullptr;
    }));
}
