/*
 * Checks that DesktopEntryNames maps a window's instance and class to a desktop entry's display
 * name and id, using entries written under temporary XDG data folders. ScopedEnv points
 * XDG_DATA_HOME and XDG_DATA_DIRS at the test root before any entry is written and before the
 * lookup object is built. Each case then states the name and id expected, or that there is no
 * match.
 */
#include "support/TestEnv.h"
#include "platform/linux/DesktopEntryNames.h"
#include <QDir>
#include <gtest/gtest.h>

namespace {
// Writes a desktop entry whose body follows the fixed group header and Type line; the body may add
// keys and further groups.
void entry(const QString& dir, const QString& file, const QByteArray& body)
{
    writeTestFile(dir + QLatin1Char('/') + file, "[Desktop Entry]\nType=Application\n" + body);
}
} // namespace

TEST(DesktopEntryNames, FindsTheDisplayNameFromWindowClass)
{
    ScopedEnv env;
    const QString home = testRoot() + QStringLiteral("/names-home"), shared = testRoot() + QStringLiteral("/names-shared");
    // Both variables are set before DesktopEntryNames is built, so the lookup sees only these two
    // folders.
    env.set("XDG_DATA_HOME", home);
    env.set("XDG_DATA_DIRS", shared);
    entry(shared + "/applications", "google-chrome.desktop", "Name=Google Chrome\nStartupWMClass=Google-chrome\n");
    entry(shared + "/applications", "org.mozilla.firefox.desktop", "Name=Firefox\n");
    // Name[de] and the Name inside the action group are distractors: the editor case still expects
    // a main Name.
    entry(shared + "/applications", "editor.desktop", "Name=Shared Editor\nName[de]=Editor\n[Desktop Action new]\nName=New Window\n");
    // Same file name as the shared editor.desktop; the case table expects this home copy's name,
    // so XDG_DATA_HOME takes priority.
    entry(home + "/applications", "editor.desktop", "Name=My Editor\n");
    entry(shared + "/applications", "gone.desktop", "Name=Gone\nHidden=true\n");

    // A null name means no match is expected, and id is then unused.
    struct Case { const char* instance; const char* klass; const char* name; const char* id; };
    const Case cases[] = {
        {"google-chrome", "Google-chrome", "Google Chrome", "google-chrome"},   // StartupWMClass
        {"Navigator", "firefox", "Firefox", "org.mozilla.firefox"},              // last part of a dotted id
        {"editor", "Editor", "My Editor", "editor"},                            // the user's entry wins
        {"gone", "Gone", nullptr, nullptr},                                     // hidden entries do not count
        {"unknown", "Unknown", nullptr, nullptr},
    };
    DesktopEntryNames names;
    for (const Case& c : cases) {
        const auto found = names.find(QString::fromLatin1(c.instance), QString::fromLatin1(c.klass));
        if (!c.name) {
            EXPECT_FALSE(found.has_value()) << c.klass;
            continue;
        }
        ASSERT_TRUE(found.has_value()) << c.klass;
        EXPECT_EQ(found->name, QString::fromLatin1(c.name));
        EXPECT_EQ(found->id, QString::fromLatin1(c.id));
    }
}
