/*
 * Checks on a running X display that text given to copyPrompt can be read by a separate process.
 * The test copies a JSON note holding multi-byte UTF-8 characters, reads the clipboard back
 * through xclip, and compares the result with handoffPrompt of the same note.
 */
#include "AgentTestEnv.h"
#include "agent/HandoffPrompt.h"
#include <QProcess>
#include <QTest>

namespace {

// Reads the X clipboard with xclip while our event loop keeps serving the selection it owns.
std::optional<QByteArray> readXClipboard()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-target"), QStringLiteral("UTF8_STRING")});
    if (!xclip.waitForStarted(5000))
        return std::nullopt;
    // Polls with qWaitFor instead of blocking. If xclip hangs past ten seconds it is killed and
    // reaped for up to two more seconds, and none is returned.
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000)) {
        xclip.kill();
        xclip.waitForFinished(2000);
        return std::nullopt;
    }
    // A crash or a non-zero exit, for example when nothing owns the clipboard, counts as no
    // reading.
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0)
        return std::nullopt;
    return xclip.readAllStandardOutput();
}

class XClipboardTest : public AgentTest {};

} // namespace

TEST_F(XClipboardTest, AnotherProgramReadsThePromptFromTheClipboard)
{
    const QByteArray note = "{\n    \"pins\": [{\"id\": 1, \"note\": \"\xE6\x8C\x89\xE9\x92\xAE \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\"}]\n}";
    copyPrompt(note);
    const auto read = readXClipboard();
    ASSERT_TRUE(read) << "xclip could not read the clipboard";
    const QString text = QString::fromUtf8(*read);
    EXPECT_EQ(text, handoffPrompt(QString::fromUtf8(note)));
    EXPECT_TRUE(text.contains(QStringLiteral("-----BEGIN USER ANNOTATION DATA-----\n") + QString::fromUtf8(note)
                              + QStringLiteral("\n-----END USER ANNOTATION DATA-----")));
    // The prompt ends on the closing fence, so no trailing line feed may reach the clipboard.
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
}
