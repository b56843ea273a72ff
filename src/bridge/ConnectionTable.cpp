/*
 * Keeps every connection as a weak pointer in the order it was accepted, with each connection
 * storing its own list position and a listed flag so removal needs no search. The table also sums
 * the bytes each connection's buffer held when last accounted, and tracks the peak of that sum.
 * The eviction helpers walk the list from the oldest entry, skipping connections that have expired
 * or closed.
 */
#include "bridge/ConnectionTable.h"
#include "bridge/BridgeConnection.h"
#include <algorithm>

void ConnectionTable::add(const Ptr& connection)
{
    // std::list iterators stay valid while other entries are inserted or erased, so the stored
    // slot can later be erased directly.
    connection->tableSlot = list_.insert(list_.end(), connection);
    connection->listed = true;
}

void ConnectionTable::remove(BridgeConnection& connection)
{
    release(connection);
    // The listed flag makes a second remove harmless; its bytes were already released above.
    if (!connection.listed)
        return;
    list_.erase(connection.tableSlot);
    connection.listed = false;
}

void ConnectionTable::account(BridgeConnection& connection)
{
    // Only the change since the last call is added: if 100 bytes were counted and the buffer now
    // holds 250, the total rises by 150. A buffer that shrank gives a negative change.
    buffered_ += connection.buffer.size() - connection.accounted;
    connection.accounted = connection.buffer.size();
    peak_ = std::max(peak_, buffered_);
}

void ConnectionTable::release(BridgeConnection& connection)
{
    buffered_ -= connection.accounted;
    connection.accounted = 0;
    // The buffer is dropped along with its count, so a later account starts again from zero.
    connection.buffer = QByteArray();
}

ConnectionTable::Ptr ConnectionTable::victim() const
{
    Ptr stream;
    for (const auto& weak : list_) {
        Ptr c = weak.lock();
        if (!c || c->isClosed())
            continue;
        // The first match in acceptance order is returned, so the oldest such connection goes
        // first.
        if (c->phase == BridgeConnection::Receiving || c->phase == BridgeConnection::Answered)
            return c;
        if (!stream && c->phase == BridgeConnection::EventStream)
            stream = c;
    }
    return stream;
}

ConnectionTable::Ptr ConnectionTable::largestReceiving() const
{
    Ptr largest;
    for (const auto& weak : list_) {
        Ptr c = weak.lock();
        // Strict comparison keeps the earlier connection when two hold the same number of bytes.
        if (c && !c->isClosed() && c->phase == BridgeConnection::Receiving
            && (!largest || c->accounted > largest->accounted))
            largest = c;
    }
    return largest;
}
