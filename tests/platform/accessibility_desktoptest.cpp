// On the private desktop with the accessibility bus: elements of another program read through AT-SPI, its
// password field kept unread, and a program that stops answering skipped.
#include "platform/Platform.h"
#include "platform/ScrollFormProcess.h"
#include "platform/linux/LinuxPlatform.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <gtest/gtest.h>

using namespace desktoptest;

namespace {

class AccessibilityDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        installLinuxPlatform();
        ax = Platform::instance().accessibility.get();
        if (!ax->trusted())
            GTEST_SKIP() << "needs the accessibility bus (tools/desktop --a11y)";
    }
    // The element at the centre of a widget of the form, once the form's tree is up.
    AxElement at(ScrollForm& form, const QString& widget)
    {
        const QPointF p = QRectF(form.where(widget)).center();
        AxElement e;
        waitUntil([&] { return (e = ax->elementAt(p)) != nullptr; });
        return e;
    }
    Accessibility* ax = nullptr;
};

template <class T>
std::optional<T> get(Accessibility* ax, const AxElement& e, AxAttribute which)
{
    const std::optional<AxValue> v = ax->attribute(e, which);
    if (const T* t = v ? std::get_if<T>(&*v) : nullptr)
        return *t;
    return std::nullopt;
}

} // namespace

TEST_F(AccessibilityDesktop, ReadsALabelOfAnotherProgram)
{
    ScrollForm form(QStringLiteral("Form labels"), 100, 100, 420, 520);
    const AxElement label = at(form, QStringLiteral("label2"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(get<QString>(ax, label, AxAttribute::Role), QStringLiteral("AXStaticText"));
    EXPECT_EQ(get<QString>(ax, label, AxAttribute::Title), QStringLiteral("Label 2"));
    EXPECT_EQ(get<double>(ax, label, AxAttribute::ProcessId), double(form.pid()));
    EXPECT_EQ(get<QRectF>(ax, label, AxAttribute::Frame), QRectF(form.where(QStringLiteral("label2"))));
    EXPECT_FALSE(get<double>(ax, label, AxAttribute::Secret));
}

TEST_F(AccessibilityDesktop, NeverReadsTheTextOfAPasswordField)
{
    ScrollForm form(QStringLiteral("Form password"), 100, 100, 420, 520);
    const AxElement field = at(form, QStringLiteral("password"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(get<QString>(ax, field, AxAttribute::Role), QStringLiteral("AXTextField"));
    EXPECT_EQ(get<double>(ax, field, AxAttribute::Secret), 1.0);
    EXPECT_FALSE(ax->attribute(field, AxAttribute::Value));
}

TEST_F(AccessibilityDesktop, FindsTheScrollAreaAndItsBarAboveALabel)
{
    ScrollForm form(QStringLiteral("Form scroll"), 100, 100, 420, 520);
    const AxElement label = at(form, QStringLiteral("label4"));
    ASSERT_NE(label, nullptr);
    AxElement area = label;
    for (int i = 0; area && get<QString>(ax, area, AxAttribute::Role) != QStringLiteral("AXScrollArea") && i < 14; ++i)
        area = get<AxElement>(ax, area, AxAttribute::Parent).value_or(nullptr);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(get<QString>(ax, area, AxAttribute::Role), QStringLiteral("AXScrollArea"));
    EXPECT_FALSE(get<AxElement>(ax, area, AxAttribute::HorizontalScrollBar));   // the list is narrow enough
    const AxElement bar = get<AxElement>(ax, area, AxAttribute::VerticalScrollBar).value_or(nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(get<double>(ax, bar, AxAttribute::Value), 0);
    EXPECT_EQ(get<double>(ax, bar, AxAttribute::MinValue), 0);
    EXPECT_GT(get<double>(ax, bar, AxAttribute::MaxValue).value_or(0), 1000);   // 60 labels of 30 points
    form.send("scroll 120");
    EXPECT_TRUE(waitUntil([&] { return get<double>(ax, bar, AxAttribute::Value) == 120; }));
}

TEST_F(AccessibilityDesktop, ThisProcessIsNeverProbed)
{
    QLabel own(QStringLiteral("Our own label"));
    own.setGeometry(1500, 700, 300, 100);
    own.show();
    waitUntil([&] { return own.isVisible(); });
    QApplication::processEvents();
    EXPECT_EQ(ax->elementAt(QPointF(1600, 750)), nullptr);
}

TEST_F(AccessibilityDesktop, AProgramThatStopsAnsweringIsSkipped)
{
    ScrollForm form(QStringLiteral("Form hung"), 100, 100, 420, 520);
    const AxElement label = at(form, QStringLiteral("label1"));
    ASSERT_NE(label, nullptr);
    const QPointF p = QRectF(form.where(QStringLiteral("label1"))).center();
    form.freeze(true);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ax->attribute(label, AxAttribute::Frame));
    EXPECT_LT(t.elapsed(), 2000);   // a time limit, not the bus's default of many seconds
    form.freeze(false);
    // it answers again, but stays skipped for a while rather than costing every read a time limit
    EXPECT_FALSE(ax->attribute(label, AxAttribute::Title));
    EXPECT_EQ(ax->elementAt(p), nullptr);
}
