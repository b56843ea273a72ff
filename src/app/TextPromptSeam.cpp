/*
 * Shows a modal prompt with one line of text to fill in, or passes the spec to a presenter set
 * through setTextPromptPresenter. The presenter lives in a function-local static, so each setting
 * replaces the last one for all later calls. An empty function brings back the real dialog. The
 * dialog is built on the stack and runs its own event loop in exec. The clicked button's lambda
 * fills in the answer's index, and the text is read from the field once that loop ends.
 */
#include "app/TextPromptSeam.h"
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
std::function<TextPromptAnswer(const TextPromptSpec&)>& presenterSlot()
{
    static std::function<TextPromptAnswer(const TextPromptSpec&)> presenter;
    return presenter;
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Parts of these texts come from a server or a settings file.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

TextPromptAnswer promptDialog(const TextPromptSpec& spec)
{
    QDialog dialog;
    dialog.setWindowTitle(spec.alert.message);
    auto* layout = new QVBoxLayout(&dialog);
    QLabel* title = plainLabel(spec.alert.message, &dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    if (!spec.alert.informative.isEmpty())
        layout->addWidget(plainLabel(spec.alert.informative, &dialog));

    auto* field = new QLineEdit(&dialog);
    field->setFixedSize(420, 24);
    field->setPlaceholderText(spec.placeholder);
    field->setText(spec.text);
    layout->addWidget(field);

    // The first button stands rightmost and answers Return, as in an alert.
    auto* row = new QHBoxLayout;
    row->addStretch();
    TextPromptAnswer answer;
    // Walking the list backwards after the stretch is what puts index 0 rightmost: for {"OK",
    // "Cancel"}, Cancel is added first and then OK.
    for (qsizetype i = spec.alert.buttons.size() - 1; i >= 0; --i) {
        auto* button = new QPushButton(spec.alert.buttons[i], &dialog);
        // Auto-default is off for every button so that a focused button does not take Return; only
        // index 0 is the default.
        button->setAutoDefault(false);
        button->setDefault(i == 0);
        // The lambda holds dialog and answer by reference, which stays valid because exec blocks
        // until the dialog closes inside this function.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &answer, i] {
            answer.button = int(i);
            dialog.accept();
        });
        row->addWidget(button);
    }
    layout->addLayout(row);

    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    field->setFocus();
    // Closing with Escape or the window's close control clicks no button, so answer.button keeps
    // its -1; the field's text is still returned.
    dialog.exec();
    answer.text = field->text();
    return answer;
}
} // namespace

TextPromptAnswer showTextPrompt(const TextPromptSpec& spec)
{
    if (presenterSlot())
        return presenterSlot()(spec);
    return promptDialog(spec);
}

void setTextPromptPresenter(std::function<TextPromptAnswer(const TextPromptSpec&)> presenter)
{
    presenterSlot() = std::move(presenter);
}
