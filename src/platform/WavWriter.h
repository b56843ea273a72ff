#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>

// The 44-byte header of a PCM WAV file holding dataBytes bytes of samples.
QByteArray wavHeader(quint32 dataBytes, int sampleRate, int channels, int bitsPerSample);

// A PCM WAV file written as the samples arrive: a placeholder header first, the sizes filled in by finish().
// Write-only; samples go to write().
class WavWriter : public QIODevice {
public:
    WavWriter(int sampleRate, int channels, int bitsPerSample);
    ~WavWriter() override;

    // Creates a new file only this user can read; false when something already stands at path (a link
    // included) or it cannot be made.
    bool create(const QString& path);
    // Writes the sizes into the header and closes the file; false when any write failed.
    bool finish();
    // Closes and removes the file (a recording that failed).
    void discard();
    qint64 dataBytes() const { return dataBytes_; }
    QString path() const { return path_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    bool writeAll(const char* data, qint64 len);

    int sampleRate_, channels_, bitsPerSample_;
    int fd_ = -1;
    QString path_;
    qint64 dataBytes_ = 0;
    bool failed_ = false;
};
