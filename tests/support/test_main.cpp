// Runs every test process hermetically: HOME, XDG_* and the program's own variables point into a fresh
// temporary folder, so no test reads or writes the real user's files.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace {
void clearProgramVariables()
{
    QList<QByteArray> names;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        // the private desktop's own (the test microphone's pipe) are not the program's settings
        if (entry.startsWith("QUILLFEN_TEST_"))
            continue;
        if (entry.startsWith("QUILLFEN_") || entry.startsWith("BREVOK_") || entry.startsWith("TAVU_"))
            names << entry.left(entry.indexOf('='));
    }
    for (const QByteArray& n : names)
        ::unsetenv(n.constData());
    // A developer's own tokens must never let a test reach a real service.
    ::unsetenv("GITHUB_TOKEN");
    ::unsetenv("GH_TOKEN");
}
} // namespace

int main(int argc, char** argv)
{
    const bool onDesktop = std::strcmp(QUILLFEN_TEST_TIER, "desktop") == 0 || std::strcmp(QUILLFEN_TEST_TIER, "e2e") == 0;
    QTemporaryDir root;
    root.setAutoRemove(qgetenv("QUILLFEN_KEEP_TEST_ROOT").isEmpty());
    clearProgramVariables();
    const QByteArray base = root.path().toLocal8Bit();
    for (const char* sub : {"home", "config", "data", "cache", "runtime"})
        QDir().mkpath(root.filePath(QString::fromLatin1(sub)));
    ::setenv("QUILLFEN_TEST_ROOT", base.constData(), 1);
    ::setenv("HOME", (base + "/home").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
    ::setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (base + "/cache").constData(), 1);
    if (!onDesktop || qgetenv("XDG_RUNTIME_DIR").isEmpty()) {
        ::chmod((base + "/runtime").constData(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (base + "/runtime").constData(), 1);
    }
    if (!onDesktop)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
