#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

// Hold-to-talk: V down records the microphone into the private temporary folder, V up stops it and hands the
// file to the transcription on a worker thread (it may take up to the recogniser's time limit); the text comes
// back on the main thread for the pin that was the target when the recording started.
class HoldToTalk : public QObject {
    Q_OBJECT
public:
    // A recording stops by itself after this long, even while V is still held.
    static constexpr int kMaxRecordingMs = 60'000;
    // The key counts as up only when no press follows its release within this time: the X server repeats a
    // held key as release and press pairs, which the toolkit does not always mark as repeats.
    static constexpr int kReleaseGraceMs = 100;

    enum class Status {
        Recording,      // the microphone is on
        Transcribing,   // the recording went to the recogniser
        LimitReached,   // the recording stopped at the bound and goes on to the recogniser
        NoWhisper,      // no whisper program or model is configured: nothing was recorded
        NoMicrophone,   // no microphone could be opened
        NoPin,          // no pin to dictate to: nothing was recorded
        Busy,           // the last recording is still being transcribed
        NothingHeard,   // the recording held no sound, or nothing was recognised
        Failed,         // the recording file could not be made
    };

    struct Options {
        std::function<QString(const QString& wavPath)> transcribe;   // none: the bridge's file transcription
        std::function<bool()> whisperReady;                          // none: a whisper program is configured
        int maxRecordingMs = kMaxRecordingMs;
        int releaseGraceMs = kReleaseGraceMs;
        QString dir;                                                 // empty: the private temporary folder
    };

    explicit HoldToTalk(QObject* parent = nullptr);
    HoldToTalk(Options options, QObject* parent);
    ~HoldToTalk() override;

    // V down: starts recording for the pin with that id (none: there is no pin to dictate to). A repeat of the
    // held key changes nothing: it neither restarts a recording nor starts one after the bound stopped it.
    void press(std::optional<int> pinId);
    // V up: once the key has stayed up for the grace time, stops the running recording and transcribes it.
    void release();

    bool keyHeld() const { return held_; }
    bool recording() const { return target_.has_value(); }
    bool transcribing() const { return transcribing_; }
    // The file of the current or last recording ("quillfen-hold.wav" in the temporary folder).
    QString recordingPath() const;

    std::function<void(Status)> onStatus;
    // Recognised text for the pin the recording was made for; only called with a non-empty text.
    std::function<void(int pinId, const QString& text)> onText;

private:
    void keyUp();
    void stopAndTranscribe();
    void transcribed(int pinId, const QString& text);
    void report(Status status);

    Options options_;
    std::optional<int> target_;   // the pin of the running recording
    bool transcribing_ = false;
    bool held_ = false;           // V is down, repeats included
    QTimer limit_;
    QTimer releaseGrace_;
};
