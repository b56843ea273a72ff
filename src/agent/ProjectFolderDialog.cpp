#include "agent/ProjectFolderDialog.h"
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace {

ProjectFolderAsker& askerSeam()
{
    static ProjectFolderAsker seam;
    return seam;
}

// A folder picker with the message above it. The picker is Qt's own widget so that the message can sit in
// the same window and the confirm button can carry our text.
std::optional<QString> runFolderPanel(const QString& prompt, const QString& message)
{
    QDialog window;
    window.setObjectName(QStringLiteral("projectFolderPanel"));
    window.setWindowTitle(QStringLiteral("Quillfen"));
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(message, &window);
    label->setObjectName(QStringLiteral("projectFolderMessage"));
    label->setTextFormat(Qt::PlainText);   // the target may be a window title from any program
    label->setWordWrap(true);
    layout->addWidget(label);

    auto* picker = new QFileDialog(&window);
    picker->setWindowFlags(Qt::Widget);
    picker->setOption(QFileDialog::DontUseNativeDialog, true);
    picker->setOption(QFileDialog::ShowDirsOnly, true);
    picker->setFileMode(QFileDialog::Directory);
    picker->setAcceptMode(QFileDialog::AcceptOpen);
    picker->setLabelText(QFileDialog::Accept, prompt);
    picker->setDirectory(QDir::homePath());
    layout->addWidget(picker);
    QObject::connect(picker, &QDialog::accepted, &window, &QDialog::accept);
    QObject::connect(picker, &QDialog::rejected, &window, &QDialog::reject);

    window.resize(720, 520);
    // Modal before it shows: exec() on a window already shown would leave it modeless.
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    window.raise();
    window.activateWindow();
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = picker->selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return std::nullopt;
    return chosen.front();
}

} // namespace

QString projectFolderPrompt()
{
    return QStringLiteral("绑定");
}

QString projectFolderMessage(const QString& target)
{
    return QStringLiteral("把 ") + target + QStringLiteral(" 绑定到本地项目文件夹。之后发送会在这个目录里自动修复。");
}

std::optional<QString> askProjectFolder(const QString& target)
{
    const QString prompt = projectFolderPrompt();
    const QString message = projectFolderMessage(target);
    if (const ProjectFolderAsker& seam = askerSeam())
        return seam(prompt, message);
    return runFolderPanel(prompt, message);
}

void setProjectFolderAsker(ProjectFolderAsker asker)
{
    askerSeam() = std::move(asker);
}
