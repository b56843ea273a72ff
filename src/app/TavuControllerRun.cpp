// The autofix run state as the status item and the menu's run row show it.
#include "app/TavuController.h"
#include "platform/StatusItem.h"
#include <QAction>

namespace {
// The title shown beside the icon. Any state other than the three known ones gives an empty title,
// which setRunTitle turns into no title.
QString runTitle(const QString& state)
{
    if (state == QStringLiteral("running"))
        return QStringLiteral("修复中");
    if (state == QStringLiteral("done"))
        return QStringLiteral("待确认");
    if (state == QStringLiteral("failed"))
        return QStringLiteral("失败");
    return QString();
}

// The run row's own text. Any unknown state shows the idle row.
QString defaultRunRow(const QString& state)
{
    if (state == QStringLiteral("running"))
        return QStringLiteral("自动修复:进行中");
    if (state == QStringLiteral("done"))
        return QStringLiteral("自动修复:待确认");
    if (state == QStringLiteral("failed"))
        return QStringLiteral("自动修复:失败");
    return QStringLiteral("自动修复:空闲");
}
} // namespace

void TavuController::applyRunState(const QString& state, const QString& rowText)
{
    if (statusItem)
        statusItem->setIcon(statusIcon(state));
    setRunTitle(runTitle(state));
    if (runMenuItem)
        runMenuItem->setText(rowText.isEmpty() ? defaultRunRow(state) : rowText);
}

void TavuController::setRunTitle(const QString& title)
{
    if (!statusItem)
        return;
    // A non-empty title gets a leading space, which keeps it apart from the icon. An empty one
    // clears the title.
    statusItem->setTitle(title.isEmpty() ? QString() : QStringLiteral(" ") + title);
}
