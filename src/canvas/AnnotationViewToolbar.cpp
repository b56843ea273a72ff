// The floating toolbar: a draggable bar of tool, colour and width buttons, the screenshot switch and the
// session's actions, and the hint pill above it.
#include "canvas/AnnotationView.h"
#include "canvas/ColorNamed.h"
#include "canvas/DragBar.h"
#include "canvas/ToolbarButton.h"
#include "canvas/ToolbarIcons.h"
#include "canvas/ToolbarLayout.h"
#include "core/Localization.h"
#include "core/PlainText.h"
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QShowEvent>

namespace {
// Height of the toolbar, used to flip each control's frame into the bar's Qt coordinates.
constexpr double kBarHeight = 48;

QString rgba(const QColor& c)
{
    // c.alpha() is 0 to 255, the range a Qt style sheet's rgba takes for alpha.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// A frame with its origin at the bottom left of a parent of the given height, in the parent's Qt coordinates.
QRect flipped(const QRectF& r, double parentHeight)
{
    // Worked example: a frame at y 10 with height 20 in a parent 48 high lands at Qt y 48 − 10 −
    // 20 = 18.
    return QRectF(r.x(), parentHeight - r.y() - r.height(), r.width(), r.height()).toRect();
}

ToolbarIcon toolIcon(int mode)
{
    // Indexed by mode with no bounds check, so mode must be 0 to 5; the order matches the slots in
    // installToolBar and the buttons in refreshModeButtons.
    static const ToolbarIcon icons[] = {ToolbarIcon::Select,  ToolbarIcon::Arrow,     ToolbarIcon::Box,
                                        ToolbarIcon::Ellipse, ToolbarIcon::Spotlight, ToolbarIcon::Text};
    return icons[mode];
}

QFont hintFont(const QWidget* widget)
{
    // 12.5 view points whatever the screen's dots per inch
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // At 96 dpi, 12.5 × 72 / 96 gives 9.375 Qt points; std::max keeps a zero dpi from dividing by
    // zero.
    f.setPointSizeF(12.5 * 72.0 / std::max(1, widget->logicalDpiY()));
    f.setWeight(QFont::Medium);
    return f;
}

void setTooltipText(QAbstractButton* button, const QString& key)
{
    // The button pointers are QPointers and may be empty, for example before the toolbar is built,
    // so each is checked.
    if (button)
        button->setToolTip(quillfenText(key));
}
} // namespace

void AnnotationView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    makeFirstResponder();
    // The toolbar is built on the first show only; later shows just give the canvas key focus
    // again.
    if (!toolBarAdded) {
        toolBarAdded = true;
        installToolBar();
        requestRedraw();
    }
}

void AnnotationView::installToolBar()
{
    using Kind = ToolbarControl::Kind;
    using namespace toolbarColors;
    // The bar's place comes from the view width; the view height flips it into Qt coordinates.
    const double W = boundsSize.width(), H = boundsSize.height();

    auto* bar = new DragBar(this);
    bar->setObjectName(QStringLiteral("quillfenToolbar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // The object name selector keeps the background, border and rounding on the bar itself and off
    // its child buttons.
    bar->setStyleSheet(QStringLiteral("#quillfenToolbar { background-color: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(rgba(barBackground()), rgba(white(0.26))));
    auto* shadow = new QGraphicsDropShadowEffect(bar);
    shadow->setColor(QColor(0, 0, 0, int(0.55 * 255)));
    shadow->setBlurRadius(14);
    // Qt's y grows downward, so a positive offset of 4 puts the shadow under the bar.
    shadow->setOffset(0, 4);   // below the bar on screen
    bar->setGraphicsEffect(shadow);

    // Every button is sized inside the bar by flipping its frame against the bar height, and it
    // keeps the control's tag for its click handler.
    auto button = [&](const ToolbarControl& c, const QImage& image, const QColor& tint, const QColor& bg) {
        auto* b = new ToolbarButton(bar);
        b->setGeometry(flipped(c.frame, kBarHeight));
        b->image = image;
        b->tint = tint;
        b->background = bg;
        b->tag = c.tag;
        return b;
    };
    for (const ToolbarControl& c : toolbarControls()) {
        switch (c.kind) {
        case Kind::Tool: {
            ToolbarButton* b = button(c, toolbarIconImage(toolIcon(c.mode), 15), Qt::white, faintWhite());
            // The tag is captured by value; pickMode turns it back into a mode by subtracting 20.
            connect(b, &QAbstractButton::clicked, this, [this, tag = c.tag] { pickMode(tag); });
            // The slot order must match toolIcon and the arrays in refreshModeButtons and
            // refreshLocalizedUI, since c.mode indexes all of them.
            QPointer<QAbstractButton>* slots[] = {&modeSelectBtn, &modeArrowBtn,   &modeBoxBtn,
                                                  &modeEllipseBtn, &modeSpotBtn, &modeTextBtn};
            *slots[c.mode] = b;
            break;
        }
        case Kind::Divider: {
            auto* d = new QWidget(bar);
            d->setAttribute(Qt::WA_StyledBackground);
            // The divider ignores the mouse, so a press on it reaches the bar instead.
            d->setAttribute(Qt::WA_TransparentForMouseEvents);
            d->setStyleSheet(QStringLiteral("background-color: %1;").arg(rgba(white(0.22))));
            d->setGeometry(flipped(c.frame, kBarHeight));
            break;
        }
        case Kind::ColorDot: {
            ToolbarButton* b = button(c, QImage(), Qt::white, colorNamed(c.colorName));
            b->cornerRadius = 10;
            b->borderColor = white(0.35);
            b->borderWidth = 1.2;
            connect(b, &QAbstractButton::clicked, this, [this, tag = c.tag] { pickColor(tag); });
            // Name and button are kept as a pair, so refreshColorButtons can compare each name
            // with curColor.
            colorBtns.append({c.colorName, b});
            break;
        }
        case Kind::Width: {
            // The button's image is a bar whose thickness is derived from the stroke width it
            // selects.
            ToolbarButton* b = button(c, strokeBarImage(strokeBarThickness(c.width)), Qt::white, Qt::transparent);
            connect(b, &QAbstractButton::clicked, this, [this, tag = c.tag] { pickWidth(tag); });
            widthBtns.append({c.width, b});
            break;
        }
        case Kind::Camera: {
            ToolbarButton* b = button(c, toolbarIconImage(ToolbarIcon::Camera, 15), Qt::white, faintWhite());
            connect(b, &QAbstractButton::clicked, this, [this] { toggleSessionScreenshot(); });
            shotToggleBtn = b;
            break;
        }
        case Kind::Undo: {
            ToolbarButton* b = button(c, toolbarIconImage(ToolbarIcon::Undo, 15), Qt::white, faintWhite());
            connect(b, &QAbstractButton::clicked, this, [this] { undo(); });
            undoBtn = b;
            break;
        }
        case Kind::Clear: {
            ToolbarButton* b = button(c, toolbarIconImage(ToolbarIcon::Trash, 15), Qt::white, faintWhite());
            connect(b, &QAbstractButton::clicked, this, [this] { clearAll(); });
            clearBtn = b;
            break;
        }
        case Kind::Discard: {
            ToolbarButton* b = button(c, toolbarIconImage(ToolbarIcon::Xmark, 15), white(0.82), faintWhite());
            connect(b, &QAbstractButton::clicked, this, [this] { discardNow(); });
            cancelBtn = b;
            break;
        }
        case Kind::Done: {
            ToolbarButton* b = button(c, toolbarIconImage(ToolbarIcon::Checkmark, 17, true), Qt::white, doneGreen());
            connect(b, &QAbstractButton::clicked, this, [this] { doneNow(); });
            doneBtn = b;
            break;
        }
        case Kind::Run: {
            ToolbarButton* b = button(c, toolbarIconImage(ToolbarIcon::Bolt, 16, true), Qt::white, runPurple());
            connect(b, &QAbstractButton::clicked, this, [this] { runCliNow(); });
            runCliBtn = b;
            break;
        }
        }
    }
    // The bar's frame comes from toolbarFrame for the view width and is flipped by the view
    // height.
    bar->setGeometry(flipped(toolbarFrame(W), H));
    bar->show();

    // Hint pill: plain text so hints show literally; its size and place are set later, in
    // updateHintPill.
    auto* pill = new QLabel(this);
    pill->setTextFormat(Qt::PlainText);
    pill->setAlignment(Qt::AlignCenter);
    pill->setFont(hintFont(this));
    pill->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: %1; border: 1px solid %2; "
                                       "border-radius: 7px; padding: 0px; }")
                            .arg(rgba(hintBackground()), rgba(white(0.16))));
    // The label never takes focus, so keys stay with the canvas.
    pill->setFocusPolicy(Qt::NoFocus);
    modeHintLabel = pill;
    pill->show();

    // These calls paint the starting selection; refreshLocalizedUI also sets every tooltip, the
    // screenshot button and the pill's text.
    refreshModeButtons();
    refreshColorButtons();
    refreshWidthButtons();
    refreshLocalizedUI();
}

void AnnotationView::pickMode(int tag)
{
    // Tags 20 to 25 map to modes 0 to 5: tag 23 gives mode 3, which is the Ellipse tool in
    // toolIcon's order; any other tag is ignored.
    const int mode = tag - 20;
    if (mode < 0 || mode > 5)
        return;
    drawMode = mode;
    refreshModeButtons();
}

void AnnotationView::pickColor(int tag)
{
    // colorForTag gives nothing for an unknown tag, and then the colour stays as it is.
    const std::optional<QString> name = colorForTag(tag);
    if (!name)
        return;
    curColor = *name;
    refreshColorButtons();
}

void AnnotationView::pickWidth(int tag)
{
    const std::optional<int> width = widthForTag(tag);
    if (!width)
        return;
    curWidth = *width;
    refreshWidthButtons();
}

void AnnotationView::toggleSessionScreenshot()
{
    if (!controller)
        return;
    // The session flag is flipped on the controller, then the button is redrawn from the
    // controller's new state.
    controller->setCaptureThisSession(!controller->captureThisSessionOn());
    refreshShotButton();
}

void AnnotationView::discardNow()
{
    if (controller)
        controller->cancelSession();
}

void AnnotationView::doneNow()
{
    // The same call that Escape makes in keyPressEvent; runCliNow differs only in passing true as
    // the second argument.
    if (controller)
        controller->finish(true, false, nullptr);
}

void AnnotationView::runCliNow()
{
    if (controller)
        controller->finish(true, true, nullptr);
}

void AnnotationView::refreshModeButtons()
{
    using namespace toolbarColors;
    const QPointer<QAbstractButton> buttons[] = {modeSelectBtn, modeArrowBtn, modeBoxBtn,
                                                 modeEllipseBtn, modeSpotBtn, modeTextBtn};
    // Exactly six mode buttons; any slot whose button is gone is skipped.
    for (int mode = 0; mode < 6; ++mode) {
        auto* b = qobject_cast<ToolbarButton*>(buttons[mode].data());
        if (!b)
            continue;
        // The current mode gets the accent background, full white tint and a 1.2 border; the rest
        // are faint with no border.
        const bool on = mode == drawMode;
        b->background = on ? accent() : faintWhite();
        b->tint = on ? Qt::white : white(0.86);
        b->borderColor = on ? white(0.55) : QColor(Qt::transparent);
        b->borderWidth = on ? 1.2 : 0;
        // The look is held in plain fields, so an explicit update() is needed to repaint.
        b->update();
    }
    updateHintPill();
}

void AnnotationView::refreshColorButtons()
{
    for (const auto& [name, button] : colorBtns) {
        auto* b = qobject_cast<ToolbarButton*>(button.data());
        if (!b)
            continue;
        // The current colour is marked only by a thicker, pure white border, 2.5 against 1.2.
        const bool on = name == curColor;
        b->borderColor = on ? QColor(Qt::white) : toolbarColors::white(0.35);
        b->borderWidth = on ? 2.5 : 1.2;
        b->update();
    }
}

void AnnotationView::refreshWidthButtons()
{
    using namespace toolbarColors;
    for (const auto& [width, button] : widthBtns) {
        auto* b = qobject_cast<ToolbarButton*>(button.data());
        if (!b)
            continue;
        const bool on = width == curWidth;
        b->background = on ? accent() : faintWhite();
        b->tint = on ? Qt::white : white(0.75);
        b->update();
    }
}

void AnnotationView::refreshShotButton()
{
    using namespace toolbarColors;
    auto* b = qobject_cast<ToolbarButton*>(shotToggleBtn.data());
    if (!b)
        return;
    // With no controller the button shows as off.
    const bool on = controller && controller->captureThisSessionOn();
    if (on) {
        b->image = toolbarIconImage(ToolbarIcon::CameraFill, 15);
        b->tint = Qt::black;
        b->background = cameraAmber();
        b->setToolTip(quillfenText(QStringLiteral("shot.on")));
    } else {
        b->image = slashedCameraImage();
        b->tint = white(0.75);
        b->background = faintWhite();
        b->setToolTip(quillfenText(QStringLiteral("shot.off")));
    }
    b->update();
}

void AnnotationView::updateHintPill()
{
    if (!modeHintLabel)
        return;
    // The text is measured in the pill's own font, so the frame from hintPillFrame fits it; the
    // view height flips that frame.
    const QString text = modeHint(drawMode);
    modeHintLabel->setText(text);
    const double textWidth = QFontMetricsF(modeHintLabel->font()).horizontalAdvance(text);
    modeHintLabel->setGeometry(flipped(hintPillFrame(textWidth, boundsSize.width()), boundsSize.height()));
}

void AnnotationView::refreshLocalizedUI()
{
    const QPointer<QAbstractButton> tools[] = {modeSelectBtn, modeArrowBtn, modeBoxBtn,
                                               modeEllipseBtn, modeSpotBtn, modeTextBtn};
    for (int mode = 0; mode < 6; ++mode)
        setTooltipText(tools[mode], toolTooltipKey(mode));
    for (const auto& [name, button] : colorBtns)
        setTooltipText(button, colorTooltipKey(name));
    for (const auto& [width, button] : widthBtns)
        setTooltipText(button, widthTooltipKey(width));
    // The screenshot button's tooltip depends on its state, so refreshShotButton sets it.
    refreshShotButton();
    setTooltipText(undoBtn, QStringLiteral("undo"));
    setTooltipText(clearBtn, QStringLiteral("clear"));
    setTooltipText(cancelBtn, QStringLiteral("discard"));
    setTooltipText(doneBtn, QStringLiteral("done"));
    if (runCliBtn) {
        // With no controller the tooltip names "claude" as the engine.
        const QString engine = controller ? controller->agentEngineName() : QStringLiteral("claude");
        runCliBtn->setToolTip(
            plainToolTip(quillfenText(QStringLiteral("run_cli")) + QStringLiteral(" (") + engine + QStringLiteral(")")));
    }
    // Localised hint text can change width, so the pill is measured and placed again.
    updateHintPill();
}
