/*
 * Grabs part of the root window through an MIT-SHM segment. grab() checks for an X connection and
 * a 24-bit root depth, then ensureSegment() reuses the segment or makes and attaches a new one,
 * and the server writes the pixels straight into it before they are copied into a new QImage.
 * unsupported_ is set once the depth check or segment setup fails, and from then on every grab
 * returns a null image at once. release() undoes the attachment on both the server's and this
 * process's side; the destructor and ensureSegment() both call it.
 */
#include "platform/linux/XcbShmGrab.h"
#include "platform/linux/XcbSupport.h"
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

XcbShmGrab::~XcbShmGrab()
{
    release();
}

void XcbShmGrab::release()
{
    xcb_connection_t* c = xcbsupport::connection();
    if (segment_ && c) {
        xcb_shm_detach(c, segment_);
        xcb_flush(c);
    }
    if (memory_)
        shmdt(memory_);
    if (shmId_ >= 0)
        shmctl(shmId_, IPC_RMID, nullptr);
    shmId_ = -1;
    memory_ = nullptr;
    bytes_ = 0;
    segment_ = 0;
}

bool XcbShmGrab::ensureSegment(qsizetype bytes)
{
    // A segment at least as large is reused: after a 200x200 grab (160000 bytes), a 100x100 grab
    // (40000 bytes) keeps it, while a larger one replaces it.
    if (memory_ && bytes_ >= bytes)
        return true;
    release();
    xcb_connection_t* c = xcbsupport::connection();
    shmId_ = shmget(IPC_PRIVATE, size_t(bytes), IPC_CREAT | 0600);
    if (shmId_ < 0)
        return false;
    memory_ = shmat(shmId_, nullptr, 0);
    // marked for removal at once: it goes away with the last detach, also if we crash
    shmctl(shmId_, IPC_RMID, nullptr);
    if (memory_ == reinterpret_cast<void*>(-1)) {
        memory_ = nullptr;
        shmId_ = -1;
        return false;
    }
    segment_ = xcb_generate_id(c);
    // The checked attach waits for the server's answer, so a server that cannot attach the segment
    // fails here rather than at the first get_image.
    xcb_generic_error_t* err = xcb_request_check(c, xcb_shm_attach_checked(c, segment_, quint32(shmId_), 0));
    // Reset so that release() does not mark the segment for removal a second time.
    shmId_ = -1;   // already marked for removal
    if (err) {
        std::free(err);
        segment_ = 0;
        // segment_ is cleared first, so release() only detaches the local mapping and does not
        // send the server a detach for an attach that failed.
        release();
        return false;
    }
    bytes_ = bytes;
    return true;
}

QImage XcbShmGrab::grab(const QRect& rect)
{
    xcb_connection_t* c = xcbsupport::connection();
    if (!c || unsupported_ || rect.isEmpty())
        return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen || screen->root_depth != 24) {
        unsupported_ = true;   // the pixel layout below is that of 24-bit colour in 32-bit pixels
        return {};
    }
    const qsizetype bytes = qsizetype(rect.width()) * rect.height() * 4;
    if (!ensureSegment(bytes)) {
        unsupported_ = true;
        return {};
    }
    xcb_shm_get_image_reply_t* r = xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, screen->root, qint16(rect.x()), qint16(rect.y()), quint16(rect.width()),
                          quint16(rect.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0),
        nullptr);
    if (!r)
        return {};
    // The reply carries only metadata; the pixels are already in the shared segment.
    std::free(r);
    QImage out(rect.size(), QImage::Format_RGB32);
    // Format_RGB32 rows are width * 4 bytes with no padding, so a single copy of bytes fills the
    // whole image.
    std::memcpy(out.bits(), memory_, size_t(bytes));
    return out;
}
