#pragma once
#include "platform/AudioRecorder.h"
#include <memory>

class QAudioSource;
class WavWriter;

// The default PulseAudio source through Qt Multimedia, pushed straight into a WAV file.
class LinuxAudioRecorder : public AudioRecorder {
public:
    LinuxAudioRecorder();
    ~LinuxAudioRecorder() override;
    bool start(const QString& path) override;
    std::optional<qint64> stop() override;
    bool isRecording() const override;

private:
    void drop();

    std::unique_ptr<QAudioSource> source_;
    std::unique_ptr<WavWriter> file_;
};
