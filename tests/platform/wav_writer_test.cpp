// The WAV file the recorder writes: its header fields, sizes filled in at the end, whole samples only, and a
// new private file that never goes through a link.
#include "platform/WavWriter.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads an unsigned 32-bit little-endian value starting at byte offset at, the byte order the WAV
// header fields use.
quint32 le32(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Same as le32, for the 16-bit header fields such as format, channel count and block align.
quint16 le16(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Gives a path in the test root's wav folder, creating the folder and deleting any leftover file,
// because create refuses a path that already exists.
QString freshPath(const QString& name)
{
    const QString dir = testRoot() + "/wav";
    QDir().mkpath(dir);
    const QString path = dir + "/" + name;
    QFile::remove(path);
    return path;
}

} // namespace

TEST(WavWriter, HeaderDescribesSixteenKilohertzMonoPcm)
{
    // 16000 Hz, one channel and 16 bits make 2 bytes per frame, so 32000 data bytes are one
    // second; the RIFF size at offset 4 is the data plus the 36 header bytes that follow it.
    const QByteArray h = wavHeader(32000, 16000, 1, 16);
    ASSERT_EQ(h.size(), 44);
    EXPECT_EQ(h.left(4), "RIFF");
    EXPECT_EQ(le32(h, 4), 32000u + 36);
    EXPECT_EQ(h.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(h, 16), 16u);
    EXPECT_EQ(le16(h, 20), 1);          // linear PCM
    EXPECT_EQ(le16(h, 22), 1);          // channels
    EXPECT_EQ(le32(h, 24), 16000u);     // sample rate
    EXPECT_EQ(le32(h, 28), 32000u);     // bytes per second
    EXPECT_EQ(le16(h, 32), 2);          // block align
    EXPECT_EQ(le16(h, 34), 16);         // bits per sample
    EXPECT_EQ(h.mid(36, 4), "data");
    EXPECT_EQ(le32(h, 40), 32000u);
}

TEST(WavWriter, SizesAreFilledInWhenFinishedAndHalfSamplesDropped)
{
    const QString path = freshPath("rec.wav");
    WavWriter w(16000, 1, 16);
    ASSERT_TRUE(w.create(path));
    EXPECT_EQ(w.write(QByteArray(1000, '\x11')), 1000);
    // write accepts all 3 bytes, but with a block align of 2 the odd last byte is not kept, so the
    // data ends up 1000 + 2 = 1002 bytes.
    EXPECT_EQ(w.write(QByteArray(3, '\x22')), 3);   // ends in half a sample
    ASSERT_TRUE(w.finish());
    EXPECT_EQ(w.dataBytes(), 1002);
    const QByteArray file = readTestFile(path);
    ASSERT_EQ(file.size(), 44 + 1002);
    EXPECT_EQ(file.left(44), wavHeader(1002, 16000, 1, 16));
    EXPECT_EQ(file.mid(44), QByteArray(1000, '\x11') + QByteArray(2, '\x22'));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The recording is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(WavWriter, NeverWritesOverAFileOrThroughALink)
{
    const QString existing = freshPath("existing.wav");
    writeTestFile(existing, "keep");
    WavWriter w(16000, 1, 16);
    EXPECT_FALSE(w.create(existing));
    EXPECT_EQ(readTestFile(existing), "keep");

    const QString target = freshPath("target");
    const QString link = freshPath("link.wav");
    // The link points at a path that does not exist, so create must neither follow it nor bring
    // the target into being.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(w.create(link));
    EXPECT_FALSE(QFile::exists(target));
}

TEST(WavWriter, DiscardLeavesNoFile)
{
    const QString path = freshPath("gone.wav");
    WavWriter w(16000, 1, 16);
    ASSERT_TRUE(w.create(path));
    w.write(QByteArray(10, '\0'));
    // After discard the partly written file is removed rather than left behind.
    w.discard();
    EXPECT_FALSE(QFile::exists(path));
}
