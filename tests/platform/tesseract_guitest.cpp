/*
 * Runs TesseractRecognizer on the ui-1080 fixture and on images painted here, checking what it
 * reads and where. Most tests share one recogniser from recognizer(); the release test builds its
 * own. allWords splits item texts into words for recall and counts. described prints each item's
 * text, centre and size, so whole readings compare as lists. The later tests pass a
 * RecognitionMemo to recognizeReusing and use lastStats() to tell bands read afresh from bands
 * reused. They cover a changed window, a screen at 2 pixels per point, and cancellation before and
 * during a reading.
 */
#include "../../bench/ocr/WordRecall.h"
#include "platform/linux/TesseractRecognizer.h"
#include <QFont>
#include <QPainter>
#include <future>
#include <thread>
#include <gtest/gtest.h>

namespace {
// QUILLFEN_FIXTURES_DIR is a string literal joined with "/" at compile time; the file name is
// appended at run time.
QString fixture(const char* name) { return QStringLiteral(QUILLFEN_FIXTURES_DIR "/") + QLatin1String(name); }

QStringList allWords(const QList<OcrTextItem>& items)
{
    QStringList out;
    for (const OcrTextItem& it : items)
        out += wordrecall::words(it.text);
    return out;
}

// Paints a Chinese line at baseline 50 and a Vietnamese line at baseline 120, both in the given
// pixel size, black on a white 700x160 image.
QImage twoScripts(int pixelSize)
{
    QImage img(700, 160, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(pixelSize);
    p.setFont(f);
    p.drawText(30, 50, QStringLiteral("设置屏幕截图并保存文件"));
    p.drawText(30, 120, QStringLiteral("Tiếng Việt có dấu rất đẹp"));
    return img;
}

// One recogniser for the file: making engines is the slow part.
TesseractRecognizer& recognizer()
{
    // A function-local static: built on the first call and shared by every later test in the
    // process.
    static TesseractRecognizer r(2);
    return r;
}
} // namespace

TEST(TesseractRecognizer, ReadsTheScreenFixture)
{
    const QImage shot(fixture("ui-1080.png"));
    ASSERT_FALSE(shot.isNull()) << "cannot read the fixture " << fixture("ui-1080.png").toStdString();
    const QList<OcrTextItem> items = recognizer().recognize(shot);
    // truthWords reads the fixture's expected word list; recall measures how much of it the
    // reading found.
    const double recall = wordrecall::recall(wordrecall::truthWords(fixture("ui-1080.words.txt")), allWords(items));
    EXPECT_GE(recall, 0.95);   // grey hints and the terminal's prompts included
    for (const OcrTextItem& it : items) {
        EXPECT_EQ(it.text, it.text.trimmed());
        EXPECT_FALSE(it.text.isEmpty());
        // Each item's centre must lie within the image, so positions are in the image's own
        // pixels.
        EXPECT_TRUE(QRectF(0, 0, shot.width(), shot.height()).contains(QPointF(it.cx, it.cy)));
    }
    // The menu bar's "File" sits at the top left: centre and size in pixels of the full image.
    const auto file = std::find_if(items.begin(), items.end(), [](const OcrTextItem& i) { return i.text == "File"; });
    ASSERT_NE(file, items.end());
    EXPECT_NEAR(file->cy, 12, 6);
    EXPECT_LT(file->cx, 60);
    EXPECT_GT(file->h, 6);
    EXPECT_LT(file->h, 24);
}

TEST(TesseractRecognizer, ReadsChineseAndVietnameseLines)
{
    for (int size : {24, 15}) {
        const QList<OcrTextItem> items = recognizer().recognize(twoScripts(size));
        QStringList texts;
        for (const OcrTextItem& it : items)
            texts << it.text;
        const QString all = texts.join(QLatin1Char('\n'));
        EXPECT_TRUE(all.contains(QStringLiteral("屏幕截图"))) << size << " px: " << all.toStdString();
        // every word with its tone marks (the last one, "đẹp", the combined models read as "dep")
        EXPECT_TRUE(all.contains(QStringLiteral("Tiếng Việt có dấu rất"))) << size << " px: " << all.toStdString();
    }
}

TEST(TesseractRecognizer, BandsLeaveNoDuplicatesOnTheCuts)
{
    // Lines placed across the cut of two bands, and just above and below it.
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(16);
    p.setFont(f);
    p.drawText(40, 290, QStringLiteral("above the cut"));
    p.drawText(40, 306, QStringLiteral("across the cut"));
    p.drawText(40, 326, QStringLiteral("below the cut"));
    p.end();
    const QStringList words = allWords(recognizer().recognize(img));
    // Each of the three lines has one "cut" and only the middle one has "across", so a line read
    // twice by two bands raises either count.
    EXPECT_EQ(words.count(QStringLiteral("cut")), 3) << words.join(' ').toStdString();
    EXPECT_EQ(words.count(QStringLiteral("across")), 1);
}

TEST(TesseractRecognizer, WorksAgainAfterReleaseAndFromSeveralThreads)
{
    QImage img(400, 80, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(20);
    p.setFont(f);
    p.drawText(20, 50, QStringLiteral("Release warning"));
    p.end();
    // Its own instance, so warmUp and release are tried without touching the shared recogniser.
    TesseractRecognizer r(2);
    r.warmUp();
    r.release();
    r.release();   // twice is harmless
    const QStringList expected{QStringLiteral("Release"), QStringLiteral("warning")};
    EXPECT_EQ(allWords(r.recognize(img)), expected);
    std::vector<std::future<QStringList>> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(std::async(std::launch::async, [&] { return allWords(r.recognize(img)); }));
    for (auto& f : runs)
        EXPECT_EQ(f.get(), expected);
    // A null image yields no items.
    EXPECT_TRUE(r.recognize(QImage()).isEmpty());
}

TEST(TesseractRecognizer, ReadsTerminalPromptsAndGreyHints)
{
    // A dark terminal whose prompts stack into one column (the layout takes such a column for a rule), beside
    // a light page with grey 11 px hint text.
    const QStringList commands{"git status", "make test", "rm build", "cat notes", "cd tools",
                               "echo done", "grep main", "du share", "tar files", "ps aux"};
    QImage img(900, 320, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(420, 20, 460, 280, QColor(30, 30, 30));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(13);
    p.setFont(mono);
    p.setPen(QColor(220, 220, 220));
    for (int i = 0; i < commands.size(); ++i)
        p.drawText(436, 50 + 25 * i, QStringLiteral("$ ") + commands[i]);
    QFont sans(QStringLiteral("DejaVu Sans"));
    sans.setPixelSize(11);
    p.setFont(sans);
    p.setPen(QColor(150, 150, 150));
    p.drawText(30, 60, QStringLiteral("Browsing privacy chart weather region"));
    p.drawText(30, 90, QStringLiteral("delete save search sent january"));
    p.end();

    const QList<OcrTextItem> items = recognizer().recognize(img);
    QStringList texts;
    for (const OcrTextItem& it : items)
        texts << it.text;
    const std::string all = texts.join(QLatin1Char('|')).toStdString();
    for (const QString& command : commands)
        EXPECT_EQ(texts.count(QStringLiteral("$ ") + command), 1) << command.toStdString() << " in " << all;
    // Ten "$" words in all means no prompt lost its "$" or gained a second one.
    EXPECT_EQ(allWords(items).count(QStringLiteral("$")), commands.size()) << all;
    EXPECT_TRUE(texts.contains(QStringLiteral("Browsing privacy chart weather region"))) << all;
    EXPECT_TRUE(texts.contains(QStringLiteral("delete save search sent january"))) << all;
}

namespace {
// The fixture screen with one window changed: a dialog of other words painted over the middle.
QImage withChangedWindow(const QImage& screen)
{
    QImage changed = screen.convertToFormat(QImage::Format_RGB32);
    QPainter p(&changed);
    // The dialog covers x 560..1199 and y 380..579, over the middle of the fixture.
    const QRect dialog(560, 380, 640, 200);
    p.fillRect(dialog, QColor(246, 246, 246));
    p.setPen(QColor(120, 120, 120));
    p.drawRect(dialog.adjusted(0, 0, -1, -1));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(16);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(dialog.topLeft() + QPoint(24, 50), QStringLiteral("Replace the existing printer settings"));
    p.drawText(dialog.topLeft() + QPoint(24, 90), QStringLiteral("Keep both archive folders"));
    p.end();
    return changed;
}

// Items compared whole: text and box.
QStringList described(const QList<OcrTextItem>& items)
{
    QStringList out;
    for (const OcrTextItem& it : items)
        out << QStringLiteral("%1 @%2,%3 %4x%5").arg(it.text).arg(it.cx).arg(it.cy).arg(it.w).arg(it.h);
    return out;
}
} // namespace

TEST(TesseractRecognizer, ReadingAgainOnlyWhatChangedGivesTheFullReading)
{
    const QImage first(fixture("ui-1080.png"));
    ASSERT_FALSE(first.isNull());
    const QImage changed = withChangedWindow(first);
    TesseractRecognizer& r = recognizer();
    // A flag that is never set, so none of these readings is cancelled.
    const std::atomic<bool> never{false};

    const QList<OcrTextItem> full = r.recognize(changed);
    ASSERT_TRUE(allWords(full).contains(QStringLiteral("printer")));

    // With a fresh memo this first reading reads every band and fills the memo; bands records how
    // many it read.
    std::shared_ptr<RecognitionMemo> memo = r.newMemo(1);
    const auto early = r.recognizeReusing(first, *memo, never);
    ASSERT_TRUE(early);
    EXPECT_EQ(described(*early), described(r.recognize(first)));
    const int bands = r.lastStats().bandsRead;

    const auto incremental = r.recognizeReusing(changed, *memo, never);
    ASSERT_TRUE(incremental);
    EXPECT_EQ(described(*incremental), described(full));
    const auto stats = r.lastStats();
    EXPECT_GT(stats.bandsReused, 0) << "the unchanged bands were read again";
    EXPECT_GT(stats.bandsRead, 0);
    // The bands read and reused together number as many as the first reading had.
    EXPECT_EQ(stats.bandsRead + stats.bandsReused, bands);

    // The same screen again reads nothing; a screen of another size starts afresh.
    const auto again = r.recognizeReusing(changed, *memo, never);
    ASSERT_TRUE(again);
    EXPECT_EQ(described(*again), described(full));
    EXPECT_EQ(r.lastStats().bandsRead, 0);
    // Same pixels but 1920x800, so nothing in the memo may be reused.
    const QImage smaller = changed.copy(0, 0, 1920, 800);
    const auto other = r.recognizeReusing(smaller, *memo, never);
    ASSERT_TRUE(other);
    EXPECT_EQ(r.lastStats().bandsReused, 0);
}

TEST(TesseractRecognizer, DenseScreensAreReadSmallerAndAnsweredInTheirOwnPixels)
{
    // The fixture's top left quarter as a screen of 2 pixels to the point shows it.
    const QImage quarter = QImage(fixture("ui-1080.png")).copy(0, 0, 960, 540);
    // Scaling the 960x540 quarter by 2 gives a 1920x1080 image, and the memo below is made with 2
    // to match that density.
    const QImage dense = quarter.scaled(quarter.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    TesseractRecognizer& r = recognizer();
    const std::atomic<bool> never{false};
    const auto items = r.recognizeReusing(dense, *r.newMemo(2), never);
    ASSERT_TRUE(items);
    const auto file = std::find_if(items->begin(), items->end(), [](const OcrTextItem& i) { return i.text == "File"; });
    ASSERT_NE(file, items->end()) << described(*items).join('\n').toStdString();
    // Answers come in the dense image's pixels: the expected centre and height are double those in
    // the plain fixture test.
    EXPECT_NEAR(file->cy, 24, 12);
    EXPECT_LT(file->cx, 120);
    EXPECT_GT(file->h, 12);
    EXPECT_LT(file->h, 48);
    // the same words as at the density the engines read best
    const auto plain = r.recognizeReusing(quarter, *r.newMemo(1), never);
    ASSERT_TRUE(plain);
    const QStringList words = allWords(*plain);
    // The plain quarter's words serve as the truth for the dense reading's words.
    EXPECT_GE(wordrecall::recall(words, allWords(*items)), 0.95);
}

TEST(TesseractRecognizer, CancelledReadingGivesNothingAndKeepsWhatItFinished)
{
    const QImage screen(fixture("ui-1080.png"));
    ASSERT_FALSE(screen.isNull());
    TesseractRecognizer& r = recognizer();
    std::shared_ptr<RecognitionMemo> memo = r.newMemo(1);

    std::atomic<bool> cancelled{true};
    // Cancelled before the call, so it returns an empty result.
    EXPECT_FALSE(r.recognizeReusing(screen, *memo, cancelled));

    // Cancelled while it runs: it ends early, and the finished bands serve the next reading.
    cancelled = false;
    auto running = std::async(std::launch::async, [&] { return r.recognizeReusing(screen, *memo, cancelled); });
    // After 250 ms the reading is cancelled partway; the bands it finished stay in memo.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    cancelled = true;
    EXPECT_FALSE(running.get());
    const std::atomic<bool> never{false};
    const auto whole = r.recognizeReusing(screen, *memo, never);
    ASSERT_TRUE(whole);
    // With the memo holding the finished bands, the full reading must equal one made from scratch.
    EXPECT_EQ(described(*whole), described(r.recognize(screen)));
}
