#pragma once
#include "platform/AudioRecorder.h"
#include "platform/WavWriter.h"
#include <QStringList>
#include <memory>

// A microphone that hears the samples it is given: start() makes the WAV file as the real recorder does, stop()
// writes the samples into it.
class FakeAudioRecorder : public AudioRecorder {
public:
    bool microphone = true;          // false: start fails as it does without a microphone
    QByteArray samples = QByteArray(32000, '\x01');   // 16 kHz mono 16-bit; one second unless a test says
    QStringList starts;
    int stops = 0;

    bool start(const QString& path) override
    {
        file_.reset();
        if (!microphone)
            return false;
        auto file = std::make_unique<WavWriter>(16000, 1, 16);
        if (!file->create(path))
            return false;
        starts << path;
        file_ = std::move(file);
        return true;
    }
    std::optional<qint64> stop() override
    {
        if (!file_)
            return std::nullopt;
        ++stops;
        std::unique_ptr<WavWriter> file = std::move(file_);
        if (samples.isEmpty()) {
            file->discard();
            return std::nullopt;
        }
        file->write(samples);
        if (!file->finish())
            return std::nullopt;
        return file->dataBytes() / 32;
    }
    bool isRecording() const override { return file_ != nullptr; }

private:
    std::unique_ptr<WavWriter> file_;
};
