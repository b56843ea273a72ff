/*
 * Tests publishing a note to the team in both sharing modes. The folder half calls publishFolder
 * with a SyncChoice pointing at a temporary share and checks the tree under projects/<project>:
 * the note copied as given, one pin file per object pin with note_id, project and screenshot
 * added, and the screenshot itself; atomicWrite is tested on its own. The server half uses
 * TeamServer fakes. It checks that shareWithTeam tries hosts in order until one returns a string
 * shot_name and then uploads the screenshot under that name, and that postJson, postShot and
 * teamPost guard headers, redirects, schemes and path segments.
 */
#include "app/TeamFolder.h"
#include "app/TeamHttp.h"
#include "app/TeamSync.h"
#include "app/TeamUpload.h"
#include "fakes/TeamServer.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
QJsonObject parse(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// Lists every file, hidden ones included so stray temporary files show up, as sorted paths
// relative to root for exact comparison.
QStringList filesBelow(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

class TeamFolderTest : public ::testing::Test {
protected:
    QString share() const { return dir.filePath(QStringLiteral("share")); }
    // Fields run mode, share, hosts, token, project; folder mode needs only the share and the
    // project.
    SyncChoice folderChoice(const QString& project = QStringLiteral("web")) const
    {
        return {QStringLiteral("folder"), share(), {}, {}, project};
    }
    QTemporaryDir dir;
    // The pins mix numeric ids, a missing id, a non-object entry and an id containing slashes, so
    // that each way of naming a pin file is exercised.
    const QJsonObject note = parse(R"({"schema":"quillfen-desktop-v1","pins":[
        {"id":1,"note":"one","status":"open"},{"id":2,"note":"two"},{"id":3},{"note":"no id"},"not a pin",
        {"id":"../../../x","note":"hostile id"}]})");
    const QByteArray noteBytes = QJsonDocument(note).toJson();
    // Pin files use this name without its .json suffix as the note id.
    const QString noteFile = QStringLiteral("/out/notes/tavu-20261216-101010-2.json");
};

TEST_F(TeamFolderTest, NoteShotAndPinsLandInTheProjectLayout)
{
    const QString shot = writeTestFile(dir.filePath(QStringLiteral("out/shots/tavu-20261216-101010.png")), "PNGDATA");
    publishFolder(folderChoice(), note, noteBytes, noteFile, shot);

    const QString base = share() + QStringLiteral("/projects/web/");
    // Six pin entries give five pin files: the string entry is skipped, the pin with no id is
    // named --0, and the hostile id's slashes turn into hyphens, so its file stays in pins.
    EXPECT_EQ(filesBelow(share()),
              (QStringList{"projects/web/notes/tavu-20261216-101010-2.json",
                           "projects/web/pins/tavu-20261216-101010-2--..-..-..-x.json",
                           "projects/web/pins/tavu-20261216-101010-2--0.json",
                           "projects/web/pins/tavu-20261216-101010-2--1.json",
                           "projects/web/pins/tavu-20261216-101010-2--2.json",
                           "projects/web/pins/tavu-20261216-101010-2--3.json",
                           "projects/web/shots/tavu-20261216-101010.png"}));
    EXPECT_EQ(readTestFile(base + QStringLiteral("notes/tavu-20261216-101010-2.json")), noteBytes);
    EXPECT_EQ(readTestFile(base + QStringLiteral("shots/tavu-20261216-101010.png")), "PNGDATA");
    // Each pin file keeps the pin's own fields and adds note_id, project and the screenshot's file
    // name.
    EXPECT_EQ(parse(readTestFile(base + QStringLiteral("pins/tavu-20261216-101010-2--1.json"))),
              QJsonObject({{"id", 1}, {"note", "one"}, {"status", "open"}, {"note_id", "tavu-20261216-101010-2"},
                           {"project", "web"}, {"screenshot", "tavu-20261216-101010.png"}}));
    EXPECT_EQ(parse(readTestFile(base + QStringLiteral("pins/tavu-20261216-101010-2--0.json"))).value("note"), "no id");
}

TEST_F(TeamFolderTest, WithoutAScreenshotPinsNameNone)
{
    publishFolder(folderChoice(), note, noteBytes, noteFile, std::nullopt);
    EXPECT_FALSE(QDir(share() + QStringLiteral("/projects/web/shots")).exists());
    // With no screenshot the pin's screenshot field is an empty string.
    EXPECT_EQ(parse(readTestFile(share() + QStringLiteral("/projects/web/pins/tavu-20261216-101010-2--2.json")))
                  .value("screenshot"),
              "");

    // A screenshot that cannot be read is skipped; the rest is still shared.
    QDir(share()).removeRecursively();
    publishFolder(folderChoice(), note, noteBytes, noteFile, dir.filePath(QStringLiteral("missing.png")));
    EXPECT_FALSE(QDir(share() + QStringLiteral("/projects/web/shots")).exists());
    EXPECT_TRUE(QFile::exists(share() + QStringLiteral("/projects/web/notes/tavu-20261216-101010-2.json")));
}

TEST_F(TeamFolderTest, SharingAgainReplacesInPlaceAndLeavesNoTemporaryFiles)
{
    publishFolder(folderChoice(), note, noteBytes, noteFile, std::nullopt);
    const QByteArray second = QJsonDocument(parse(R"({"pins":[{"id":1,"note":"changed"}]})")).toJson();
    // A second publish of the same note file overwrites both its note and its pin files.
    publishFolder(folderChoice(), parse(second), second, noteFile, std::nullopt);
    EXPECT_EQ(readTestFile(share() + QStringLiteral("/projects/web/notes/tavu-20261216-101010-2.json")), second);
    EXPECT_EQ(parse(readTestFile(share() + QStringLiteral("/projects/web/pins/tavu-20261216-101010-2--1.json")))
                  .value("note"),
              "changed");
    // Names containing tmp or '.json.' would be temporary files left behind by the writes.
    for (const QString& f : filesBelow(share()))
        EXPECT_FALSE(f.contains(QStringLiteral("tmp")) || f.contains(QStringLiteral(".json."))) << f.toStdString();
}

TEST_F(TeamFolderTest, AProjectNameCannotLeaveTheShare)
{
    // Each hostile project name is published into a freshly emptied temporary dir, and every
    // resulting file must lie under share/projects/.
    for (const char* project : {"..", "../..", "a/../../b", "."}) {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        publishFolder(folderChoice(QString::fromUtf8(project)), note, noteBytes, noteFile, std::nullopt);
        for (const QString& f : filesBelow(dir.path()))
            EXPECT_TRUE(f.startsWith(QStringLiteral("share/projects/"))) << project << " " << f.toStdString();
    }
}

TEST_F(TeamFolderTest, AtomicWriteFailsCleanly)
{
    const QString blocker = writeTestFile(dir.filePath(QStringLiteral("file")), "x");
    // A regular file in the parent path makes creating the directories impossible, so the write
    // reports failure; the second path's missing directories are created.
    EXPECT_FALSE(atomicWrite("data", blocker + QStringLiteral("/below/target.json")));
    EXPECT_TRUE(atomicWrite("data", dir.filePath(QStringLiteral("a/b/c.json"))));
    EXPECT_EQ(readTestFile(dir.filePath(QStringLiteral("a/b/c.json"))), "data");
}

// --- team server ---

TEST(TeamServerUpload, NoteGoesToTheFirstHostThatTakesIt)
{
    QTemporaryDir dir;
    const QString shot = writeTestFile(dir.filePath(QStringLiteral("tavu-1.png")), "\x89PNG shot");
    // Each row makes host a answer in a way that is not success: an error status, a reply without
    // a string shot_name, a non-JSON body, or silence past the timeout.
    const struct {
        const char* name;
        TeamServer::Answer first;
    } failures[] = {
        {"500", {500, R"({"shot_name":"x.png"})", {}, false}},
        {"200 without a shot name", {200, R"({"ok":true})", {}, false}},
        {"200 with a number", {200, R"({"shot_name":5})", {}, false}},
        {"200 not JSON", {200, "shot_name", {}, false}},
        {"no answer in time", {200, {}, {}, true}},
    };
    for (const auto& f : failures) {
        // Fresh servers for each row keep the request counts independent between failures.
        TeamServer a, b;
        a.on("/api/note", f.first);
        b.onNote(200, R"({"shot_name":"from b.png"})");
        b.on("/api/shot/", {200, {}, {}, false});
        const SyncChoice choice{QStringLiteral("server"), {}, {a.base(), b.base()}, QStringLiteral("tok"),
                                QStringLiteral("web")};
        shareWithTeam(choice, {}, "NOTE", QStringLiteral("/n/tavu-1.json"), shot, TeamTimeouts{300, 2000});

        // Host a is asked exactly once, with no retry, and b receives the note followed by the
        // shot.
        ASSERT_EQ(a.requests().size(), 1) << f.name;
        ASSERT_EQ(b.requests().size(), 2) << f.name;
        EXPECT_EQ(b.requests()[0].target, "/api/note");
        EXPECT_EQ(b.requests()[0].body, "NOTE");
        // The shot is posted under the name b returned, with its space percent-encoded.
        EXPECT_EQ(b.requests()[1].target, "/api/shot/from%20b.png") << f.name;
        EXPECT_EQ(b.requests()[1].body, "\x89PNG shot");
    }
}

TEST(TeamServerUpload, AnsweringHostEndsTheRun)
{
    TeamServer a, b;
    a.onNote(200, R"({"shot_name":""})");
    const SyncChoice choice{QStringLiteral("server"), {}, {a.base(), b.base()}, {}, QStringLiteral("web")};
    // No screenshot: nothing more than the note, and B never hears of it.
    shareWithTeam(choice, {}, "NOTE", QStringLiteral("/n/tavu-1.json"), std::nullopt, TeamTimeouts{2000, 2000});
    EXPECT_EQ(a.requests().size(), 1);
    EXPECT_TRUE(b.requests().isEmpty());
}

TEST(TeamServerUpload, HeadersFollowTheToken)
{
    QTemporaryDir dir;
    const QString shot = writeTestFile(dir.filePath(QStringLiteral("s.png")), "PNG");
    // An empty token is tried as well, to check that no authorization header is sent at all.
    for (const QString& token : {QStringLiteral("tok-123"), QString()}) {
        TeamServer s;
        s.onNote(200, R"({"shot_name":"s.png"})");
        s.on("/api/shot/", {200, {}, {}, false});
        // postJson returns the server's shot_name, here s.png, once the note is accepted.
        ASSERT_EQ(postJson(s.base(), "{}", token, 2000), QStringLiteral("s.png"));
        postShot(s.base(), QStringLiteral("s.png"), shot, token, 2000);
        ASSERT_EQ(s.requests().size(), 2);
        const FakeHttpRequest& note = s.requests()[0];
        const FakeHttpRequest& png = s.requests()[1];
        EXPECT_EQ(note.method, "POST");
        EXPECT_EQ(note.headers.value("content-type"), "application/json");
        EXPECT_EQ(png.method, "POST");
        // The screenshot goes as a raw body with no content-type header, unlike the JSON note.
        EXPECT_FALSE(png.headers.contains("content-type"));
        for (const FakeHttpRequest& r : s.requests()) {
            if (token.isEmpty())
                EXPECT_FALSE(r.headers.contains("authorization"));
            else
                EXPECT_EQ(r.headers.value("authorization"), "Bearer tok-123");
        }
    }
}

TEST(TeamServerUpload, ShotNameStaysOneSegment)
{
    QTemporaryDir dir;
    const QString shot = writeTestFile(dir.filePath(QStringLiteral("s.png")), "PNG");
    const std::pair<const char*, const char*> names[] = {
        {"../../admin/x.png", "/api/shot/..%2F..%2Fadmin%2Fx.png"},
        {"a?b#c.png", "/api/shot/a%3Fb%23c.png"},
        {"图 1.png", "/api/shot/%E5%9B%BE%201.png"},
    };
    // The catch-all route accepts any target, so the encoded path can be compared: slashes, ? and
    // # are escaped and UTF-8 bytes are percent-encoded, keeping the name in one segment.
    for (const auto& [name, target] : names) {
        TeamServer s;
        s.on("/", {200, {}, {}, false});
        postShot(s.base(), QString::fromUtf8(name), shot, {}, 2000);
        ASSERT_EQ(s.requests().size(), 1) << name;
        EXPECT_EQ(s.requests()[0].target, target);
    }
    // For dot and dot-dot postShot sends no request at all.
    for (const char* name : {".", ".."}) {
        TeamServer s;
        postShot(s.base(), QString::fromUtf8(name), shot, {}, 2000);
        EXPECT_TRUE(s.requests().isEmpty()) << name;
    }
}

TEST(TeamServerUpload, TokenNeverFollowsARedirect)
{
    TeamServer elsewhere;
    elsewhere.onNote(200, R"({"shot_name":"x"})");
    // Each redirect status counts as failure: the first server sees one request and the Location
    // target is not contacted, so the bearer token stays with the configured host.
    for (const int status : {301, 302, 307, 308}) {
        TeamServer s;
        s.on("/api/note", {status, {}, {{"Location", (elsewhere.base() + QStringLiteral("/api/note")).toUtf8()}}, false});
        EXPECT_FALSE(postJson(s.base(), "{}", QStringLiteral("tok"), 2000)) << status;
        EXPECT_EQ(s.requests().size(), 1);
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST(TeamServerUpload, OnlyWebAddressesAndHeaderSafeTokens)
{
    TeamServer s;
    s.onNote(200, R"({"shot_name":"x"})");
    // Addresses without an http or https scheme and a host are refused before any request.
    for (const QString& host : {QStringLiteral("ftp://127.0.0.1"), QStringLiteral("file:///tmp"),
                                QStringLiteral("127.0.0.1:80"), QStringLiteral("http://"), QStringLiteral("not a url")})
        EXPECT_FALSE(postJson(host, "{}", {}, 500)) << host.toStdString();
    // A token containing CR LF would add a header line, so teamPost refuses to send anything.
    const TeamReply refused = teamPost(QUrl(s.base() + QStringLiteral("/api/note")), "{}",
                                       QStringLiteral("tok\r\nX-Injected: 1"), "application/json", 2000);
    EXPECT_FALSE(refused.sent);
    EXPECT_TRUE(s.requests().isEmpty());
    // A configured trailing slash still reaches the note route (the network layer folds the double slash).
    EXPECT_EQ(postJson(s.base() + u'/', "{}", {}, 2000), QStringLiteral("x"));
    ASSERT_EQ(s.requests().size(), 1);
    EXPECT_EQ(s.requests()[0].target, "/api/note");
}

TEST(TeamServerUpload, ASilentServerTimesOut)
{
    TeamServer s;
    s.silentOn("/");
    // With a 200 ms limit, the request is sent but no answer is recorded.
    const TeamReply r = teamPost(QUrl(s.base() + QStringLiteral("/api/note")), "{}", {}, "application/json", 200);
    EXPECT_TRUE(r.sent);
    EXPECT_FALSE(r.answered);
    EXPECT_EQ(s.requests().size(), 1);
}

TEST(TeamServerUpload, BackgroundRunLeavesTheCallerFree)
{
    TeamServer s;
    s.onNote(200, R"({"shot_name":"x"})");
    ScopedEnv env;
    env.set("QUILLFEN_TEAM_URLS", s.base());
    env.set("QUILLFEN_TEAM_TOKEN", "envtok");
    TeamSync team;
    // The server lives on this thread: it can only answer if reportToTeam returns at once.
    team.reportToTeam({}, "NOTE", QStringLiteral("/n/tavu-1.json"), std::nullopt);
    // Waits up to 5000 ms while the event loop lets the server answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return team.runsInFlight() == 0; }, 5000));
    ASSERT_EQ(s.requests().size(), 1);
    // The token from the environment is used as the bearer token.
    EXPECT_EQ(s.requests()[0].headers.value("authorization"), "Bearer envtok");
}
} // namespace
