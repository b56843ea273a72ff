// The built program's scripted session, run as a user would on the private desktop: the overlay over the
// screen, the note, screenshot and marks it writes, and the exit status.
#include "core/Rounding.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include "ProgramProcess.h"
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

// Every file below dir, relative to it.
QStringList filesBelow(const QString& dir)
{
    QStringList out;
    // Hidden and system files count and subdirectories are searched, so any stray file anywhere in
    // the output folder breaks the exact count of two checked below.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    // Sorting keeps the file list in the failure messages in a stable order.
    out.sort();
    return out;
}

// A value that is not an array gives an empty list, and an element that is not a number becomes 0,
// so a missing field fails the size check in expectNear.
QList<int> ints(const QJsonValue& v)
{
    QList<int> out;
    for (const QJsonValue& x : v.toArray())
        out << x.toInt();
    return out;
}

// The sizes must match, and then each coordinate may be off by at most one pixel to allow for
// rounding. For example, 767 against a wanted 768 passes, but 766 fails. A failed size check
// returns only from this helper, not from the test.
void expectNear(const QList<int>& got, const QList<int>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (int i = 0; i < got.size(); ++i)
        EXPECT_LE(std::abs(got[i] - want[i]), 1) << what << " [" << i << "] got " << got[i] << " want " << want[i];
}

} // namespace

TEST(AutoTest, ScriptedSessionOpensTheOverlayWritesTheSessionAndEndsWithZero)
{
    QUILLFEN_SKIP_WITHOUT_DESKTOP();
    const QString program = programtest::builtProgram();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();

    const QString root = programtest::freshRoot("autotest");
    const QString home = root + "/home";
    const QString programHome = root + "/quillfen-home";
    QDir().mkpath(home);

    // The sample form the scripted pins land on, as make run shows it.
    QProcess form;
    // The demo form is started first and must print a line beginning with "ready " before the
    // program is launched, so the scripted pins have a window to land on.
    form.start(QStringLiteral(QUILLFEN_BINARY_DIR "/tests/quillfen_demo_form"), {"--rect", "560,200,800,640"});
    ASSERT_TRUE(form.waitForStarted(10000));
    ASSERT_TRUE(form.waitForReadyRead(20000));
    ASSERT_TRUE(form.readAllStandardOutput().startsWith("ready ")) << "the demo form did not start";
    // This guard terminates the form, or kills it after 5 s, on every way out of the test,
    // including an early return from a failed ASSERT.
    struct FormStop {
        QProcess& p;
        ~FormStop() { p.terminate(); if (!p.waitForFinished(5000)) p.kill(); }
    } formStop{form};

    QProcess proc;
    proc.setProcessEnvironment(programtest::programEnvironment(root));
    proc.setProcessChannelMode(QProcess::ForwardedChannels);
    proc.start(program, {"--auto-test"});
    ASSERT_TRUE(proc.waitForStarted(10000));
    // The overlay opens 0.8 s after launch and stays over the whole screen until the session is written.
    QElapsedTimer waited;
    waited.start();
    bool opened = false;
    // The loop polls every 100 ms for up to 60 s and stops early once the overlay is seen or the
    // program has exited.
    while (!opened && proc.state() == QProcess::Running && waited.elapsed() < 60000) {
        opened = programtest::overlayShown(proc.processId());
        if (!opened)
            QTest::qWait(100);
    }
    // The program is stopped before the failure is reported so it does not outlive the test.
    if (!proc.waitForFinished(180000)) {
        programtest::stopProgram(proc);
        FAIL() << "the scripted session did not end within 180 s";
    }
    ASSERT_EQ(proc.exitStatus(), QProcess::NormalExit);
    // Exit code 3 means the overlay did not open, so the poll above must not have seen it either.
    if (proc.exitCode() == 3) {
        EXPECT_FALSE(opened) << "ended with 3 although the overlay was seen";
        FAIL() << "the overlay did not open on the private desktop";
    }
    EXPECT_TRUE(opened) << "no window over the whole screen was seen";
    ASSERT_EQ(proc.exitCode(), 0);

    // Exactly one note and one screenshot, nothing else in the output folder.
    const QString out = home + "/out";
    const QStringList files = filesBelow(out);
    ASSERT_EQ(files.size(), 2) << files.join(", ").toStdString();
    // A name is "tavu-", then eight digits, a dash, six digits and an optional dash-number suffix.
    // value(0) gives an empty string when nothing matches, and the next two checks catch that.
    const QString noteName = files.filter(QRegularExpression("^notes/tavu-\\d{8}-\\d{6}(-\\d+)?\\.json$")).value(0);
    const QString shotName = files.filter(QRegularExpression("^shots/tavu-\\d{8}-\\d{6}(-\\d+)?\\.png$")).value(0);
    ASSERT_FALSE(noteName.isEmpty()) << files.join(", ").toStdString();
    ASSERT_FALSE(shotName.isEmpty()) << files.join(", ").toStdString();
    // The note must appear only under the output folder, not also in the program's own notes
    // folder.
    EXPECT_FALSE(QFileInfo::exists(programHome + "/notes/" + QFileInfo(noteName).fileName()));

    QJsonParseError err;
    const QJsonObject note = QJsonDocument::fromJson(readTestFile(out + "/" + noteName), &err).object();
    ASSERT_EQ(err.error, QJsonParseError::NoError);
    EXPECT_EQ(note["schema"].toString(), "quillfen-desktop-v1");
    // The note names the screenshot by its bare file name, not by a path.
    EXPECT_EQ(note["screenshot"].toString(), QFileInfo(shotName).fileName());
    EXPECT_EQ(note["screen_capture_ok"], QJsonValue(true));

    // The PNG has the screen's size.
    const QImage shot(out + "/" + shotName);
    ASSERT_FALSE(shot.isNull());
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The expected pixel size is the screen's logical size times its device pixel ratio, so a
    // 1920×1080 screen at ratio 1 gives 1920×1080.
    const QSize screenPx = screen->geometry().size() * screen->devicePixelRatio();
    EXPECT_EQ(shot.size(), screenPx);
    const QJsonObject s = note["screen"].toObject();
    EXPECT_EQ(QSize(s["width_px"].toInt(), s["height_px"].toInt()), shot.size());

    // The scripted marks, placed at fractions of the screen in view points (origin bottom left).
    const double W = s["point_w"].toInt(), H = s["point_h"].toInt();
    const double sx = s["scale"].toDouble(), sy = s["scale_y"].toDouble();
    const auto px = [&](double fx) { return roundPixel(fx * W * sx); };
    const auto py = [&](double fy) { return roundPixel((H - fy * H) * sy); };

    const QJsonArray pins = note["pins"].toArray();
    ASSERT_EQ(pins.size(), 2);
    EXPECT_EQ(note["pin_count"].toInt(), 2);
    expectNear({pins[0].toObject()["x_px"].toInt(), pins[0].toObject()["y_px"].toInt()}, {px(0.40), py(0.35)}, "pin 1");
    expectNear({pins[1].toObject()["x_px"].toInt(), pins[1].toObject()["y_px"].toInt()}, {px(0.62), py(0.52)}, "pin 2");

    const QJsonArray arrows = note["arrows"].toArray();
    ASSERT_EQ(arrows.size(), 1);
    expectNear(ints(arrows[0].toObject()["from_px"]), {px(0.30), py(0.68)}, "arrow from");
    expectNear(ints(arrows[0].toObject()["to_px"]), {px(0.52), py(0.74)}, "arrow to");

    const QJsonArray boxes = note["boxes"].toArray();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].toObject()["shape"].toString(), "rect");
    // rect_px is x, y, width, height from the top left. The larger fraction 0.40 is nearer the
    // top, so with H=1080 the y is py(0.40)=648 and the height is 756−648=108.
    expectNear(ints(boxes[0].toObject()["rect_px"]), {px(0.55), py(0.40), px(0.75) - px(0.55), py(0.30) - py(0.40)},
               "rect");
    EXPECT_EQ(boxes[1].toObject()["shape"].toString(), "ellipse");
    expectNear(ints(boxes[1].toObject()["rect_px"]), {px(0.58), py(0.72), px(0.78) - px(0.58), py(0.60) - py(0.72)},
               "ellipse");
    EXPECT_TRUE(note["labels"].toArray().isEmpty());

    // Both pins sit on the form: its window, its application and the text recognised around them.
    for (const QJsonValue& p : pins) {
        const QJsonObject pin = p.toObject();
        // Any failure inside the loop is tagged with the pin's id.
        SCOPED_TRACE(pin["id"].toInt());
        EXPECT_EQ(pin["window"].toObject()["title"].toString(), QStringLiteral("New order — Đơn hàng mới — 新订单"));
        EXPECT_EQ(pin["window"].toObject()["owner"].toString(), "Quillfen Demo Form");
        const QString nearby = pin["ocr_nearby"].toString();
        EXPECT_FALSE(nearby.isEmpty());
        // "OCR…" is the placeholder a pin keeps until recognition fills it in, so it must have
        // been replaced by real text.
        EXPECT_NE(nearby, QStringLiteral("OCR\u2026"));
    }
    EXPECT_EQ(note["app"].toObject()["name"].toString(), "Quillfen Demo Form");

    // Ids run across kinds in creation order.
    EXPECT_EQ(pins[0].toObject()["id"].toInt(), 1);
    EXPECT_EQ(pins[1].toObject()["id"].toInt(), 2);
    EXPECT_EQ(arrows[0].toObject()["id"].toInt(), 3);
    EXPECT_EQ(boxes[0].toObject()["id"].toInt(), 4);
    EXPECT_EQ(boxes[1].toObject()["id"].toInt(), 5);
}
