#pragma once
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// One redaction rule: an expression compiled case-insensitive with Unicode character classes (so \b, \d and
// \w see Chinese and Vietnamese letters as letters), and a bounded match budget.
struct RedactRule {
    QRegularExpression expression;
    QString origin;                 // where the rule came from, for log lines ("redact-patterns.txt line 3")
    bool limitReported = false;     // the rule has logged that it ran out of its match budget
};

// The replacement put in place of every match.
QString redactedMark();

// The built-in rules' expressions, in the order they apply.
const QStringList& builtInRedactExpressions();

// A usable line of a rule file and its number, counted from 1.
struct RedactRuleLine {
    int number = 0;
    QString text;
    bool operator==(const RedactRuleLine&) const = default;
};

// The usable lines of a rule file: split at LF (a CR before it belongs to the line end), a leading byte-order
// mark dropped, spaces and tabs trimmed at both ends; empty lines and lines starting with "#" are skipped.
QList<RedactRuleLine> redactRuleLines(const QString& text);

// A rule from an expression; invalid when the expression does not compile (its error in `error`).
RedactRule compileRedactRule(const QString& pattern, const QString& origin, QString* error = nullptr);

// The built-in rules, then one literal rule per line of <home>/redact-names.txt, then one expression per line
// of <home>/redact-patterns.txt. Unreadable files add nothing; a line that does not compile is left out with
// one log line that names the file and line (never its text: it may be the very data to hide).
QList<RedactRule> buildRedactRules(const QString& homeDir);

// Every match of every rule, in rule order, replaced by the mark; each rule works on the result of the one
// before. A rule that runs out of its match budget on a text counts as no match there and logs once.
QString redactString(const QString& text, QList<RedactRule>& regs);
