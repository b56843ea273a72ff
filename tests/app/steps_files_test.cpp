/*
 * Tests the step output for pin marks: a numbered Markdown list, a repro JSON whose keys keep
 * their build order, a crop rectangle around each mark, and writeStepFiles, which puts the crops
 * and both lists into a notes folder. Crops are checked against an image whose pixels encode their
 * own position, inside folders emptied first.
 */
#include "app/StepFiles.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Every pixel tells where it came from, so a crop shows where it was cut.
QImage positionImage(int w, int h)
{
    // Red is x mod 256, green is y mod 256, and blue counts the 256-wide blocks, so at the sizes
    // used here each pixel is distinct and a crop's first pixel shows its source point.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + (y / 256)));
    return img;
}

QString freshDir(const char* name)
{
    // Removes leftovers of an earlier run but does not create the folder, so writeStepFiles must
    // make it.
    const QString dir = QDir(testRoot()).filePath(QString::fromLatin1(name));
    QDir(dir).removeRecursively();
    return dir;
}

} // namespace

// Steps are numbered from 1. Each note reads Pin at x,y and is followed by its step-n.png image,
// with blank lines between.
TEST(StepFiles, SopMarkdownForTwoSteps)
{
    EXPECT_EQ(sopMarkdown({QPoint(10, 20), QPoint(300, 40)}),
              QByteArray("# Quillfen steps\n\n1. Pin at 10,20\n\n![](step-1.png)\n\n2. Pin at 300,40\n\n"
                         "![](step-2.png)\n"));
}

TEST(StepFiles, ReproJsonListsEveryStepInBuildOrder)
{
    const QByteArray bytes = reproJson({QPoint(10, 20), QPoint(300, 40)});
    QJsonParseError err;
    const QJsonObject doc = QJsonDocument::fromJson(bytes, &err).object();
    ASSERT_EQ(err.error, QJsonParseError::NoError) << bytes.constData();
    // Compared as objects first, so the content is checked apart from key order.
    EXPECT_EQ(doc, QJsonDocument::fromJson(R"({"schema": "quillfen-steps-v1", "steps": [
        {"n": 1, "x_px": 10, "y_px": 20, "note": "Pin at 10,20", "shot": "step-1.png"},
        {"n": 2, "x_px": 300, "y_px": 40, "note": "Pin at 300,40", "shot": "step-2.png"}]})").object());
    // Keys stay in the order they are built, not sorted.
    EXPECT_LT(bytes.indexOf("\"schema\""), bytes.indexOf("\"steps\""));
    EXPECT_LT(bytes.indexOf("\"n\""), bytes.indexOf("\"x_px\""));
    EXPECT_LT(bytes.indexOf("\"y_px\""), bytes.indexOf("\"note\""));
    EXPECT_LT(bytes.indexOf("\"note\""), bytes.indexOf("\"shot\""));
}

// A 480 x 320 box is centred on the mark, moved right or down to stay inside the top and left
// edges, and cut, not moved back, at the right and bottom. For example, (1800, 1000) gives origin
// (1560, 840), cut at 1920 x 1080 to 360 x 240. A mark past the image gives an empty rectangle.
TEST(StepFiles, CropRectangles)
{
    const QSize image(1920, 1080);
    struct Case { const char* what; QPoint mark; QRect crop; };
    const Case cases[] = {
        {"near the top left: starts at 0, full size", {100, 50}, {0, 0, 480, 320}},
        {"in the middle: centred", {1000, 500}, {760, 340, 480, 320}},
        {"near the right and bottom: cut", {1800, 1000}, {1560, 840, 360, 240}},
        {"at the far corner", {1920, 1080}, {1680, 920, 240, 160}},
        {"outside the image: nothing", {2500, 500}, {}},
    };
    for (const Case& c : cases) {
        const QRect r = stepCropRect(c.mark, image);
        if (c.crop.isEmpty())
            EXPECT_TRUE(r.isEmpty()) << c.what;
        else
            EXPECT_EQ(r, c.crop) << c.what;
    }
}

TEST(StepFiles, WritesCropsListAndReproIntoANewNotesFolder)
{
    // The nested out/notes path does not exist yet, so writeStepFiles creates the whole chain.
    const QString notes = freshDir("steps-shot") + "/out/notes";
    writeStepFiles({QPoint(100, 50), QPoint(900, 500)}, positionImage(1000, 600), notes);

    const QImage first(notes + "/step-1.png");
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(480, 320));
    // The first crop starts at (0, 0) because (100, 50) lies within 240 and 160 of the edges.
    EXPECT_EQ(first.pixel(0, 0), positionImage(1000, 600).pixel(0, 0));
    const QImage second(notes + "/step-2.png");
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second.size(), QSize(340, 260));   // from (660, 340), cut at 1000 x 600
    EXPECT_EQ(second.pixel(0, 0), positionImage(1000, 600).pixel(660, 340));

    EXPECT_EQ(readTestFile(notes + "/sop.md"), sopMarkdown({QPoint(100, 50), QPoint(900, 500)}));
    EXPECT_EQ(readTestFile(notes + "/repro.json"), reproJson({QPoint(100, 50), QPoint(900, 500)}));
}

TEST(StepFiles, WithoutScreenshotEveryStepIsListedAndNoImageWritten)
{
    const QString notes = freshDir("steps-noshot");
    writeTestFile(notes + "/step-3.png", "earlier session");
    writeStepFiles({QPoint(10, 20), QPoint(300, 40)}, std::nullopt, notes);
    EXPECT_EQ(readTestFile(notes + "/sop.md"), sopMarkdown({QPoint(10, 20), QPoint(300, 40)}));
    const QJsonObject repro = QJsonDocument::fromJson(readTestFile(notes + "/repro.json")).object();
    EXPECT_EQ(repro["steps"].toArray().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(notes + "/step-1.png"));
    EXPECT_FALSE(QFileInfo::exists(notes + "/step-2.png"));
    // Files of earlier sessions with higher step numbers stay.
    EXPECT_EQ(readTestFile(notes + "/step-3.png"), "earlier session");
}

// With no marks, not even the folder is created.
TEST(StepFiles, NoStepMarksWriteNothing)
{
    const QString notes = freshDir("steps-none");
    writeStepFiles({}, positionImage(100, 100), notes);
    EXPECT_FALSE(QFileInfo::exists(notes));
}
