/*
 * Runs OpenCvFaceDetector on fixture images: a 200 by 200 montage with four faces, a 1080p
 * interface screenshot with none, the montage drawn into a larger screen, and a detector given a
 * missing model file. loadMillis is zero or more for a loaded model and negative when loading
 * failed. detect returns face rectangles in the pixels of the image it was given.
 */
#include "platform/linux/OpenCvFaceDetector.h"
#include <QPainter>
#include <gtest/gtest.h>

TEST(OpenCvFaceDetector, FindsTheFourFacesOfThePhotoAndNoneOnAScreen)
{
    OpenCvFaceDetector detector;
    EXPECT_GE(detector.loadMillis(), 0);

    const QImage photo(QStringLiteral(QUILLFEN_FIXTURES_DIR "/faces-4.jpg"));
    ASSERT_FALSE(photo.isNull());
    const QList<QRect> faces = detector.detect(photo);
    ASSERT_EQ(faces.size(), 4);
    // one face in each quarter of the 200 x 200 montage, each about a third of its side
    QList<QPoint> quarters;
    for (const QRect& f : faces) {
        EXPECT_TRUE(photo.rect().contains(f));
        EXPECT_GT(f.width(), 50);
        EXPECT_LT(f.width(), 100);
        // Integer division by 100 turns each centre into its quarter's column and row; a centre at
        // (150, 40) gives (1, 0).
        quarters << QPoint(f.center().x() / 100, f.center().y() / 100);
    }
    // Key x*2+y orders by column then row, so the comparison does not depend on the order detect
    // returns faces in.
    std::sort(quarters.begin(), quarters.end(), [](QPoint a, QPoint b) { return a.x() * 2 + a.y() < b.x() * 2 + b.y(); });
    EXPECT_EQ(quarters, (QList<QPoint>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));

    const QImage ui(QStringLiteral(QUILLFEN_FIXTURES_DIR "/ui-1080.png"));
    ASSERT_FALSE(ui.isNull());
    // An interface screenshot must give no false faces.
    EXPECT_TRUE(detector.detect(ui).isEmpty());
}

TEST(OpenCvFaceDetector, FacesOnALargeScreenComeBackInScreenPixels)
{
    // the photo enlarged onto a 1920 x 1080 screen: the search runs at reduced size, the boxes do not
    QImage screen(1920, 1080, QImage::Format_RGB32);
    screen.fill(QColor(236, 238, 240));
    const QImage photo(QStringLiteral(QUILLFEN_FIXTURES_DIR "/faces-4.jpg"));
    {
        QPainter p(&screen);
        // The photo is scaled from 200 to 400 pixels, so each face grows past 100 pixels wide,
        // which the checks below rely on.
        p.drawImage(QRect(1200, 500, 400, 400), photo);
    }
    OpenCvFaceDetector detector;
    const QList<QRect> faces = detector.detect(screen);
    ASSERT_EQ(faces.size(), 4);
    for (const QRect& f : faces) {
        // The centre check shows the boxes are mapped back to full screen coordinates.
        EXPECT_TRUE(QRect(1200, 500, 400, 400).contains(f.center()));
        EXPECT_GT(f.width(), 100);
    }
}

TEST(OpenCvFaceDetector, AMissingModelFindsNothing)
{
    OpenCvFaceDetector detector(QStringLiteral("/nonexistent/cascade.xml"));
    EXPECT_LT(detector.loadMillis(), 0);
    // A failed model load gives no faces rather than an error.
    EXPECT_TRUE(detector.detect(QImage(64, 64, QImage::Format_RGB32)).isEmpty());
    OpenCvFaceDetector working;
    // A null image gives no faces even with a loaded model.
    EXPECT_TRUE(working.detect(QImage()).isEmpty());
}
