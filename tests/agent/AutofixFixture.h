/*
 * Builds a throwaway project on top of AgentTest's isolated homes. SetUp makes a git repository
 * holding src/app.py with one commit, binds it under "Demo App" in ~/.quillfen/projects.json, and
 * writes a note whose window title matches that binding. PATH starts with the engines folder from
 * QUILLFEN_TEST_FAKES_DIR, the engine log goes under the temporary root and FAKE_ENGINE_PLAN is
 * cleared, so a test steers the engine only by calling plan() before it starts a run. runFile and
 * noteOnDisk read back what a round leaves behind, and helper names the handoff script run by
 * python3 as the companion command.
 */
#pragma once
// A user home with a bound project folder (a git repository), a session note with two pins, the real helper
// script as the companion tool and the stand-in engines on PATH.
#include "AgentTestEnv.h"
#include "agent/CompanionCommand.h"
#include "core/JsonFile.h"
#include "platform/DesktopTestSupport.h"
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

// Built at compile time from QUILLFEN_SOURCE_DIR, so it points at the script in the source tree.
inline const QString kHandoffScript = QStringLiteral(QUILLFEN_SOURCE_DIR "/src/agent/handoff.py");

// Rounds run real programs on a loaded machine: a longer deadline than the desktop tests' default.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    return desktoptest::waitUntil(condition, timeoutMs);
}

class AutofixFixture : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        // The project and notes folders sit under the temporary root, outside both homes, and are
        // removed with root when the test ends.
        project = root.filePath(QStringLiteral("project"));
        notesDir = root.filePath(QStringLiteral("out/notes"));
        QDir().mkpath(project);
        QDir().mkpath(notesDir);
        // Only the engines folder and the two system bin folders are searched, so an engine name
        // found in the engines folder wins, while git and python3 still resolve from /usr/bin.
        env.set("PATH", QStringLiteral(QUILLFEN_TEST_FAKES_DIR "/engines:/usr/bin:/bin"));
        env.set("FAKE_ENGINE_LOG", root.filePath(QStringLiteral("engine-log.jsonl")));
        // Cleared so a plan left in the outer environment can't steer this test's engine; plan()
        // sets it again.
        env.unset("FAKE_ENGINE_PLAN");
        writeTestFile(project + QStringLiteral("/src/app.py"), "size = 10\n");
        // The identity is passed with -c on the commit so it succeeds without any global git
        // configuration, leaving the repository with one commit.
        git({QStringLiteral("init"), QStringLiteral("-q")});
        git({QStringLiteral("add"), QStringLiteral(".")});
        git({QStringLiteral("-c"), QStringLiteral("user.name=t"), QStringLiteral("-c"), QStringLiteral("user.email=t@t"),
             QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("start")});
        QDir().mkpath(userFile(QStringLiteral(".quillfen")));
        // Keyed by the same title that note() puts in the window object, so a lookup for the
        // note's target finds this project.
        QJsonObject bindings{{QStringLiteral("Demo App"), project}};
        writeJsonFileAtomic(userFile(QStringLiteral(".quillfen/projects.json")),
                            QJsonObject{{QStringLiteral("bindings"), bindings}});
        // The session name becomes the note's base name; runFile hardcodes the same session, so
        // the two must change together.
        noteFile = writeNote(QStringLiteral("tavu-20261216-101500"), twoPins());
    }

    static QJsonArray twoPins()
    {
        return QJsonArray{
            QJsonObject{{"id", 1}, {"x_px", 10}, {"y_px", 20}, {"pin_type", "bug"}, {"status", "open"}, {"note", "Save button too small"}},
            QJsonObject{{"id", 2}, {"x_px", 30}, {"y_px", 40}, {"pin_type", "bug"}, {"status", "open"}, {"note", "Title typo"}}};
    }

    QString writeNote(const QString& session, const QJsonArray& pins)
    {
        const QString path = notesDir + QLatin1Char('/') + session + QStringLiteral(".json");
        writeJsonFileAtomic(path, note(pins));
        return path;
    }

    static QJsonObject note(const QJsonArray& pins)
    {
        return QJsonObject{{"schema", "quillfen-desktop-v1"},
                           {"window", QJsonObject{{"title", "Demo App"}}},
                           {"app", QJsonObject{{"name", "demo"}}},
                           {"pins", pins},
                           {"ts", "2026-12-16T10:15:00.000Z"}};
    }

    void plan(const QJsonObject& p)
    {
        // The file is rewritten at the same path on every call and only its path goes into the
        // environment, so the plan in force is whatever the last plan() wrote before the engine
        // reads it.
        const QString path = root.filePath(QStringLiteral("plan.json"));
        writeJsonFileAtomic(path, p);
        env.set("FAKE_ENGINE_PLAN", path);
    }

    void git(const QStringList& args)
    {
        QProcess p;
        p.setWorkingDirectory(project);
        p.start(QStringLiteral("git"), args);
        // Exit status and output are not checked, and the wait gives up after 30 seconds.
        p.waitForFinished(30000);
    }

    QString runFile(const QString& relative) const
    {
        return userFile(QStringLiteral(".quillfen/runs/tavu-20261216-101500/") + relative);
    }

    // A missing or non-object note reads as an empty object, so callers can look up keys without
    // checking first.
    QJsonObject noteOnDisk() const { return readJsonObjectFile(noteFile).value_or(QJsonObject()); }

    // The script path is the command's only argument; autofixArguments places such arguments ahead
    // of the subcommand.
    static CompanionCommand helper() { return {QStringLiteral("/usr/bin/python3"), {kHandoffScript}}; }

    QString project;
    QString notesDir;
    QString noteFile;
};
