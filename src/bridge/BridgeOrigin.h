#pragma once
#include <QSet>
#include <QString>
#include <optional>

// Which browser origins may use the bridge's local routes. The extension id and the project bindings are read
// from disk on every call so that a change applies to the next request.

// Non-empty and free of CR, LF, NUL and ",": safe to repeat in a response header.
bool bridgeHeaderSafe(const QString& text);
// Exactly 32 characters, each one of "a" to "p".
bool bridgeExtensionIdOK(const QString& text);
// The configured extension id: the environment first, then ~/.quillfen/config.json.
std::optional<QString> bridgeExtensionId();
// The canonical origin ("scheme://host[:port]" or "chrome-extension://<id>"), none when not acceptable.
std::optional<QString> bridgeNormalizeOrigin(const QString& text);
// The extension's origin and every bound project's http or https origin.
QSet<QString> bridgeAllowOrigins();

struct OriginDecision {
    bool allow = false;
    std::optional<QString> echo;  // the Origin value as received, to repeat in CORS lines
};
OriginDecision bridgeClassifyOrigin(const std::optional<QString>& origin);

// The Host header names this server itself: 127.0.0.1, localhost or [::1] with our port. No Host passes
// (local tools); anything else is refused so that a rebound DNS name cannot reach the bridge.
bool bridgeHostAllowed(const std::optional<QString>& host, quint16 port);
