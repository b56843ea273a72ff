#pragma once
#include <QImage>
#include <QRect>

// Grabs a part of the root window through a shared-memory segment (MIT-SHM), which saves the copy through the
// X socket. The segment is kept for the next grab of the same size until release(). A null image when the server cannot do it.
class XcbShmGrab {
public:
    XcbShmGrab() = default;
    ~XcbShmGrab();
    XcbShmGrab(const XcbShmGrab&) = delete;
    XcbShmGrab& operator=(const XcbShmGrab&) = delete;

    // The rectangle in the server's pixels.
    QImage grab(const QRect& rect);
    // Lets the segment go; the next grab makes a new one.
    void release();

private:
    bool ensureSegment(qsizetype bytes);
    int shmId_ = -1;
    void* memory_ = nullptr;
    qsizetype bytes_ = 0;
    quint32 segment_ = 0;
    bool unsupported_ = false;
};
