#pragma once
#include <QString>
#include <optional>

// The microphone, recorded as 16 kHz mono 16-bit PCM into a WAV file. One recording at a time; used on the
// main thread.
class AudioRecorder {
public:
    virtual ~AudioRecorder() = default;
    // Starts recording the default microphone into a new file at path (never through a link, never over an
    // existing file). False when no microphone can be opened or the file cannot be made; nothing is left at path
    // then. A recording still running is dropped first.
    virtual bool start(const QString& path) = 0;
    // Ends the recording and completes the file: the milliseconds of sound it holds, or none when no usable
    // file was written (nothing recorded, a write failure, or no recording running).
    virtual std::optional<qint64> stop() = 0;
    virtual bool isRecording() const = 0;
};
