/*
 * Locates a pin on the current screen for review and verification. It uses the platform's display
 * and window services when they exist and falls back to the pixel recorded in the note.
 */
#include "app/PinPlace.h"
#include "agent/PinVerifyRules.h"
#include "agent/PinWindowMap.h"
#include "agent/ReviewRules.h"
#include "platform/Platform.h"

std::optional<DisplayInfo> screenUnderPointer()
{
    Displays* displays = Platform::instance().displays.get();
    if (!displays)
        return std::nullopt;
    if (std::optional<DisplayInfo> s = displays->screenAt(displays->pointer()))
        return s;
    const QList<DisplayInfo> screens = displays->screens();
    return screens.isEmpty() ? std::nullopt : std::optional<DisplayInfo>(screens.first());
}

QPoint pinPointNow(const QJsonObject& pin, const DisplayInfo& screen)
{
    // Without a window list, or when the pin's window cannot be matched now, the pixel from the
    // note is used.
    if (WindowList* windows = Platform::instance().windowList.get())
        if (const std::optional<QPoint> p =
                pinOnCurrentWindow(pin, screen.frame, screen.pixelsPerPoint, windows->onScreenWindows()))
            return *p;
    return pinPixel(pin);
}

QImage cropAround(const QImage& image, QPoint at)
{
    if (image.isNull())
        return image;
    const std::optional<QRect> r = cropRect(image.width(), image.height(), at.x(), at.y());
    return r ? image.copy(*r) : image;
}
