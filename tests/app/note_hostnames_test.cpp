/*
 * Checks reading a pretty host name from KEY=value text, and the fallback to the system host name
 * when none is found.
 */
#include "app/HostNames.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QSysInfo>
#include <gtest/gtest.h>

TEST(NoteHostNames, PrettyHostNameFromMachineInfo)
{
    struct Case { const char* text; const char* pretty; };
    // Double or single quotes are stripped, and escaped quotes inside double quotes are unescaped.
    // A commented line does not count, and an empty value or empty text gives an empty name.
    const Case cases[] = {
        {"PRETTY_HOSTNAME=\"Anna's Laptop\"\nCHASSIS=laptop\n", "Anna's Laptop"},
        {"PRETTY_HOSTNAME='Build box'\n", "Build box"},
        {"PRETTY_HOSTNAME=plain\n", "plain"},
        {"PRETTY_HOSTNAME=\"say \\\"hi\\\"\"\n", "say \"hi\""},
        {"# PRETTY_HOSTNAME=commented\nCHASSIS=desktop\n", ""},
        {"PRETTY_HOSTNAME=\n", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prettyHostNameFrom(c.text), QString::fromUtf8(c.pretty)) << c.text;
}

TEST(NoteHostNames, FallsBackToTheHostName)
{
    const QString file = writeTestFile(QDir(testRoot()).filePath("machine-info"), "PRETTY_HOSTNAME=\"Dev Box\"\n");
    EXPECT_EQ(prettyHostName(file), "Dev Box");

    // When the file is missing, or has no pretty name, the result is the machine's host name, or
    // unknown when that is empty too.
    const QString host = QSysInfo::machineHostName();
    const QString expected = host.isEmpty() ? QStringLiteral("unknown") : host;
    EXPECT_EQ(prettyHostName(QDir(testRoot()).filePath("no-such-file")), expected);
    const QString blank = writeTestFile(QDir(testRoot()).filePath("machine-info-blank"), "CHASSIS=vm\n");
    EXPECT_EQ(prettyHostName(blank), expected);
}

TEST(NoteHostNames, LoginUserNameIsKnown)
{
    EXPECT_FALSE(loginUserName().isEmpty());
}
