#pragma once
#include "app/AlertSeam.h"
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// How the releases request ended: an error without an answer, or the answer's body (whatever its status).
struct UpdateReply {
    std::optional<QString> error;
    QByteArray body;
};

// What the user is told, and whether the first button opens the download page.
struct UpdateVerdict {
    AlertSpec alert;
    bool offersDownload = false;
};

// The version this program was built as.
QString runningVersion();
// The releases document address: QUILLFEN_UPDATE_URL, else the built-in one; none when it is not a URL.
std::optional<QUrl> updateEndpoint();
// The built-in download page; none when it is not a URL.
std::optional<QUrl> downloadPage();
// Whether a text forms an absolute address.
std::optional<QUrl> parseAddress(const QString& text);

// The alert for a finished request, with the texts of the current language.
UpdateVerdict updateVerdict(const UpdateReply& reply, const QString& running);

// GETs the releases document with the program's User-Agent, giving up after timeoutMs without progress.
// done runs once, on the calling (main) thread.
void fetchReleaseDocument(const QUrl& endpoint, const QString& running, int timeoutMs,
                          std::function<void(UpdateReply)> done);
