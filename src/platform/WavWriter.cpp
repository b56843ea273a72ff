/*
 * Writes a PCM WAV file through a raw file descriptor behind a write-only QIODevice. create()
 * opens a new file exclusively and writes a header with a zero size. Each write() reaches
 * writeData(), which appends samples and counts them. finish() drops a partial frame, rewrites the
 * header with the real size and closes, while discard() closes and deletes instead. The device
 * side is open only from create() until finish() or discard().
 */
#include "platform/WavWriter.h"
#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kHeaderBytes = 44;
// The RIFF sizes are 32-bit: the data must leave room for the rest of the header.
constexpr qint64 kMaxDataBytes = 0xFFFFFFFFLL - (kHeaderBytes - 8);

void put32(QByteArray& b, quint32 v)
{
    char le[4];
    qToLittleEndian(v, le);
    b.append(le, 4);
}

void put16(QByteArray& b, quint16 v)
{
    char le[2];
    qToLittleEndian(v, le);
    b.append(le, 2);
}
} // namespace

QByteArray wavHeader(quint32 dataBytes, int sampleRate, int channels, int bitsPerSample)
{
    const quint16 blockAlign = quint16(channels * bitsPerSample / 8);
    QByteArray h;
    h.reserve(kHeaderBytes);
    h.append("RIFF");
    // The RIFF size counts everything after its own 8 bytes: 36 plus the data.
    put32(h, dataBytes + (kHeaderBytes - 8));
    h.append("WAVE");
    h.append("fmt ");
    put32(h, 16);
    put16(h, 1);   // linear PCM
    put16(h, quint16(channels));
    put32(h, quint32(sampleRate));
    put32(h, quint32(sampleRate) * blockAlign);
    put16(h, blockAlign);
    put16(h, quint16(bitsPerSample));
    h.append("data");
    put32(h, dataBytes);
    return h;
}

WavWriter::WavWriter(int sampleRate, int channels, int bitsPerSample)
    : sampleRate_(sampleRate), channels_(channels), bitsPerSample_(bitsPerSample)
{
}

WavWriter::~WavWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool WavWriter::create(const QString& path)
{
    if (fd_ >= 0)
        return false;
    const QByteArray p = QFile::encodeName(path);
    // O_EXCL with O_NOFOLLOW fails when anything, a symlink included, already exists at path, and
    // 0600 limits the file to its owner.
    fd_ = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return false;
    path_ = path;
    dataBytes_ = 0;
    failed_ = false;
    const QByteArray header = wavHeader(0, sampleRate_, channels_, bitsPerSample_);
    if (!writeAll(header.constData(), header.size())) {
        discard();
        return false;
    }
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

qint64 WavWriter::writeData(const char* data, qint64 len)
{
    if (fd_ < 0 || failed_)
        return -1;
    // Once a write fails or the size would overflow the 32-bit field, failed_ stays set, and every
    // later write returns -1 until the next create().
    if (dataBytes_ + len > kMaxDataBytes || !writeAll(data, len)) {
        failed_ = true;
        return -1;
    }
    dataBytes_ += len;
    return len;
}

bool WavWriter::writeAll(const char* data, qint64 len)
{
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::write(fd_, data + done, size_t(len - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool WavWriter::finish()
{
    if (fd_ < 0)
        return false;
    QIODevice::close();
    // a sample split across the end is dropped, so the data holds whole frames only
    const qint64 frame = qint64(channels_) * bitsPerSample_ / 8;
    // For example, with 2-byte frames and 10001 bytes written, whole is 10000 and the file is cut
    // to 44 + 10000 bytes.
    const qint64 whole = frame > 0 ? dataBytes_ - dataBytes_ % frame : dataBytes_;
    bool ok = !failed_;
    if (ok && whole != dataBytes_)
        ok = ::ftruncate(fd_, kHeaderBytes + whole) == 0;
    dataBytes_ = whole;
    if (ok) {
        const QByteArray header = wavHeader(quint32(dataBytes_), sampleRate_, channels_, bitsPerSample_);
        ok = ::lseek(fd_, 0, SEEK_SET) == 0 && writeAll(header.constData(), header.size());
    }
    // The descriptor is closed even after a failure, and a failed close also fails the result.
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    return ok;
}

void WavWriter::discard()
{
    QIODevice::close();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!path_.isEmpty())
        ::unlink(QFile::encodeName(path_).constData());
    dataBytes_ = 0;
}
