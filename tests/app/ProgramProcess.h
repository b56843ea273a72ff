#pragma once
// The built program as the end-to-end tests start it: its path, a home of its own, and a stop that never
// leaves it running after the test.
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace programtest {

inline QString builtProgram()
{
    return QStringLiteral(QUILLFEN_BINARY_DIR "/src/quillfen");
}

// The test's own environment with HOME, the program home and the output folder inside root.
inline QProcessEnvironment programEnvironment(const QString& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root + "/home");
    env.insert("QUILLFEN_HOME", root + "/quillfen-home");
    env.insert("QUILLFEN_OUTPUT_DIR", "out");
    return env;
}

inline void stopProgram(QProcess& proc)
{
    if (proc.state() == QProcess::NotRunning)
        return;
    proc.terminate();
    if (!proc.waitForFinished(5000)) {
        proc.kill();
        proc.waitForFinished(5000);
    }
}

} // namespace programtest
