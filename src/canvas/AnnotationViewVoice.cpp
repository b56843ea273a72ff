// Hold-to-talk on the canvas: V starts and stops the recording, a message says what is going on, and the
// recognised text goes into the pin's note.
#include "canvas/AnnotationView.h"
#include "core/Localization.h"
#include "core/Log.h"

namespace {
// Long enough to read a sentence that names two settings.
constexpr int kMessageMs = 4000;

QString voiceMessageKey(HoldToTalk::Status status)
{
    using S = HoldToTalk::Status;
    switch (status) {
    case S::Recording: return QStringLiteral("voice.recording");
    case S::Transcribing:
    case S::LimitReached: return QStringLiteral("voice.transcribing");
    case S::NoWhisper: return QStringLiteral("voice.no_whisper");
    case S::NoMicrophone: return QStringLiteral("voice.no_mic");
    case S::NoPin: return QStringLiteral("voice.no_pin");
    case S::Busy: return QStringLiteral("voice.busy");
    case S::NothingHeard: return QStringLiteral("voice.nothing");
    case S::Failed: return QStringLiteral("voice.failed");
    }
    return QString();
}
} // namespace

void AnnotationView::setVoiceOptions(HoldToTalk::Options options)
{
    delete holdToTalk_;
    holdToTalk_ = new HoldToTalk(std::move(options), this);
    wireHoldToTalk();
}

void AnnotationView::wireHoldToTalk()
{
    holdToTalk_->onStatus = [this](HoldToTalk::Status status) { voiceStatus(status); };
    holdToTalk_->onText = [this](int pinId, const QString& text) { voiceText(pinId, text); };
}

void AnnotationView::startVoice()
{
    holdToTalk_->press(voiceTargetId());
    if (holdToTalk_->recording())
        voiceURL = holdToTalk_->recordingPath();
}

void AnnotationView::stopVoice()
{
    holdToTalk_->release();
}

void AnnotationView::voiceStatus(HoldToTalk::Status status)
{
    using S = HoldToTalk::Status;
    if (status == S::LimitReached) {
        // the transcription follows at once and its message says what happens
        quillfenLog(QStringLiteral("quillfen: hold-to-talk stopped at the %1 s limit")
                        .arg(HoldToTalk::kMaxRecordingMs / 1000));
        return;
    }
    // recording and transcribing last until the next message; the others are read and go
    const bool lasting = status == S::Recording || status == S::Transcribing;
    showMessage(quillfenText(voiceMessageKey(status)), lasting ? 0 : kMessageMs);
}

void AnnotationView::voiceText(int pinId, const QString& text)
{
    clearMessage();
    const int index = pinIndexById(items, pinId);
    if (index < 0)
        return;   // the pin was removed while it was recorded or transcribed
    if (noteField && noteField->tag() == index) {
        // its editor is open: the text joins what is being typed, which the commit then keeps
        const QString typed = noteField->text();
        noteField->setText(typed.trimmed().isEmpty() ? text : typed + QLatin1Char(' ') + text);
        noteField->setCursorPosition(int(noteField->text().size()));
        return;
    }
    appendVoice(pinId, text);
}
