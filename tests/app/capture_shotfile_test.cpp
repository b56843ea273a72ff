/*
 * Checks that writePng produces PNG data that decodes back to the same pixels. Checks that
 * writeShotFile leaves exactly one complete, owner-only PNG in the target folder, numbers names
 * that collide and writes nothing when it fails. Every test uses the same 320 x 200 picture from
 * sampleShot. entries lists a folder's files, hidden ones included, so a leftover temporary file
 * of any name would break the exact comparisons.
 */
#include "app/PngWriter.h"
#include "app/ShotFile.h"
#include "support/TestEnv.h"
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
QImage sampleShot(QImage::Format format = QImage::Format_RGB32)
{
    // A flat background, a light box, text and a half-transparent blue box give the encoder both
    // flat areas and hard edges. In Format_ARGB32 the blue box keeps its alpha of 128. In RGB32 it
    // is blended onto the background.
    QImage img(320, 200, format);
    img.fill(QColor(30, 30, 30));
    QPainter p(&img);
    p.fillRect(10, 10, 150, 60, QColor(240, 240, 240));
    p.setPen(Qt::black);
    p.drawText(20, 40, QStringLiteral("File Edit View"));
    p.fillRect(200, 120, 60, 40, QColor(20, 120, 250, 128));
    return img;
}

QStringList entries(const QString& dir)
{
    // Sorted by name so the result can be compared with an exact expected list.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

TEST(PngWriter, RoundTripsPixelsAtEveryLevel)
{
    // The opaque and the alpha format are both written, so losing the alpha channel would fail the
    // hasAlphaChannel check.
    for (const QImage& src : {sampleShot(), sampleShot(QImage::Format_ARGB32)}) {
        for (PngOptions o : {PngOptions{1, false}, PngOptions{6, true}, PngOptions{9, true}}) {
            QBuffer buf;
            buf.open(QIODevice::WriteOnly);
            ASSERT_TRUE(writePng(src, buf, o));
            QImage back;
            ASSERT_TRUE(back.loadFromData(buf.data(), "PNG"));
            EXPECT_EQ(back.size(), src.size());
            EXPECT_EQ(back.hasAlphaChannel(), src.hasAlphaChannel());
            // Both sides are converted to one format, so only the pixel values are compared, not
            // how each image stores them.
            EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), src.convertToFormat(QImage::Format_ARGB32))
                << "level " << o.zlibLevel;
        }
    }
}

TEST(PngWriter, FailsOnNullImageAndFailingDevice)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    // A null image must be refused. A buffer opened only for reading makes the device write fail.
    EXPECT_FALSE(writePng(QImage(), buf));
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(writePng(sampleShot(), readOnly));
}

TEST(ShotFile, WritesCompleteFileWithoutLeftovers)
{
    QTemporaryDir dir;
    const auto path = writeShotFile(sampleShot(), dir.path(), QStringLiteral("tavu-20240102-030405"));
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, QDir(dir.path()).filePath(QStringLiteral("tavu-20240102-030405.png")));
    // Only the final file may exist; no temporary or partial file may be left beside it.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("tavu-20240102-030405.png")});
    QImage back(*path);
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), sampleShot());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(*path).constData(), &st), 0);
    // Masking with 0777 keeps only the owner, group and other bits, which must be exactly owner
    // read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);   // it holds what was on the screen
}

TEST(ShotFile, SameSecondGetsNumberedNameAndKeepsEarlierFiles)
{
    QTemporaryDir dir;
    const QString stem = QStringLiteral("tavu-20240102-030405");
    // The plain name is already taken; its contents must survive both later writes unchanged.
    writeTestFile(QDir(dir.path()).filePath(stem + QStringLiteral(".png")), "earlier");
    const auto second = writeShotFile(sampleShot(), dir.path(), stem);
    // The taken plain name counts as the first file, so later writes get -2 and then -3.
    const auto third = writeShotFile(sampleShot(), dir.path(), stem);
    ASSERT_TRUE(second && third);
    EXPECT_EQ(QFileInfo(*second).fileName(), stem + QStringLiteral("-2.png"));
    EXPECT_EQ(QFileInfo(*third).fileName(), stem + QStringLiteral("-3.png"));
    EXPECT_EQ(readTestFile(QDir(dir.path()).filePath(stem + QStringLiteral(".png"))), QByteArray("earlier"));
    EXPECT_EQ(entries(dir.path()).size(), 3);
}

TEST(ShotFile, FailureLeavesNoFile)
{
    QTemporaryDir dir;
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("shots"));
    EXPECT_FALSE(writeShotFile(sampleShot(), missing, QStringLiteral("tavu-x")));
    // The writer does not create a missing folder.
    EXPECT_FALSE(QFileInfo::exists(missing));

    const QString readOnly = QDir(dir.path()).filePath(QStringLiteral("ro"));
    QDir().mkpath(readOnly);
    // The owner may list the folder but not write into it.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) {   // root writes anyway
        EXPECT_FALSE(writeShotFile(sampleShot(), readOnly, QStringLiteral("tavu-x")));
        EXPECT_TRUE(entries(readOnly).isEmpty());
    }
    // Write permission is given back so the folder is an ordinary one again when the temporary
    // directory is cleaned up.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    EXPECT_FALSE(writeShotFile(QImage(), dir.path(), QStringLiteral("tavu-x")));
    // entries lists only files, so the ro folder made above does not count here.
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}
