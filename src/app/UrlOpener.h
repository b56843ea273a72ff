#pragma once
#include <QUrl>
#include <functional>

// Opens an address with the desktop's default handler (the browser for web pages).
void openUrl(const QUrl& url);
// Tests record the addresses instead; an empty opener puts the desktop's back.
void setUrlOpener(std::function<void(const QUrl&)> opener);
