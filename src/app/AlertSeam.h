#pragma once
#include <QString>
#include <QStringList>
#include <functional>

struct AlertSpec {
    QString message;       // the bold first line
    QString informative;   // shown as plain text below it
    QStringList buttons;   // the first is the default
    bool operator==(const AlertSpec&) const = default;
};

// Shows a modal alert in front of every other application and returns the index of the pressed button
// (0 = the first; -1 when closed without one).
int showAlert(const AlertSpec& spec);
// Tests answer alerts in place of a person; an empty presenter puts the real message box back.
void setAlertPresenter(std::function<int(const AlertSpec&)> presenter);
