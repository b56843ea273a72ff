#pragma once
// Internal to the bridge: every open connection in the order it was accepted, and the bytes their unfinished
// requests hold together. Bridge thread only.
#include <QtGlobal>
#include <list>
#include <memory>

class BridgeConnection;

class ConnectionTable {
public:
    using Ptr = std::shared_ptr<BridgeConnection>;

    void add(const Ptr& connection);
    // Forgets the connection and the bytes it held.
    void remove(BridgeConnection& connection);
    qsizetype size() const { return static_cast<qsizetype>(list_.size()); }

    // Counts what the connection's buffer holds now.
    void account(BridgeConnection& connection);
    // Frees the connection's buffer once its request has been taken out of it.
    void release(BridgeConnection& connection);
    qsizetype buffered() const { return buffered_; }
    // The most bytes held at once since the last reset.
    qsizetype peak() const { return peak_; }
    void resetPeak() { peak_ = buffered_; }

    // Whom to drop for a newcomer when full: the oldest connection still sending its request or finishing its
    // answer, else the oldest event stream; none when only relays and transcriptions are open.
    Ptr victim() const;
    // The unfinished request that holds the most bytes.
    Ptr largestReceiving() const;

private:
    std::list<std::weak_ptr<BridgeConnection>> list_;
    qsizetype buffered_ = 0;
    qsizetype peak_ = 0;
};
