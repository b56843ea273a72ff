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
#include <atomic>
#include <csignal>
#include <sys/mman.h>
#include <sys/resource.h>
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

// Forks a writer that saves versions for ever, starting with `first`, and kills it `delayUs` after its first
// write is complete, so that the kill lands at a random point of a later write.
void killWriterAfter(int first, int delayUs, const std::function<void(int round)>& write)
{
    auto* done = static_cast<std::atomic<int>*>(
        ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(done, MAP_FAILED);
    new (done) std::atomic<int>(0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (int round = first;; ++round) {
            write(round);
            done->fetch_add(1);
        }
    }
    for (int waited = 0; done->load() == 0 && waited < 30000; ++waited)
        ::usleep(1000);
    ::usleep(static_cast<useconds_t>(delayUs));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::munmap(done, sizeof(std::atomic<int>));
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
        for (int i = 0; i < 100; ++i) {
            killWriterAfter(i, static_cast<int>(QRandomGenerator::global()->bounded(0, 20000)), write);
            const QString seen = versionIn(path);
            ASSERT_TRUE(seen == "a" || seen == "b") << path.toStdString() << " after kill " << i << ": "
                                                    << seen.toStdString();
            (seen == "a" ? sawA : sawB)++;
        }
        // Writers started with either version, so both must have been seen.
        EXPECT_GT(sawA, 0);
        EXPECT_GT(sawB, 0);
    }
}

TEST(AtomicWrite, AWriteTheDiskCutsShortFailsAndKeepsTheOldFile)
{
    // A full disk takes the first bytes of a write and refuses the rest; a limit on file sizes does the same.
    // A small note (it fits the file's write buffer) and a large one.
    const QString path = testRoot() + "/atomic-short/note.json";
    QDir().mkpath(testRoot() + "/atomic-short");
    for (const int size : {600, 300000}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(writeJsonFileAtomic(path, QJsonObject{{"version", "a"}, {"text", QString(size, 'a')}}));
        const QByteArray before = readTestFile(path);

        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        rlimit small = limit;
        small.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        const QJsonObject next{{"version", "b"}, {"text", QString(size, 'b')}};
        const bool written = writeFileAtomic(path, prettyJson(next), false, &error);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(written);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readTestFile(path), before);
        EXPECT_EQ(QDir(testRoot() + "/atomic-short").entryList(QDir::Files | QDir::Hidden), QStringList{"note.json"});
    }
}
