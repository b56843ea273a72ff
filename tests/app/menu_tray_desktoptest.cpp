#include "app/TavuController.h"
#include "core/Localization.h"
#include "fakes/FakePlatform.h"
#include "platform/linux/LinuxStatusItem.h"
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// The widget Qt embeds into an XEmbed tray for the icon.
QWidget* trayIconWidget()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (QByteArray(w->metaObject()->className()) == "QSystemTrayIconSys")
            return w;
    return nullptr;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The X parent of a window, as the server sees it.
QString xParentOf(WId id)
{
    const QString tree = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("-tree")});
    for (const QString& line : tree.split(u'\n'))
        if (line.trimmed().startsWith(QLatin1String("Parent window id:")))
            return line.trimmed().section(u' ', 3, 3);
    return {};
}

QString xRoot()
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    for (const QString& line : info.split(u'\n'))
        if (line.contains(QLatin1String("Window id:")))
            return line.section(QLatin1String("Window id: "), 1).section(u' ', 0, 0);
    return {};
}

TEST(TrayDesktop, IconSitsInTheTrayAndItsMenuOpensOnEitherClick)
{
    FakePlatform platform;
    Platform::instance().statusItem = std::make_unique<LinuxStatusItem>();
    ASSERT_TRUE(QTest::qWaitFor([] { return Platform::instance().statusItem->available(); }, 10000))
        << "no system tray on this desktop";
    quillfenSetSystemLanguages(QStringList{QStringLiteral("en")});

    TavuController controller;
    controller.setupStatusBar();
    ASSERT_NE(controller.statusMenu, nullptr);

    // Embedded: the icon's window has been reparented from the root into the tray.
    QWidget* icon = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { icon = trayIconWidget(); return icon && icon->isVisible() && icon->width() > 0; }, 10000));
    const QString root = xRoot();
    ASSERT_FALSE(root.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { const QString p = xParentOf(icon->winId()); return !p.isEmpty() && p != root; }, 10000))
        << "icon window is not embedded";

    // A real click on the icon, through the X server, opens the status menu: the right button as everywhere,
    // the left one too.
    for (const char* button : {"3", "1"}) {
        SCOPED_TRACE(button);
        // Qt does not know where the tray put the window; let the server place the pointer relative to it.
        const QPoint centre = icon->rect().center();
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(icon->winId()),
                                        QString::number(centre.x()), QString::number(centre.y())});
        run(QStringLiteral("xdotool"), {QStringLiteral("click"), QLatin1String(button)});
        EXPECT_TRUE(QTest::qWaitFor([&] { return controller.statusMenu->isVisible(); }, 10000));
        EXPECT_EQ(controller.statusMenu->actions().value(0)->text(),
                  "Quillfen Start annotating / Finish and hand off  Alt+Super+A");
        controller.statusMenu->hide();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.statusMenu->isVisible(); }, 5000));
    }
    quillfenSetSystemLanguages(std::nullopt);
}
} // namespace
