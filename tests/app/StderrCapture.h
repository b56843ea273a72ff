/*
 * Redirects descriptor 2 into a temporary file from construction until text() or destruction, then
 * puts the saved descriptor back; text() returns everything written in between as UTF-8.
 */
#pragma once
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

// Collects what the process writes to standard error while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        file_.open();
        // Flushed first so that output buffered earlier is not written into the file.
        std::fflush(stderr);
        saved_ = ::dup(2);
        ::dup2(file_.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    QString text()
    {
        restore();
        file_.seek(0);
        return QString::fromUtf8(file_.readAll());
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};
