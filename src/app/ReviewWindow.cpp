/*
 * Builds the fixed-size autofix review window: caption, verdict, summary, before and after images,
 * a coloured diff, an optional send-back remark and five action buttons. frame hands each
 * rectangle to planFrame with the content height of 780. In the values used here, y grows upward:
 * the buttons sit at 16 and the caption at 746. The setters only fill widgets. Button clicks are
 * passed on as the window's own signals, and remark reads the field whenever a handler asks.
 */
#include "app/ReviewWindow.h"
#include "app/ScaledImageView.h"
#include "app/WindowPlan.h"
#include "core/PlainText.h"
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace {
constexpr int contentW = 980;
constexpr int contentH = 780;

QRect frame(int x, int y, int w, int h)
{
    return planFrame(contentH, x, y, w, h);
}

QColor green() { return QColor(0x28, 0xa7, 0x45); }
QColor red() { return QColor(0xd7, 0x3a, 0x49); }
} // namespace

ReviewWindow::ReviewWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("自动修复"));
    setFixedSize(contentW, contentH);
    // CustomizeWindowHint limits the decorations to the listed hints: a title and a close button,
    // with no minimise or maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    captionLabel = planLabel(this, frame(20, 746, 700, 22), Qt::AlignLeft);
    statusLabel = planLabel(this, frame(730, 746, 230, 22), Qt::AlignRight);
    QFont semibold = statusLabel->font();
    semibold.setPointSize(13);
    semibold.setWeight(QFont::DemiBold);
    statusLabel->setFont(semibold);
    summaryLabel = planLabel(this, frame(20, 688, 940, 52), Qt::AlignLeft);
    // Aligned to the top and wrapped, so a long summary flows downward inside its 52-pixel frame.
    summaryLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summaryLabel->setWordWrap(true);
    planLabel(this, frame(20, 660, 460, 22), Qt::AlignHCenter, QStringLiteral("改前"));
    planLabel(this, frame(500, 660, 460, 22), Qt::AlignHCenter, QStringLiteral("改后"));
    beforeView = new ScaledImageView(this);
    beforeView->setGeometry(frame(20, 348, 460, 308));
    afterView = new ScaledImageView(this);
    afterView->setGeometry(frame(500, 348, 460, 308));

    diffView = new QTextEdit(this);
    diffView->setGeometry(frame(20, 108, 940, 230));
    diffView->setReadOnly(true);
    diffView->setAcceptRichText(false);
    diffView->setLineWrapMode(QTextEdit::WidgetWidth);
    diffView->setFrameShape(QFrame::StyledPanel);

    sendBackField = new QLineEdit(this);
    sendBackField->setGeometry(frame(20, 64, 700, 26));
    sendBackField->setPlaceholderText(QStringLiteral("打回说明（可选），只重跑这一颗钉子"));

    confirmButton = planButton(this, frame(20, 16, 130, 32), QStringLiteral("确认修好"));
    sendBackButton = planButton(this, frame(160, 16, 140, 32), QStringLiteral("打回并再修"));
    nextButton = planButton(this, frame(310, 16, 110, 32), QStringLiteral("下一钉"));
    openButton = planButton(this, frame(430, 16, 140, 32), QStringLiteral("打开文件"));
    revertButton = planButton(this, frame(580, 16, 140, 32), QStringLiteral("撤回本轮"));
    connect(confirmButton, &QPushButton::clicked, this, &ReviewWindow::confirmClicked);
    connect(sendBackButton, &QPushButton::clicked, this, &ReviewWindow::sendBackClicked);
    connect(nextButton, &QPushButton::clicked, this, &ReviewWindow::nextClicked);
    connect(openButton, &QPushButton::clicked, this, &ReviewWindow::openFileClicked);
    connect(revertButton, &QPushButton::clicked, this, &ReviewWindow::revertClicked);
}

void ReviewWindow::setCaption(const QString& text)
{
    captionLabel->setText(text);
}

void ReviewWindow::setVerdict(const Verdict& verdict)
{
    QPalette pal = statusLabel->palette();
    // The palette's placeholder colour is the default, so a verdict that is neither fixed nor not
    // fixed shows muted.
    QColor colour = palette().color(QPalette::PlaceholderText);
    if (verdict.tone == Verdict::Fixed)
        colour = green();
    else if (verdict.tone == Verdict::NotFixed)
        colour = red();
    pal.setColor(QPalette::WindowText, colour);
    statusLabel->setPalette(pal);
    statusLabel->setText(verdict.text);
}

void ReviewWindow::setSummary(const QString& text)
{
    summaryLabel->setText(text);
}

void ReviewWindow::setBefore(const QImage& image)
{
    beforeView->setImage(image);
}

void ReviewWindow::setAfter(const QImage& image)
{
    afterView->setImage(image);
}

void ReviewWindow::setDiff(const QList<DiffLine>& lines)
{
    // The old diff is cleared first. No newline is added between entries, so lines break only
    // where a line's own text holds one.
    diffView->clear();
    QTextCursor cursor(diffView->document());
    QTextCharFormat format;
    format.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    format.setFontPointSize(11);
    const QColor plain = palette().color(QPalette::Text);
    for (const DiffLine& line : lines) {
        // Context lines take the palette's text colour, so they follow the theme.
        format.setForeground(line.kind == DiffLine::Added ? green() : line.kind == DiffLine::Removed ? red() : plain);
        // insertText never reads markup, so the agent's text stays text.
        cursor.insertText(line.text, format);
    }
    // Moves back to the top after filling, so the diff opens at its first line.
    diffView->moveCursor(QTextCursor::Start);
}

void ReviewWindow::setFiles(const QStringList& files)
{
    // The tooltip lists the files one per line.
    openButton->setToolTip(plainToolTip(files.join(QLatin1Char('\n'))));
}

QString ReviewWindow::remark() const
{
    // Returns the field exactly as typed, untrimmed, and empty when left blank.
    return sendBackField->text();
}
