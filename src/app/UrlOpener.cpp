/*
 * Opens addresses through a replaceable function held in a function-local static, and falls back
 * to the desktop services when that function is empty.
 */
#include "app/UrlOpener.h"
#include <QDesktopServices>

namespace {
std::function<void(const QUrl&)>& openerSlot()
{
    static std::function<void(const QUrl&)> opener;
    return opener;
}
} // namespace

void openUrl(const QUrl& url)
{
    if (openerSlot())
        openerSlot()(url);
    else
        QDesktopServices::openUrl(url);
}

void setUrlOpener(std::function<void(const QUrl&)> opener)
{
    openerSlot() = std::move(opener);
}
