#pragma once
#include "app/AlertSeam.h"
#include <QString>
#include <functional>

// An alert with one line of text to fill in.
struct TextPromptSpec {
    AlertSpec alert;
    QString placeholder;
    QString text;   // what the field holds when the alert opens
    bool operator==(const TextPromptSpec&) const = default;
};

struct TextPromptAnswer {
    int button = -1;   // index into alert.buttons; -1 when closed without one
    QString text;      // the field's text at that moment
};

// Shows the prompt modally in front of every other application, the field focused.
TextPromptAnswer showTextPrompt(const TextPromptSpec& spec);
// Tests answer prompts in place of a person; an empty presenter puts the real dialog back.
void setTextPromptPresenter(std::function<TextPromptAnswer(const TextPromptSpec&)> presenter);
