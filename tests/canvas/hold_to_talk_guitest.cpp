// Hold-to-talk on an offscreen canvas with the fake microphone and the stand-in whisper program: V down
// records, V up transcribes off the main thread, the text joins the pin that was the target when recording
// began; the messages when something is missing; key repeat, the time bound and a fresh file per recording.
#include "canvas/AnnotationView.h"
#include "core/Localization.h"
#include "fakes/FakePlatform.h"
#include "support/TestEnv.h"
#include "FakeCanvasHost.h"
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Directory of the test's fake programs, taken from a build definition; its fake-whisper is set as
// the recogniser through QUILLFEN_WHISPER.
const QString kFakes = QStringLiteral(QUILLFEN_TEST_FAKES_DIR);

// Polls every 5 ms while QTest::qWait runs the event loop, so timers and queued signals fire
// between checks. The condition is evaluated once more after the deadline, so one that turns true
// at the last moment still counts.
bool waitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QTest::qWait(5);
    return condition();
}

class HoldToTalkGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch = testRoot() + "/hold-to-talk";
        // The whisper program and a model file that exists. FAKE_WHISPER_OUTPUT is the text the
        // tests expect back. The args file and heard.wav are read later to see how the program was
        // called and what audio it received.
        env.set("QUILLFEN_WHISPER", kFakes + "/fake-whisper");
        env.set("QUILLFEN_WHISPER_MODEL", writeTestFile(scratch + "/model.bin", "model"));
        env.set("FAKE_WHISPER_OUTPUT", "make it blue");
        env.set("FAKE_WHISPER_ARGS", argsFile());
        env.set("FAKE_WHISPER_COPY", scratch + "/heard.wav");
        // Removed first, so that its absence later shows that no transcription ran.
        QFile::remove(argsFile());
        host.sx = host.sy = 2;
        view.controller = &host;
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    QString argsFile() const { return scratch + "/whisper-args"; }
    // A pin whose editor was closed with Return; it stays selected.
    void placePin(QPoint at)
    {
        // Mode 1 is the one in which a click places a pin and opens its note editor, as the
        // asserts show. Return closes the editor and leaves the pin selected, which makes it the
        // dictation target.
        view.drawMode = 1;
        QTest::mouseClick(&view, Qt::LeftButton, {}, at);
        ASSERT_TRUE(view.noteField);
        QTest::keyClick(view.noteField.data(), Qt::Key_Return);
        ASSERT_FALSE(view.noteField);
    }
    void vKey(QEvent::Type type, bool autoRepeat = false)
    {
        // autoRepeat marks the event as a repeat. sendEvent hands it straight to the view, without
        // needing keyboard focus.
        QKeyEvent e(type, Qt::Key_V, Qt::NoModifier, QStringLiteral("v"), autoRepeat);
        QApplication::sendEvent(&view, &e);
    }
    // Waits until the key counts as up: a release is final only when no press follows it at once.
    bool keyUp() { return waitFor([this] { return !view.holdToTalk()->keyHeld(); }); }
    // A press and an immediate release make the shortest recording. Waiting for keyUp lets the
    // release grace pass, so the recording has really stopped.
    void holdV()
    {
        vKey(QEvent::KeyPress);
        vKey(QEvent::KeyRelease);
        ASSERT_TRUE(keyUp());
    }
    QString message() const
    {
        // A flash counts only until flashUntil, so an expired message reads as empty.
        return view.flashText && QDateTime::currentDateTime() < view.flashUntil ? *view.flashText : QString();
    }
    bool idle() { return waitFor([this] { return !view.holdToTalk()->transcribing(); }); }
    // std::get throws if item i is not a pin, which fails the test.
    const PinRecord& pin(int i) const { return std::get<PinRecord>(view.items[i]); }

    ScopedEnv env;
    QString scratch;
    // Members are built in declaration order, so the platform and host exist before the view that
    // uses them, and the view is destroyed first.
    FakePlatform platform;
    FakeCanvasHost host;
    AnnotationView view{QRectF(0, 0, 1000, 800)};
};

} // namespace

TEST_F(HoldToTalkGuiTest, HoldingVDictatesIntoTheSelectedPinsNote)
{
    placePin(QPoint(200, 100));
    vKey(QEvent::KeyPress);
    ASSERT_EQ(platform.audioRecorder->starts.size(), 1);
    const QString file = platform.audioRecorder->starts[0];
    // The recording goes to a file with a fixed name, which the view also keeps as voiceURL.
    EXPECT_TRUE(file.endsWith("/quillfen-hold.wav"));
    EXPECT_EQ(view.voiceURL, file);
    EXPECT_EQ(message(), quillfenText(QStringLiteral("voice.recording")));

    vKey(QEvent::KeyRelease);
    ASSERT_TRUE(keyUp());
    // Exactly one stop, once the release grace has passed.
    EXPECT_EQ(platform.audioRecorder->stops, 1);
    // Waiting for the key to count as up runs the event loop: a quick transcription may have ended meanwhile.
    if (view.holdToTalk()->transcribing())
        EXPECT_EQ(message(), quillfenText(QStringLiteral("voice.transcribing")));
    ASSERT_TRUE(waitFor([this] { return pin(0).note.has_value(); }));
    EXPECT_EQ(pin(0).note, QStringLiteral("make it blue"));
    EXPECT_EQ(message(), QString()) << "the transcribing message goes with the text";
    const QStringList args = QString::fromUtf8(readTestFile(argsFile())).split('\n', Qt::SkipEmptyParts);
    // The third and fourth arguments the fake recorded are -f and the path of this recording.
    EXPECT_EQ(args.mid(2, 2), QStringList({"-f", file}));
    // what the recogniser heard: a 16 kHz mono 16-bit WAV of the microphone's samples
    const QByteArray heard = readTestFile(scratch + "/heard.wav");
    // 44 header bytes, then the samples unchanged.
    ASSERT_EQ(heard.size(), 44 + platform.audioRecorder->samples.size());
    EXPECT_TRUE(heard.startsWith("RIFF"));
    EXPECT_EQ(heard.mid(44), platform.audioRecorder->samples);

    holdV();
    ASSERT_TRUE(idle());
    // A second dictation into the same pin appends after one space.
    EXPECT_EQ(pin(0).note, QStringLiteral("make it blue make it blue")) << "joined by one blank";
}

TEST_F(HoldToTalkGuiTest, KeyRepeatNeitherRestartsNorStopsARecording)
{
    placePin(QPoint(200, 100));
    vKey(QEvent::KeyPress);
    // Pairs marked as repeats are ignored outright.
    for (int i = 0; i < 3; ++i) {   // repeats marked as such
        vKey(QEvent::KeyRelease, true);
        vKey(QEvent::KeyPress, true);
    }
    // Each unmarked release is followed at once by a press, inside the grace, so the key is never
    // taken as up. The 20 ms pauses fall between pairs.
    for (int i = 0; i < 3; ++i) {   // the X server's release and press pairs that arrive unmarked
        vKey(QEvent::KeyRelease);
        vKey(QEvent::KeyPress);
        QTest::qWait(20);
    }
    // The grace has passed and the last event was a press, so the key still counts as held: one
    // start, no stop.
    QTest::qWait(HoldToTalk::kReleaseGraceMs + 50);
    EXPECT_EQ(platform.audioRecorder->starts.size(), 1);
    EXPECT_EQ(platform.audioRecorder->stops, 0);
    EXPECT_TRUE(view.holdToTalk()->recording());
    vKey(QEvent::KeyRelease);
    ASSERT_TRUE(keyUp());
    EXPECT_EQ(platform.audioRecorder->stops, 1);
    ASSERT_TRUE(idle());
}

TEST_F(HoldToTalkGuiTest, WhatIsMissingGetsOneMessageAndTheEditorKeepsWorking)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* key;
    };
    const Case cases[] = {
        {"no whisper program", [this] { env.unset("QUILLFEN_WHISPER"); }, "voice.no_whisper"},
        {"no model", [this] { env.unset("QUILLFEN_WHISPER_MODEL"); }, "voice.no_whisper"},
        {"whisper is not a program", [this] { env.set("QUILLFEN_WHISPER", scratch + "/model.bin"); },
         "voice.no_whisper"},
        {"no microphone", [this] { platform.audioRecorder->microphone = false; }, "voice.no_mic"},
        {"no pin", [this] { view.items.clear(); }, "voice.no_pin"},
        {"a box is selected",
         [this] {
             view.items.append(BoxRecord{9, 0, 0, 10, 10, QStringLiteral("red"), 4, QStringLiteral("rect"), {}});
             view.selectedIndex = int(view.items.size()) - 1;
         },
         "voice.no_pin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv restore;
        // A ScopedEnv local to the iteration sets both whisper variables to the fixture's current
        // values before arrange alters one of them.
        restore.set("QUILLFEN_WHISPER", qEnvironmentVariable("QUILLFEN_WHISPER"));
        restore.set("QUILLFEN_WHISPER_MODEL", qEnvironmentVariable("QUILLFEN_WHISPER_MODEL"));
        view.items.clear();
        // Cases change the microphone, the items and the selection, so each iteration resets them
        // and places a fresh selected pin first.
        platform.audioRecorder->microphone = true;
        platform.audioRecorder->starts.clear();
        placePin(QPoint(200, 100));
        // The no-pin case empties the items after the pin is placed, and the box case selects a
        // box. Either way dictation has no pin to target.
        c.arrange();
        holdV();
        EXPECT_EQ(message(), quillfenText(QString::fromLatin1(c.key)));
        EXPECT_TRUE(platform.audioRecorder->starts.isEmpty());
        EXPECT_FALSE(view.holdToTalk()->transcribing());
        // None of these cases may reach the recogniser.
        EXPECT_FALSE(QFile::exists(argsFile())) << "nothing was transcribed";

        // the note editor works as before
        placePin(QPoint(300, 300));
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(500, 300));
        ASSERT_TRUE(view.noteField);
        QTest::keyClicks(view.noteField.data(), QStringLiteral("typed"));
        QTest::keyClick(view.noteField.data(), Qt::Key_Return);
        EXPECT_EQ(std::get<PinRecord>(view.items.last()).note, QStringLiteral("typed"));
    }
}

TEST_F(HoldToTalkGuiTest, AFailedRecordingNeverTranscribesThePreviousOne)
{
    placePin(QPoint(200, 100));
    // A first good recording leaves its file on disk. The args file is then cleared, so any later
    // transcription shows up.
    holdV();
    ASSERT_TRUE(idle());
    const QString file = platform.audioRecorder->starts.value(0);
    ASSERT_TRUE(QFile::exists(file));
    QFile::remove(argsFile());

    platform.audioRecorder->microphone = false;
    holdV();
    EXPECT_EQ(message(), quillfenText(QStringLiteral("voice.no_mic")));
    EXPECT_FALSE(QFile::exists(file)) << "the last recording went before the new one was tried";
    EXPECT_FALSE(view.holdToTalk()->transcribing());

    platform.audioRecorder->microphone = true;
    // The recorder runs but yields no samples. The result is the nothing message, with no
    // transcription and the earlier note untouched.
    platform.audioRecorder->samples.clear();   // the microphone delivered nothing
    holdV();
    EXPECT_EQ(message(), quillfenText(QStringLiteral("voice.nothing")));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(argsFile()));
    EXPECT_EQ(pin(0).note, QStringLiteral("make it blue"));
}

TEST_F(HoldToTalkGuiTest, TranscriptionRunsOffTheMainThreadForThePinOfTheRecording)
{
    QSemaphore go;
    // Written on the transcribing thread and read on the main one, hence atomic.
    std::atomic<bool> offMain{false};
    QThread* mainThread = QThread::currentThread();
    HoldToTalk::Options options;
    // whisperReady and transcribe replace the check and the program. transcribe blocks on the
    // semaphore, which starts at zero, so each transcription stays pending until the test releases
    // it once.
    options.whisperReady = [] { return true; };
    options.transcribe = [&](const QString&) {
        offMain = QThread::currentThread() != mainThread;
        go.acquire();
        return QStringLiteral("heard");
    };
    view.setVoiceOptions(options);

    placePin(QPoint(200, 100));
    placePin(QPoint(200, 400));
    // placePin left the second pin selected; the first is chosen as the target instead.
    view.selectedIndex = 0;
    holdV();
    ASSERT_TRUE(view.holdToTalk()->transcribing());
    view.selectedIndex = 1;   // the selection moves on while the recogniser works
    QTest::qWait(50);         // the main thread keeps running meanwhile
    holdV();
    // The second hold meets the pending transcription: it gets the busy message and starts no
    // recording.
    EXPECT_EQ(message(), quillfenText(QStringLiteral("voice.busy"))) << "one transcription at a time";
    EXPECT_EQ(platform.audioRecorder->starts.size(), 1);
    go.release();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(offMain);
    EXPECT_EQ(pin(0).note, QStringLiteral("heard"));
    // The text went to the pin that was selected when recording began, not to the one selected
    // now.
    EXPECT_EQ(pin(1).note, std::nullopt);

    // the pin goes before its text arrives: nothing is written anywhere
    view.selectedIndex = 1;
    holdV();
    ASSERT_TRUE(view.holdToTalk()->transcribing());
    // The target pin is deleted while its text is pending. When the text arrives it is dropped,
    // and the other pin keeps its note.
    view.deleteSelection();
    go.release();
    ASSERT_TRUE(idle());
    ASSERT_EQ(view.items.size(), 1);
    EXPECT_EQ(pin(0).note, QStringLiteral("heard"));
}

TEST_F(HoldToTalkGuiTest, TextForThePinBeingEditedJoinsTheOpenField)
{
    view.drawMode = 1;
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(200, 100));
    ASSERT_TRUE(view.noteField);
    QTest::keyClicks(view.noteField.data(), QStringLiteral("Header"));
    // The note field is open for this pin, so the text joins the field's text. The pin's note
    // stays empty until Return commits it.
    holdV();   // keys sent to the canvas itself
    ASSERT_TRUE(idle());
    ASSERT_TRUE(view.noteField);
    EXPECT_EQ(view.noteField->text(), QStringLiteral("Header make it blue"));
    EXPECT_EQ(pin(0).note, std::nullopt);
    QTest::keyClick(view.noteField.data(), Qt::Key_Return);
    EXPECT_EQ(pin(0).note, QStringLiteral("Header make it blue"));
}

TEST_F(HoldToTalkGuiTest, ARecordingStopsByItselfAtItsBound)
{
    HoldToTalk::Options options;
    // A 100 ms bound and a key that is never released: the recorder stops on its own, and the text
    // is still transcribed into the pin.
    options.maxRecordingMs = 100;
    view.setVoiceOptions(options);
    placePin(QPoint(200, 100));
    vKey(QEvent::KeyPress);
    ASSERT_TRUE(waitFor([this] { return platform.audioRecorder->stops == 1; }));
    EXPECT_FALSE(view.holdToTalk()->recording());
    ASSERT_TRUE(idle());
    EXPECT_EQ(pin(0).note, QStringLiteral("make it blue"));
    // the key is still held and repeats: no new recording starts
    vKey(QEvent::KeyRelease);
    vKey(QEvent::KeyPress);
    EXPECT_EQ(platform.audioRecorder->starts.size(), 1);
    vKey(QEvent::KeyRelease);   // the key comes up: nothing more happens
    ASSERT_TRUE(keyUp());
    EXPECT_EQ(platform.audioRecorder->stops, 1);
    EXPECT_FALSE(view.holdToTalk()->transcribing());
    EXPECT_EQ(pin(0).note, QStringLiteral("make it blue"));
}

TEST_F(HoldToTalkGuiTest, NothingRecognisedSaysSoAndAppendsNothing)
{
    // Output of only whitespace counts as nothing recognised.
    env.set("FAKE_WHISPER_OUTPUT", " \n");
    placePin(QPoint(200, 100));
    holdV();
    ASSERT_TRUE(idle());
    EXPECT_EQ(message(), quillfenText(QStringLiteral("voice.nothing")));
    EXPECT_EQ(pin(0).note, std::nullopt);
}
