// Files a user or a peer relies on survive their writer being killed at any moment.
#include "core/Home.h"
#include "core/JsonFile.h"
#include "core/Settings.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A version of a file big enough that a kill often lands in the middle of writing it.
QJsonObject version(const char* name)
{
    QJsonObject o;
    o.insert("version", name);
    o.insert("padding", QString(300000, QLatin1Char(name[0])));
    return o;
}

// Forks a writer that saves the two versions in turn for ever, then kills it after `delayUs`.
void killWriterAfter(int delayUs, const std::function<void(int round)>& write)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (int round = 0;; ++round)
            write(round);
    }
    ::usleep(static_cast<useconds_t>(delayUs));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

QString versionIn(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("corrupt: ") + error.errorString();
    return doc.object().value("version").toString();
}
} // namespace

TEST(AtomicWrite, FilesLeftByAKilledWriterAreAlwaysAWholeVersion)
{
    const QJsonObject a = version("a"), b = version("b");
    const QString folder = testRoot() + "/atomic";
    QDir().mkpath(folder);
    const QString plain = folder + "/bindings.json";
    ASSERT_TRUE(writeJsonFileAtomic(plain, a));
    QDir().mkpath(quillfenHome());
    updateSettings([&](QJsonObject& o) { o = a; });

    // The shared writer, and the settings file's read-modify-write on top of it.
    const std::pair<QString, std::function<void(int)>> writers[] = {
        {plain, [&](int round) { writeJsonFileAtomic(plain, round % 2 ? a : b); }},
        {settingsPath(), [&](int round) { updateSettings([&](QJsonObject& o) { o = round % 2 ? a : b; }); }},
    };
    for (const auto& [path, write] : writers) {
        int sawA = 0, sawB = 0;
        for (int i = 0; i < 150; ++i) {
            killWriterAfter(static_cast<int>(QRandomGenerator::global()->bounded(1000, 30000)), write);
            const QString seen = versionIn(path);
            ASSERT_TRUE(seen == "a" || seen == "b") << path.toStdString() << " after kill " << i << ": "
                                                    << seen.toStdString();
            (seen == "a" ? sawA : sawB)++;
        }
        // The kills did land between writes of both kinds, so the check above saw real changes.
        EXPECT_GT(sawA, 0);
        EXPECT_GT(sawB, 0);
    }
}
