// Hold-to-talk on the canvas: V starts and stops the recording, a message says what is going on, and the
// recognised text goes into the pin's note.
#include "canvas/AnnotationView.h"
#include "core/Localization.h"
#include "core/Log.h"

namespace {
// Long enough to read a sentence that names two settings.
constexpr int kMessageMs = 4000;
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
    switch (status) {
    case S::Recording:
        showMessage(quillfenText(QStringLiteral("voice.recording")), 0);
        return;
    case S::Transcribing:
        showMessage(quillfenText(QStringLiteral("voice.transcribing")), 0);
        return;
    case S::LimitReached:
        // the transcription follows at once and replaces this message
        quillfenLog(QStringLiteral("quillfen: hold-to-talk stopped at the %1 s limit")
                        .arg(HoldToTalk::kMaxRecordingMs / 1000));
        return;
    case S::NoWhisper:
        showMessage(quillfenText(QStringLiteral("voice.no_whisper")), kMessageMs);
        return;
    case S::NoMicrophone:
        showMessage(quillfenText(QStringLiteral("voice.no_mic")), kMessageMs);
        return;
    case S::NoPin:
        showMessage(quillfenText(QStringLiteral("voice.no_pin")), kMessageMs);
        return;
    case S::Busy:
        showMessage(quillfenText(QStringLiteral("voice.busy")), kMessageMs);
        return;
    case S::NothingHeard:
        showMessage(quillfenText(QStringLiteral("voice.nothing")), kMessageMs);
        return;
    case S::Failed:
        showMessage(quillfenText(QStringLiteral("voice.failed")), kMessageMs);
        return;
    }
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
