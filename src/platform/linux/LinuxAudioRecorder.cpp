/*
 * Records the default audio input as 16 kHz mono 16-bit samples straight into a WavWriter. start()
 * discards any recording in progress before opening a new one. stop() finishes the file and
 * returns its length in milliseconds. drop() stops the source and discards an unfinished file.
 */
#include "platform/linux/LinuxAudioRecorder.h"
#include "core/Log.h"
#include "platform/WavWriter.h"
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

namespace {
constexpr int kRate = 16000;
constexpr int kChannels = 1;
constexpr int kBits = 16;
// 16000 × 1 × 16 / 8 = 32000 bytes per second.
constexpr qint64 kBytesPerSecond = qint64(kRate) * kChannels * kBits / 8;
} // namespace

LinuxAudioRecorder::LinuxAudioRecorder() = default;

LinuxAudioRecorder::~LinuxAudioRecorder()
{
    drop();
}

bool LinuxAudioRecorder::start(const QString& path)
{
    drop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        quillfenLog(QStringLiteral("quillfen: no microphone, hold-to-talk cannot record"));
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        quillfenLog(QStringLiteral("quillfen: the microphone %1 cannot record 16 kHz mono")
                        .arg(logSafe(device.description())));
        return false;
    }
    auto file = std::make_unique<WavWriter>(kRate, kChannels, kBits);
    // A file that cannot be created fails start() without a log line.
    if (!file->create(path))
        return false;
    auto source = std::make_unique<QAudioSource>(device, format);
    source->start(file.get());
    if (source->error() != QAudio::NoError) {
        quillfenLog(QStringLiteral("quillfen: the microphone %1 did not start").arg(logSafe(device.description())));
        // The source is destroyed before the file it writes into is discarded.
        source.reset();
        file->discard();
        return false;
    }
    // The members are set only after a successful start, so isRecording() is true only while
    // capture runs.
    source_ = std::move(source);
    file_ = std::move(file);
    return true;
}

std::optional<qint64> LinuxAudioRecorder::stop()
{
    if (!source_ || !file_)
        return std::nullopt;
    source_->stop();
    source_.reset();
    std::unique_ptr<WavWriter> file = std::move(file_);
    // A recording with no samples is discarded and gives none.
    if (file->dataBytes() == 0) {
        file->discard();
        return std::nullopt;
    }
    if (!file->finish()) {
        file->discard();
        return std::nullopt;
    }
    // Multiplying before dividing keeps millisecond precision: 64000 bytes give 2000 ms.
    return file->dataBytes() * 1000 / kBytesPerSecond;
}

bool LinuxAudioRecorder::isRecording() const
{
    return source_ != nullptr;
}

void LinuxAudioRecorder::drop()
{
    // The source is stopped before the file it feeds is discarded.
    if (source_) {
        source_->stop();
        source_.reset();
    }
    if (file_) {
        file_->discard();
        file_.reset();
    }
}
