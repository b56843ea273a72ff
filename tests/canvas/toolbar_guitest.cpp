// The floating toolbar on an offscreen canvas: built once, buttons switch the tool state and the session's
// screenshot switch, call the session's actions, and carry localised tooltips.
#include "canvas/AnnotationView.h"
#include "canvas/DragBar.h"
#include "canvas/ToolbarButton.h"
#include "canvas/ToolbarLayout.h"
#include "core/Localization.h"
#include "fakes/FakePlatform.h"
#include "support/TestEnv.h"
#include "FakeCanvasHost.h"
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh 1440×900 AnnotationView wired to a FakeCanvasHost and shown. The tests
// then read the view's button pointers and the ToolbarButton styling fields directly.
class ToolbarGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language is pinned to English before the view is shown, so quillfenText lookups in
        // the tests match the labels the view builds.
        env.set("QUILLFEN_LANG", QStringLiteral("en"));
        view.controller = &host;
        // The tests expect the toolbar to exist once SetUp returns, after the view is shown and
        // pending events are processed.
        view.show();
        QApplication::processEvents();
    }
    // qobject_cast yields null for a button that is not a ToolbarButton.
    static ToolbarButton* tb(QAbstractButton* b) { return qobject_cast<ToolbarButton*>(b); }
    void press(QAbstractButton* b)
    {
        // A failed ASSERT here returns from this helper only; the calling test carries on.
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // What a tooltip shows, as Qt renders it.
    static QString shownTip(const QAbstractButton* b)
    {
        const QString tip = b->toolTip();
        // Plain tooltips are returned as they are. Rich ones are rendered through QTextDocument,
        // so escaped entities come back as the characters a user would see.
        if (!Qt::mightBeRichText(tip))
            return tip;
        QTextDocument doc;
        doc.setHtml(tip);
        return doc.toPlainText();
    }
    // The six mode buttons in toolbar order, select through text; only these carry the highlighted
    // or faint tool styling compared below.
    QList<QAbstractButton*> toolButtons() const
    {
        return {view.modeSelectBtn, view.modeArrowBtn, view.modeBoxBtn,
                view.modeEllipseBtn, view.modeSpotBtn, view.modeTextBtn};
    }

    // Members are built in declaration order and destroyed in reverse, so host outlives view,
    // whose controller points at it.
    ScopedEnv env;
    FakePlatform platform;
    FakeCanvasHost host;
    AnnotationView view{QRectF(0, 0, 1440, 900)};
};

} // namespace

TEST_F(ToolbarGuiTest, BuiltOnceWithTheInitialStateShown)
{
    const QList<DragBar*> bars = view.findChildren<DragBar*>();
    ASSERT_EQ(bars.size(), 1);
    // 731×48 is the size toolbarWidth() gives. The bar sits 16 pixels above the canvas bottom: 900
    // - 16 - 48 = 836.
    EXPECT_EQ(bars[0]->size(), QSize(731, 48));
    EXPECT_EQ(bars[0]->y(), 900 - 16 - 48);
    EXPECT_TRUE(view.toolBarAdded);
    // Hiding and showing again must not add a second DragBar.
    view.hide();
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.findChildren<DragBar*>().size(), 1);

    // the arrow tool, the red dot and width 4 are highlighted
    EXPECT_EQ(tb(view.modeArrowBtn)->background, toolbarColors::accent());
    EXPECT_EQ(tb(view.modeSelectBtn)->background, toolbarColors::faintWhite());
    ASSERT_EQ(view.colorBtns.size(), 3);
    // Index 0 is red; the selected colour dot is marked by a 2.5 border rather than by its
    // background.
    EXPECT_EQ(tb(view.colorBtns[0].second)->borderWidth, 2.5);
    ASSERT_EQ(view.widthBtns.size(), 3);
    // Index 1 is width 4, the initial width.
    EXPECT_EQ(tb(view.widthBtns[1].second)->background, toolbarColors::accent());
    EXPECT_EQ(tb(view.widthBtns[0].second)->background, toolbarColors::faintWhite());

    // No toolbar button may take keyboard focus.
    for (QAbstractButton* b : view.findChildren<QAbstractButton*>())
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    ASSERT_NE(view.modeHintLabel, nullptr);
    EXPECT_EQ(view.modeHintLabel->text(), quillfenText(QStringLiteral("hint.arrow")));
    // The hint pill's bottom edge lies 72 pixels above the canvas bottom, which is 828 on a
    // 900-high canvas.
    EXPECT_EQ(view.modeHintLabel->geometry().bottom() + 1, 900 - 72);
}

TEST_F(ToolbarGuiTest, ToolButtonsSwitchTheModeAndTheHint)
{
    press(view.modeSpotBtn);
    // The spot button sets drawMode 4; select is 0 and text is 5.
    EXPECT_EQ(view.drawMode, 4);
    for (QAbstractButton* b : toolButtons()) {
        const bool on = b == view.modeSpotBtn.data();
        EXPECT_EQ(tb(b)->background, on ? toolbarColors::accent() : toolbarColors::faintWhite());
        EXPECT_EQ(tb(b)->borderWidth, on ? 1.2 : 0);
        EXPECT_EQ(tb(b)->tint, on ? QColor(Qt::white) : toolbarColors::white(0.86));
    }
    EXPECT_EQ(tb(view.modeSpotBtn)->borderColor, toolbarColors::white(0.55));
    EXPECT_EQ(view.modeHintLabel->text(), quillfenText(QStringLiteral("hint.spot")));
    press(view.modeSelectBtn);
    EXPECT_EQ(view.drawMode, 0);
    press(view.modeTextBtn);
    EXPECT_EQ(view.drawMode, 5);
    view.pickMode(7);   // not a tool's tag
    EXPECT_EQ(view.drawMode, 5);
}

TEST_F(ToolbarGuiTest, ColourAndWidthButtonsAffectOnlyLaterMarks)
{
    // An arrow drawn before the change keeps red and width 4, the values current when it was
    // added.
    view.addArrow(QPointF(10, 10), QPointF(100, 100));
    press(view.colorBtns[1].second);
    EXPECT_EQ(view.curColor, QStringLiteral("yellow"));
    EXPECT_EQ(tb(view.colorBtns[1].second)->borderWidth, 2.5);
    EXPECT_EQ(tb(view.colorBtns[1].second)->borderColor, QColor(Qt::white));
    EXPECT_EQ(tb(view.colorBtns[0].second)->borderWidth, 1.2);
    EXPECT_EQ(tb(view.colorBtns[2].second)->borderColor, toolbarColors::white(0.35));
    press(view.widthBtns[2].second);
    EXPECT_EQ(view.curWidth, 6);
    EXPECT_EQ(tb(view.widthBtns[2].second)->background, toolbarColors::accent());
    EXPECT_EQ(tb(view.widthBtns[1].second)->tint, toolbarColors::white(0.75));
    EXPECT_EQ(std::get<ArrowRecord>(view.items[0]).color, QStringLiteral("red"));
    EXPECT_EQ(std::get<ArrowRecord>(view.items[0]).width, 4);

    // 12 is not a colour tag and 2 is not a width tag, so both calls leave the current choice as
    // it is.
    view.pickColor(12);
    view.pickWidth(2);
    EXPECT_EQ(view.curColor, QStringLiteral("yellow"));
    EXPECT_EQ(view.curWidth, 6);
}

TEST_F(ToolbarGuiTest, CameraFlipsTheSessionsScreenshotSwitch)
{
    // The camera mirrors host.capture. Off shows the shot.off tooltip on faint white; on shows
    // shot.on on amber with a black icon.
    ToolbarButton* camera = tb(view.shotToggleBtn);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->toolTip(), quillfenText(QStringLiteral("shot.off")));
    press(camera);
    EXPECT_TRUE(host.capture);
    EXPECT_EQ(camera->toolTip(), quillfenText(QStringLiteral("shot.on")));
    EXPECT_EQ(camera->background, toolbarColors::cameraAmber());
    EXPECT_EQ(camera->tint, QColor(Qt::black));
    press(camera);
    EXPECT_FALSE(host.capture);
    EXPECT_EQ(camera->toolTip(), quillfenText(QStringLiteral("shot.off")));
    EXPECT_EQ(camera->background, toolbarColors::faintWhite());

    // With no controller the press changes nothing, since the switch lives in the session.
    view.controller = nullptr;
    press(camera);
    EXPECT_FALSE(host.capture);
}

TEST_F(ToolbarGuiTest, SessionActionsGoToTheController)
{
    view.addArrow(QPointF(10, 10), QPointF(100, 100));
    view.addArrow(QPointF(10, 10), QPointF(200, 100));
    press(view.undoBtn);
    EXPECT_EQ(view.items.size(), 1);
    press(view.clearBtn);
    EXPECT_TRUE(view.items.isEmpty());
    // nextId stays at 3 after two adds, so undo and clear do not rewind id allocation.
    EXPECT_EQ(view.nextId, 3);

    press(view.doneBtn);
    press(view.runCliBtn);
    // Done asks the host to finish with copy only, and Run with copy and autofix. Each press is
    // recorded in host.finishes.
    ASSERT_EQ(host.finishes.size(), 2);
    EXPECT_TRUE(host.finishes[0].copy && !host.finishes[0].autofix);
    EXPECT_TRUE(host.finishes[1].copy && host.finishes[1].autofix);
    press(view.cancelBtn);
    EXPECT_EQ(host.cancels, 1);

    // Without a controller the session buttons reach nothing, so the counts stay as they were.
    view.controller = nullptr;
    press(view.doneBtn);
    press(view.cancelBtn);
    EXPECT_EQ(host.finishes.size(), 2);
    EXPECT_EQ(host.cancels, 1);
}

TEST_F(ToolbarGuiTest, TooltipsFollowTheLanguageAndTheEngine)
{
    EXPECT_EQ(view.modeSelectBtn->toolTip(), quillfenText(QStringLiteral("select")));
    EXPECT_EQ(view.colorBtns[2].second->toolTip(), quillfenText(QStringLiteral("color.cyan")));
    EXPECT_EQ(view.widthBtns[0].second->toolTip(), quillfenText(QStringLiteral("width.thin")));
    EXPECT_EQ(view.cancelBtn->toolTip(), quillfenText(QStringLiteral("discard")));
    // The Run tooltip appends the engine name in parentheses; the default host reports claude.
    EXPECT_EQ(shownTip(view.runCliBtn), quillfenText(QStringLiteral("run_cli")) + QStringLiteral(" (claude)"));
    const QString englishSelect = view.modeSelectBtn->toolTip();

    // refreshLocalizedUI rereads the language, the host's engine and its capture switch, so all
    // three changes show after one call.
    env.set("QUILLFEN_LANG", QStringLiteral("vi"));
    host.engine = QStringLiteral("codex");
    host.capture = true;
    view.refreshLocalizedUI();
    EXPECT_NE(view.modeSelectBtn->toolTip(), englishSelect);
    EXPECT_EQ(view.modeSelectBtn->toolTip(), quillfenText(QStringLiteral("select")));
    // The hint follows the language but still names the arrow mode, since the mode did not change.
    EXPECT_EQ(view.modeHintLabel->text(), quillfenText(QStringLiteral("hint.arrow")));
    EXPECT_EQ(shownTip(view.runCliBtn), quillfenText(QStringLiteral("run_cli")) + QStringLiteral(" (codex)"));
    EXPECT_EQ(view.shotToggleBtn->toolTip(), quillfenText(QStringLiteral("shot.on")));

    // Without a controller the view falls back to claude and to capture off.
    view.controller = nullptr;
    view.refreshLocalizedUI();
    EXPECT_EQ(shownTip(view.runCliBtn), quillfenText(QStringLiteral("run_cli")) + QStringLiteral(" (claude)"));
    EXPECT_EQ(view.shotToggleBtn->toolTip(), quillfenText(QStringLiteral("shot.off")));
}

TEST_F(ToolbarGuiTest, EngineNameFromSettingsShowsAsPlainText)
{
    // Markup in the engine name must reach the user as literal text. The tooltip escapes it, so
    // the rendered tip shows the characters rather than bold text or an image.
    host.engine = QStringLiteral("<b>x</b> & <img src=y>");
    view.refreshLocalizedUI();
    EXPECT_EQ(shownTip(view.runCliBtn), quillfenText(QStringLiteral("run_cli")) + QStringLiteral(" (<b>x</b> & <img src=y>)"));
}
