#pragma once
#include "core/Home.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Each test gets its own user home (for ~/.quillfen) and its own program home folder, and no project
// variable, so files written by one test never reach the next.
class AgentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        userHome = root.filePath(QStringLiteral("user"));
        programHome = root.filePath(QStringLiteral("program"));
        QDir().mkpath(userHome);
        QDir().mkpath(programHome);
        env.set("HOME", userHome);
        env.set("QUILLFEN_HOME", programHome);
        env.unset("QUILLFEN_PROJECT");
        env.unset("BREVOK_PROJECT");
        quillfenResetHomeCache();
    }
    void TearDown() override { quillfenResetHomeCache(); }

    QString userFile(const QString& relative) const { return QDir(userHome).filePath(relative); }
    QString programFile(const QString& relative) const { return QDir(programHome).filePath(relative); }

    QTemporaryDir root;
    QString userHome;
    QString programHome;
    ScopedEnv env;
};
