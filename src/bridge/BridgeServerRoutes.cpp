// The local routes: origin gate, credentials and the answers of each path.
#include "bridge/BridgeConnection.h"
#include "bridge/BridgeOrigin.h"
#include "bridge/BridgeServer.h"
#include "bridge/BridgeNet.h"
#include "bridge/BridgeSupport.h"
#include "bridge/VoiceJobs.h"
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <cmath>
#include <limits>

namespace {
// A JSON number holding a whole value that fits 64 bits.
std::optional<qint64> exactInteger(const QJsonValue& v)
{
    // Only numbers qualify: strings, booleans and null give none, as does a missing key.
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // 9.2e18 lies just under 2^63, so any value that passes fits a qint64, and the cast below is
    // defined.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2e18)
        return std::nullopt;
    const qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 i = v.toInteger(sentinel);
    // If toInteger returns the sentinel, the value is taken from the double instead; the range
    // check above keeps that conversion within qint64.
    return i == sentinel ? static_cast<qint64>(d) : i;
}

// Invalid JSON, or a document that is an array rather than an object, gives none.
std::optional<QJsonObject> bodyObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}
} // namespace

// The token must match both the one stored for this client and the current session token, so a
// client registered under an earlier session token is refused.
bool BridgeServer::clientValid(qint64 id, const QString& token)
{
    std::lock_guard<std::mutex> guard(lock);
    const auto it = clients.constFind(id);
    if (it == clients.constEnd())
        return false;
    // Both comparisons always run, and neither stops at the first differing byte.
    const bool stored = bridgeConstantTimeEqual(*it, token);
    const bool current = bridgeConstantTimeEqual(token, sessionToken);
    return stored & current;
}

bool BridgeServer::queryCredentialsValid(const ParsedRequest& request)
{
    // client must be a strict integer. token need only be present, and is then compared in full.
    const auto client = parseStrictInteger(request.query.value(QStringLiteral("client")));
    const auto token = request.query.constFind(QStringLiteral("token"));
    if (!client || token == request.query.constEnd())
        return false;
    return clientValid(*client, *token);
}

// Checks run in a fixed order: the Host gate, then the Origin gate, then a preflight answer for
// OPTIONS, then dispatch by method and path. A request failing either gate gets no CORS echo.
void BridgeServer::route(const ConnectionPtr& c, const ParsedRequest& r)
{
    // Requests that carry a body may still be sending it when they are answered.
    const bool bodyless = r.method == QLatin1String("GET") || r.method == QLatin1String("HEAD")
        || r.method == QLatin1String("OPTIONS");
    const auto send = [&](const QByteArray& bytes) { c->sendAndClose(bytes, options_.lingerTime, !bodyless); };
    if (!bridgeHostAllowed(r.host, port())) {
        send(plain(403, QStringLiteral("forbidden"), std::nullopt));
        return;
    }
    const OriginDecision gate = bridgeClassifyOrigin(r.origin);
    if (!gate.allow) {
        send(plain(403, QStringLiteral("forbidden"), std::nullopt));
        return;
    }
    const std::optional<QString>& echo = gate.echo;
    // Every malformed /answer or /track body is also answered with "bad token", not a separate
    // error.
    const auto badToken = [&] { send(plain(403, QStringLiteral("bad token"), echo)); };

    if (r.method == QLatin1String("OPTIONS")) {
        send(preflight(echo));
        return;
    }
    const bool get = r.method == QLatin1String("GET");
    const bool post = r.method == QLatin1String("POST");

    // Each ping needs no credentials beyond the gates. It registers a new client id, tied to the
    // session token current at that moment, and returns both.
    if (get && r.path == QLatin1String("/ping")) {
        qint64 id;
        QString token;
        {
            std::lock_guard<std::mutex> guard(lock);
            id = nextClientId++;
            clients.insert(id, sessionToken);
            token = sessionToken;
        }
        send(json(QJsonObject{{QStringLiteral("app"), QStringLiteral("quillfen-bridge")},
                              {QStringLiteral("compat"), QStringLiteral("tavu-bridge")},
                              {QStringLiteral("version"), 1},
                              {QStringLiteral("client"), id},
                              {QStringLiteral("token"), token}},
                  echo));
        return;
    }
    if (get && r.path == QLatin1String("/events")) {
        if (!queryCredentialsValid(r))
            return badToken();
        openEventStream(c, echo);
        return;
    }
    if (get && r.path == QLatin1String("/pending")) {
        if (!queryCredentialsValid(r))
            return badToken();
        // A missing or invalid since counts as 0, so every pending request is listed.
        const qint64 since = parseStrictInteger(r.query.value(QStringLiteral("since"))).value_or(0);
        // seq begins at since so that an empty reply hands the same value back. With since=3 and
        // pending ids 2, 4 and 7, the list holds 4 and 7 and seq is 7, which the client sends as
        // its next since.
        qint64 seq = since;
        QJsonArray list;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Stale requests are swept first, so requests older than the staleness cutoff are
            // never listed.
            pruneLocked();
            for (const ResolveReq& req : requests) {
                if (req.id > since) {
                    list.append(requestMessage(req));
                    seq = std::max<qint64>(seq, req.id);
                }
            }
        }
        send(json(QJsonObject{{QStringLiteral("seq"), seq}, {QStringLiteral("requests"), list}}, echo));
        return;
    }
    if (post && r.path == QLatin1String("/answer")) {
        const auto body = bodyObject(r.body);
        if (!body)
            return badToken();
        const auto client = exactInteger(body->value(QStringLiteral("client")));
        if (!client)
            return badToken();
        const QJsonValue token = body->value(QStringLiteral("token"));
        if (!token.isString() || !clientValid(*client, token.toString()))
            return badToken();
        // reqId is checked only after the credentials, so an unauthenticated body is refused
        // before its contents are read.
        const auto reqId = exactInteger(body->value(QStringLiteral("reqId")));
        if (!reqId)
            return badToken();
        {
            std::lock_guard<std::mutex> guard(lock);
            // The whole body, credentials included, is stored as the answer. An unknown or already
            // collected reqId is dropped silently, and the reply is still ok.
            for (ResolveReq& req : requests) {
                if (req.id == *reqId) {
                    req.answers.append(*body);
                    break;
                }
            }
        }
        send(json(QJsonObject{{QStringLiteral("ok"), 1}}, echo));
        return;
    }
    if (post && r.path == QLatin1String("/track")) {
        const auto body = bodyObject(r.body);
        if (!body)
            return badToken();
        const auto client = exactInteger(body->value(QStringLiteral("client")));
        const QJsonValue token = body->value(QStringLiteral("token"));
        if (!client || !token.isString() || !clientValid(*client, token.toString()))
            return badToken();
        const QJsonValue positions = body->value(QStringLiteral("positions"));
        if (!positions.isArray())
            return badToken();
        QList<TrackPosition> list;
        for (const QJsonValue& p : positions.toArray()) {
            // One element that is not an object refuses the whole request, and none of the
            // positions are used.
            if (!p.isObject())
                return badToken();
            list.append(p.toObject());
        }
        // onTrack runs later on the main thread. The weak pointer to alive_ lets the queued call
        // see that the server is gone and skip the handler. Without an application instance the
        // positions are dropped, but the reply is still ok.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            std::weak_ptr<int> alive = alive_;
            QMetaObject::invokeMethod(
                app,
                [this, alive, list] {
                    if (!alive.expired() && onTrack)
                        onTrack(list);
                },
                Qt::QueuedConnection);
        }
        send(json(QJsonObject{{QStringLiteral("ok"), 1}}, echo));
        return;
    }
    if (post && r.path == QLatin1String("/voice")) {
        // The credentials come from the query string because the body holds the audio.
        if (!queryCredentialsValid(r))
            return badToken();
        transcribeLater(c, r.body, echo);
        return;
    }
    send(plain(404, QStringLiteral("not found"), echo));
}

// The phase is set before the job is offered, and the worker's closure holds a shared pointer to
// the connection until the answer is posted back to the bridge's io context. An empty transcriber
// yields an empty 200 answer. If the worker refuses the job, the phase becomes Answered and a 503
// goes out at once.
void BridgeServer::transcribeLater(const ConnectionPtr& c, const QByteArray& body, const std::optional<QString>& echo)
{
    // The child programs run on a worker; the bridge thread only sends the answer when it is ready.
    c->phase = BridgeConnection::Transcribing;
    asio::io_context* io = &net_->io;
    const auto linger = options_.lingerTime;
    const bool started = voice_->tryRun([run = transcriber, body, c, io, echo, linger] {
        const QString text = run ? run(body) : QString();
        asio::post(*io, [c, text, echo, linger] { c->sendAndClose(plain(200, text, echo), linger, true); });
    });
    if (!started) {
        c->phase = BridgeConnection::Answered;
        c->sendAndClose(plain(503, QStringLiteral("service unavailable"), echo), options_.lingerTime, true);
    }
}

// The head includes a retry hint of 3000 ms for the browser's reconnect delay. The callback holds
// only a weak pointer, so a pending head does not keep a dropped connection alive.
void BridgeServer::openEventStream(const ConnectionPtr& c, const std::optional<QString>& echo)
{
    c->phase = BridgeConnection::EventStream;
    std::weak_ptr<BridgeConnection> weak = c;
    c->sendFrame(eventStreamHead(echo) + QByteArrayLiteral("retry: 3000\n\n"), options_.maxStreamBacklog, [this, weak] {
        // Registered only if the client is still there once the head has gone out.
        auto conn = weak.lock();
        if (!conn || conn->isClosed())
            return;
        std::lock_guard<std::mutex> guard(lock);
        sseClients.push_back(conn);
    });
    c->watchForClose();
}
