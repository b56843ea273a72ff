// Pin resolution: the request broadcast, the collection of answers, drain and the watch list.
#include "bridge/BridgeServer.h"
#include "bridge/DelayedRunner.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <cmath>
#include <thread>

namespace {
constexpr auto kStaleAfter = std::chrono::seconds(5);
}

QJsonObject BridgeServer::requestMessage(const ResolveReq& r)
{
    return QJsonObject{{QStringLiteral("id"), r.id},     {QStringLiteral("x_px"), r.xPx},
                       {QStringLiteral("y_px"), r.yPx},  {QStringLiteral("scale"), r.scale},
                       {QStringLiteral("gx"), r.gx},     {QStringLiteral("gy"), r.gy}};
}

void BridgeServer::resolve(int xPx, int yPx, double scale, int gx, int gy, std::optional<QList<int>> windowFrame,
                           int cgX, int cgY, std::function<void(std::optional<QJsonObject>)> completion)
{
    std::unique_lock<std::mutex> guard(lock);
    // A scale that is not a finite number cannot be sent as JSON; the pin simply gets no page information.
    if (!running || !std::isfinite(scale)) {
        guard.unlock();
        completion(std::nullopt);
        return;
    }
    ResolveReq req;
    req.id = nextReqId++;
    req.xPx = xPx;
    req.yPx = yPx;
    req.scale = scale;
    req.gx = gx;
    req.gy = gy;
    req.createdAt = std::chrono::steady_clock::now();
    requests.append(req);
    ++pendingCompletions;
    const QJsonObject message = requestMessage(req);
    guard.unlock();

    broadcastRaw("data: " + QJsonDocument(message).toJson(QJsonDocument::Compact) + "\n\n");
    collector_->runAfter(options_.collectDelay,
                         [this, id = req.id, gx, gy, windowFrame = std::move(windowFrame), cgX, cgY,
                          completion = std::move(completion)] { collect(id, gx, gy, windowFrame, cgX, cgY, completion); });
}

void BridgeServer::collect(int id, int gx, int gy, std::optional<QList<int>> windowFrame, int cgX, int cgY,
                           const std::function<void(std::optional<QJsonObject>)>& completion)
{
    QList<QJsonObject> answers;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Our own request first: a late collection must not lose its answers to the stale-request sweep.
        for (qsizetype i = 0; i < requests.size(); ++i) {
            if (requests[i].id == id) {
                answers = requests.takeAt(i).answers;
                break;
            }
        }
        pruneLocked();
    }
    int hits = 0;
    for (const QJsonObject& a : answers)
        hits += a.value(QStringLiteral("hit")) == QJsonValue(true) ? 1 : 0;
    log(QStringLiteral("tavu-bridge: req %1 answers=%2 hit=%3").arg(id).arg(answers.size()).arg(hits));
    const auto logger = [this](const QString& line) { log(line); };
    completion(pickBest(answers, gx, gy, windowFrame, cgX, cgY, logger));
    // Counted down only now, after the completion has queued its work, so that drain keeps the main loop
    // running until that work has run.
    std::lock_guard<std::mutex> guard(lock);
    --pendingCompletions;
}

void BridgeServer::pruneLocked()
{
    const auto cutoff = std::chrono::steady_clock::now() - kStaleAfter;
    requests.removeIf([&](const ResolveReq& r) { return r.createdAt < cutoff; });
}

void BridgeServer::runMainLoop(std::chrono::milliseconds slice)
{
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(slice);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(slice, &loop, &QEventLoop::quit);
    loop.exec();
}

void BridgeServer::drain(double seconds)
{
    if (!(seconds > 0))
        return;
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        bool waiting;
        {
            std::lock_guard<std::mutex> guard(lock);
            waiting = !requests.isEmpty() || pendingCompletions > 0;
        }
        if (!waiting) {
            // Completions already handed to the main loop run now; nothing else is worth waiting for.
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
            return;
        }
        runMainLoop(std::chrono::milliseconds(100));
        if (std::chrono::steady_clock::now() >= deadline)
            return;
    }
}

void BridgeServer::setWatch(const QList<WatchEntry>& pins)
{
    QJsonArray list;
    QList<QJsonObject> objects;
    for (const WatchEntry& pin : pins) {
        objects.append(pin.toJson());
        list.append(objects.last());
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        watchPins = objects;
    }
    broadcastRaw("event: track\ndata: " + QJsonDocument(QJsonObject{{QStringLiteral("pins"), list}}).toJson(QJsonDocument::Compact)
                 + "\n\n");
}
