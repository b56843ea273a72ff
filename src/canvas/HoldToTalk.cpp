/*
 * Drives a push-to-talk recording from key events. press starts the platform recorder for a pin.
 * release arms a grace timer whose expiry counts as the real key-up, and a limit timer ends long
 * recordings. Stopping hands the file path and the transcribe function to the global thread pool.
 * The result returns through a queued call on the application object, guarded by a QPointer so
 * that a destroyed instance is skipped. held_, target_ and transcribing_ together decide whether a
 * press records, is ignored as a repeat, or reports why nothing starts.
 */
#include "canvas/HoldToTalk.h"
#include "bridge/BridgeServer.h"
#include "bridge/Transcriber.h"
#include "core/PrivateTemp.h"
#include "platform/Platform.h"
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThreadPool>

namespace {
const QString kRecordingName = QStringLiteral("quillfen-hold.wav");

AudioRecorder* recorder()
{
    return Platform::instance().audioRecorder.get();
}
} // namespace

HoldToTalk::HoldToTalk(QObject* parent) : HoldToTalk(Options{}, parent)
{
}

HoldToTalk::HoldToTalk(Options options, QObject* parent) : QObject(parent), options_(std::move(options))
{
    // Defaults are filled in here, so the rest of the class calls both functions without checking
    // them.
    if (!options_.transcribe)
        options_.transcribe = [](const QString& path) { return BridgeServer::transcribeFile(path); };
    if (!options_.whisperReady)
        options_.whisperReady = [] { return Transcriber::whisper().has_value(); };
    limit_.setSingleShot(true);
    limit_.setInterval(options_.maxRecordingMs);
    // The limit can fire while the key is still held; held_ stays true, so later repeats return
    // early in press instead of recording again.
    connect(&limit_, &QTimer::timeout, this, [this] {
        report(Status::LimitReached);
        stopAndTranscribe();
    });
    releaseGrace_.setSingleShot(true);
    releaseGrace_.setInterval(options_.releaseGraceMs);
    connect(&releaseGrace_, &QTimer::timeout, this, [this] { keyUp(); });
}

HoldToTalk::~HoldToTalk()
{
    // the microphone is the program's, not this canvas's: it must not stay on after the canvas
    if (recording())
        if (AudioRecorder* r = recorder())
            r->stop();
}

QString HoldToTalk::recordingPath() const
{
    const QString dir = options_.dir.isEmpty() ? quillfenPrivateTempDir() : options_.dir;
    return dir.isEmpty() ? QString() : QDir(dir).filePath(kRecordingName);
}

void HoldToTalk::press(std::optional<int> pinId)
{
    // a press right after a release is the held key repeating; so is any press before the key came up
    releaseGrace_.stop();
    if (held_)
        return;
    // held_ is set before every check, so a refused press is remembered too and its repeats report
    // nothing more.
    held_ = true;
    if (transcribing_) {
        report(Status::Busy);
        return;
    }
    if (!options_.whisperReady()) {
        report(Status::NoWhisper);
        return;
    }
    if (!pinId) {
        report(Status::NoPin);
        return;
    }
    // the last recording goes first, so that a recording that fails can never hand it on again
    const QString path = recordingPath();
    // An empty path means no temporary folder could be found.
    if (path.isEmpty() || !removeStaleTempFile(path)) {
        report(Status::Failed);
        return;
    }
    AudioRecorder* r = recorder();
    if (!r || !r->start(path)) {
        report(Status::NoMicrophone);
        return;
    }
    // target_ is set only after the recorder has started, so recording() is true only while the
    // microphone runs.
    target_ = pinId;
    limit_.start();
    report(Status::Recording);
}

void HoldToTalk::release()
{
    if (held_)
        releaseGrace_.start();
}

void HoldToTalk::keyUp()
{
    held_ = false;
    if (recording())
        stopAndTranscribe();
}

void HoldToTalk::stopAndTranscribe()
{
    limit_.stop();
    // Both callers reach this only while recording() is true, so target_ holds a value; it is
    // cleared before stopping, so recording() is already false during the reports below.
    const int pinId = *target_;
    target_.reset();
    AudioRecorder* r = recorder();
    // A missing recorder, a failed stop or a zero length all report NothingHeard and leave
    // transcribing_ false.
    const std::optional<qint64> ms = r ? r->stop() : std::nullopt;
    if (!ms || *ms <= 0) {
        report(Status::NothingHeard);
        return;
    }
    transcribing_ = true;
    report(Status::Transcribing);
    QPointer<HoldToTalk> self(this);
    // The path and the transcribe function are captured by value, so the worker reads none of this
    // object's members; only the queued call on the main thread touches self.
    QThreadPool::globalInstance()->start([self, pinId, path = recordingPath(), transcribe = options_.transcribe] {
        const QString text = transcribe(path);
        QMetaObject::invokeMethod(
            qApp,
            [self, pinId, text] {
                if (self)
                    self->transcribed(pinId, text);
            },
            Qt::QueuedConnection);
    });
}

void HoldToTalk::transcribed(int pinId, const QString& text)
{
    // Cleared before the empty check, so the next press is accepted whatever the result.
    transcribing_ = false;
    if (text.isEmpty()) {
        report(Status::NothingHeard);
        return;
    }
    if (onText)
        onText(pinId, text);
}

void HoldToTalk::report(Status status)
{
    if (onStatus)
        onStatus(status);
}
