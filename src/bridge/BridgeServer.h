#pragma once
#include "bridge/ParsedRequest.h"
#include "bridge/TrackPosition.h"
#include "bridge/WatchEntry.h"
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QTimer;
class BridgeConnection;
class ConnectionTable;
class VoiceJobs;
class DelayedRunner;
struct BridgeNet;

// The local HTTP and event-stream server for the browser extension, bound project pages and local tools.
// Listens on 127.0.0.1 only; every connection runs on one thread ("tavu-bridge"); shared state sits under
// `lock`, which is never held while sending, calling back or transcribing.
class BridgeServer {
public:
    // Knobs for tests and benchmarks; the program uses the defaults.
    struct Options {
        std::optional<quint16> fixedPort;  // bypasses the command line and environment; 0 picks a free port
        std::chrono::milliseconds headerTimeout{10000};
        std::chrono::milliseconds requestTimeout{30000};  // from a complete header to a complete request
        qsizetype maxLocalRequest = 1048576;
        qsizetype maxConnections = 4096;      // open at once (less when the open-file limit is lower); a
                                              // newcomer replaces the oldest idle one
        qsizetype maxBufferedTotal = 33554432; // bytes all unfinished requests may hold together
        int maxTranscriptions = 2;            // POST /voice at once; more are answered 503
        qsizetype maxStreamBacklog = 1048576;  // unsent bytes an event-stream client may fall behind by
        std::chrono::milliseconds heartbeatInterval{15000};
        std::chrono::milliseconds collectDelay{2500};
        std::chrono::milliseconds lingerTime{2000};
        std::optional<quint16> relayPort;  // bypasses "--bridge-port" and QUILLFEN_INTERNAL_PORT
        std::chrono::milliseconds forwardTimeout{30000};
        std::function<void(const QString&)> log;  // defaults to quillfenLog
    };

    struct ResolveReq {
        int id = 0;
        int xPx = 0;
        int yPx = 0;
        double scale = 1;
        int gx = 0;
        int gy = 0;
        std::chrono::steady_clock::time_point createdAt;
        QList<QJsonObject> answers;
    };

    // What the relay makes of the bytes received so far on a connection.
    struct ForwardPlan {
        enum Kind { Forward, Local, NeedMore, BadRequest, TooLarge, NotImplemented };
        Kind kind = Local;
        QByteArray bytes;  // the request to relay (Forward only)
    };

    using ConnectionPtr = std::shared_ptr<BridgeConnection>;

    static constexpr qint64 forwardMaxBody = 1048576;         // largest relayed request body
    static constexpr qsizetype forwardMaxResponse = 33554432; // largest relayed reply
    static constexpr int forwardMaxConcurrent = 16;           // relays in flight at once

    // The program's one server, created on first use and never destroyed.
    static BridgeServer& shared();

    BridgeServer();
    explicit BridgeServer(Options options);
    ~BridgeServer();
    BridgeServer(const BridgeServer&) = delete;
    BridgeServer& operator=(const BridgeServer&) = delete;

    // Main thread. Makes the token, listens, starts the heartbeat; does nothing once running. The port comes from
    // `args` (QCoreApplication::arguments() when not given), then QUILLFEN_APP_PORT, then 8763.
    void start(std::optional<QStringList> args = std::nullopt);
    // The listening port, fixed on first use.
    quint16 port();
    // The internal bridge's port: "--bridge-port", then QUILLFEN_INTERNAL_PORT, then 8764; fixed on first use.
    static quint16 bridgePort();
    // "/app", "/app/..." or "/api/...": relayed to the internal bridge.
    static bool isForwardPath(const QString& path);
    bool isRunning();

    // Main thread only: receives every POST /track position list on the main thread.
    std::function<void(const QList<TrackPosition>&)> onTrack;
    // Relay switch, written by the internal-bridge supervisor, read on the bridge thread.
    std::atomic<bool> forwardEnabled{true};
    // Turns a POST /voice body into its transcript. Set before start(); runs on the bridge thread.
    std::function<QString(const QByteArray&)> transcriber;

    // Main thread. Asks every connected extension for the page element under the pin; `completion` runs once,
    // at once without a result when the server is not running, else after the collection delay on a
    // background thread.
    void resolve(int xPx, int yPx, double scale, int gx, int gy, std::optional<QList<int>> windowFrame, int cgX,
                 int cgY, std::function<void(std::optional<QJsonObject>)> completion);
    // Main thread. Runs the main loop in slices until no resolution is pending or `seconds` have passed.
    void drain(double seconds);
    // Main thread. Stores the watch list and sends it to every event stream.
    void setWatch(const QList<WatchEntry>& pins);

    void broadcastRaw(const QByteArray& bytes);
    void dropSSE(const ConnectionPtr& connection);
    qsizetype sseClientCount();

    // Stateless pieces of the protocol.
    static std::optional<ParsedRequest> parseHttpRequest(const QByteArray& buffer);
    static QString urlDecode(const QString& text);
    static QByteArray head(int status, const QString& reason, const QString& contentType, qint64 length,
                           const std::optional<QString>& echo);
    static QByteArray plain(int status, const QString& text, const std::optional<QString>& echo);
    static QByteArray json(const QJsonObject& object, const std::optional<QString>& echo);
    static QByteArray forwardStatus(int status, const QString& text);
    static QByteArray preflight(const std::optional<QString>& echo);
    static QByteArray eventStreamHead(const std::optional<QString>& echo);
    static std::optional<QJsonObject> pickBest(const QList<QJsonObject>& answers, int pinGx, int pinGy,
                                               const std::optional<QList<int>>& windowFrame, int cgX, int cgY,
                                               const std::function<void(const QString&)>& log);
    // The default transcriber: raw audio to text, "" on any failure. Blocks the caller.
    static QString transcribe(const QByteArray& body);
    // An audio file to text, "" on any failure. Blocks the caller.
    static QString transcribeFile(const QString& path);

private:
    void acceptLoop();
    void accept(ConnectionPtr connection);
    void recv(const ConnectionPtr& connection);
    void onReadable(const ConnectionPtr& connection);
    void route(const ConnectionPtr& connection, const ParsedRequest& request);
    void transcribeLater(const ConnectionPtr& connection, const QByteArray& body, const std::optional<QString>& echo);
    bool makeRoom();
    void enforceBufferBudget();
    void connectionClosed(BridgeConnection& connection);
    void armRequestTimer(const ConnectionPtr& connection);
    void openEventStream(const ConnectionPtr& connection, const std::optional<QString>& echo);
    bool clientValid(qint64 id, const QString& token);
    std::optional<qint64> queryClient(const ParsedRequest& request, QString* token);
    bool queryCredentialsValid(const ParsedRequest& request);
    ForwardPlan forwardPlan(const QByteArray& buffer);
    ForwardPlan forwardPlan(const ConnectionPtr& connection);
    bool relayAllowed(const QByteArray& request);
    quint16 relayPort() const;
    void forward(const ConnectionPtr& connection, const QByteArray& request);
    void collect(int id, int gx, int gy, std::optional<QList<int>> windowFrame, int cgX, int cgY,
                 const std::function<void(std::optional<QJsonObject>)>& completion);
    void pruneLocked();
    static QJsonObject requestMessage(const ResolveReq& request);
    void runMainLoop(std::chrono::milliseconds slice);
    void log(const QString& line) const;

    const Options options_;
    std::shared_ptr<int> alive_;  // main-thread callbacks hold it weakly

    std::mutex lock;
    bool running = false;
    QString sessionToken;
    qint64 nextClientId = 1;
    QHash<qint64, QString> clients;
    QList<ResolveReq> requests;
    int nextReqId = 1;
    QList<QJsonObject> watchPins;
    int pendingCompletions = 0;
    std::vector<ConnectionPtr> sseClients;
    std::unique_ptr<QTimer> hbTimer;
    std::unique_ptr<BridgeNet> net_;
    std::unique_ptr<DelayedRunner> collector_;
    int forwardActive = 0;  // bridge thread only
    std::unique_ptr<ConnectionTable> connections_;  // bridge thread only
    qsizetype connectionCap_ = 0;                   // fixed by start()
    std::unique_ptr<VoiceJobs> voice_;

    std::once_flag portOnce_;
    std::atomic<quint16> port_{0};
};
