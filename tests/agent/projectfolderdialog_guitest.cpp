#include "AgentTestEnv.h"
#include "agent/ProjectFolderDialog.h"
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <functional>

namespace {

// What the open panel showed, and the answer given to it.
struct PanelSeen {
    bool opened = false;
    QString message;
    Qt::TextFormat format = Qt::AutoText;
    QString acceptText;
    bool foldersOnly = false;
};

class ProjectFolderPanelTest : public AgentTest {
protected:
    void TearDown() override
    {
        setProjectFolderAsker({});
        AgentTest::TearDown();
    }

    // Runs askProjectFolder while a timer looks at the panel and answers it.
    std::optional<QString> askAndAnswer(const QString& target, const std::function<void(QFileDialog*)>& answer)
    {
        QTimer::singleShot(0, [&] { inspect(answer, 0); });
        return askProjectFolder(target);
    }

    void inspect(const std::function<void(QFileDialog*)>& answer, int attempt)
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (attempt < 200) {
                QTimer::singleShot(10, [=, this] { inspect(answer, attempt + 1); });
                return;
            }
            // Never became modal: close whatever opened so the test fails instead of hanging.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                    dialog->reject();
            }
            return;
        }
        seen.opened = true;
        if (auto* label = modal->findChild<QLabel*>(QStringLiteral("projectFolderMessage"))) {
            seen.message = label->text();
            seen.format = label->textFormat();
        }
        auto* picker = modal->findChild<QFileDialog*>();
        if (!picker) {
            modal->close();
            return;
        }
        seen.acceptText = picker->labelText(QFileDialog::Accept);
        seen.foldersOnly = picker->fileMode() == QFileDialog::Directory && picker->testOption(QFileDialog::ShowDirsOnly);
        answer(picker);
    }

    PanelSeen seen;
};

} // namespace

TEST_F(ProjectFolderPanelTest, TextsAreFixed)
{
    EXPECT_EQ(projectFolderPrompt(), QStringLiteral("绑定"));
    EXPECT_EQ(projectFolderMessage(QStringLiteral("https://App.test")),
              QStringLiteral("把 https://App.test 绑定到本地项目文件夹。之后发送会在这个目录里自动修复。"));
}

TEST_F(ProjectFolderPanelTest, SeamAnswersInsteadOfThePanel)
{
    QString prompt, message;
    setProjectFolderAsker([&](const QString& p, const QString& m) {
        prompt = p;
        message = m;
        return std::optional<QString>(QStringLiteral("/src/app"));
    });
    EXPECT_EQ(askProjectFolder(QStringLiteral("Editor")), QStringLiteral("/src/app"));
    EXPECT_EQ(prompt, QStringLiteral("绑定"));
    EXPECT_EQ(message, projectFolderMessage(QStringLiteral("Editor")));

    setProjectFolderAsker([](const QString&, const QString&) { return std::optional<QString>(); });
    EXPECT_EQ(askProjectFolder(QStringLiteral("Editor")), std::nullopt);
}

TEST_F(ProjectFolderPanelTest, ChosenFolderIsTheAnswer)
{
    const QString folder = root.filePath(QStringLiteral("projects/my app"));
    QDir().mkpath(folder);
    const QString target = QStringLiteral("<b>Title</b> &amp; more");
    const auto chosen = askAndAnswer(target, [&](QFileDialog* picker) {
        picker->setDirectory(folder);
        static_cast<QDialog*>(picker)->accept();   // as the confirm button does
    });
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(chosen, folder);
    EXPECT_EQ(seen.acceptText, QStringLiteral("绑定"));
    EXPECT_TRUE(seen.foldersOnly);
    EXPECT_EQ(seen.message, projectFolderMessage(target));
    EXPECT_EQ(seen.format, Qt::PlainText);
}

TEST_F(ProjectFolderPanelTest, CancelGivesNone)
{
    const auto chosen = askAndAnswer(QStringLiteral("Editor"), [](QFileDialog* picker) { picker->reject(); });
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(chosen, std::nullopt);
}
