/*
 * Builds and applies the text redaction rules: fixed built-in expressions, plus literal names and
 * raw expressions read line by line from two files in the home folder. Every pattern is prefixed
 * with a PCRE match and heap limit and compiled case-insensitive with Unicode properties.
 * redactString runs the rules one after another over the text, replacing each match with the mark.
 * A rule whose match gives up leaves the text as it was and logs once through its limitReported
 * flag, which is why the rule list is passed by non-const reference.
 */
#include "app/RedactRules.h"
#include "agent/Utf8File.h"
#include "core/Log.h"
#include <QDir>
#include <QFileInfo>

namespace {
// Each match call may spend this many backtracking steps: a pattern that would run for seconds on one text
// gives up in a few milliseconds instead of freezing the end of the session.
const QString kMatchBudget = QStringLiteral("(*LIMIT_MATCH=100000)(*LIMIT_HEAP=20000)");

const auto kOptions = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Only spaces and tabs are trimmed, so other whitespace at either end stays part of the rule.
QString trimSpacesAndTabs(const QString& line)
{
    qsizetype from = 0;
    qsizetype to = line.size();
    while (from < to && isSpaceOrTab(line[from]))
        ++from;
    while (to > from && isSpaceOrTab(line[to - 1]))
        --to;
    return line.mid(from, to - from);
}

// The file's rules, or none at all when it is missing, unreadable or not UTF-8.
void addFileRules(QList<RedactRule>& rules, const QString& path, bool literal)
{
    const std::optional<QString> text = readUtf8File(path);
    if (!text)
        return;
    const QString name = QFileInfo(path).fileName();
    for (const RedactRuleLine& line : redactRuleLines(*text)) {
        const QString origin = QStringLiteral("%1 line %2").arg(name).arg(line.number);
        QString error;
        RedactRule rule =
            compileRedactRule(literal ? QRegularExpression::escape(line.text) : line.text, origin, &error);
        if (rule.expression.isValid())
            rules.append(std::move(rule));
        else
            quillfenLog(QStringLiteral("quillfen: redaction rule %1 is not a valid expression (%2), left out")
                            .arg(origin, logSafe(error)));
    }
}
} // namespace

QString redactedMark()
{
    return QStringLiteral("[redacted]");
}

const QStringList& builtInRedactExpressions()
{
    static const QStringList list{
        QStringLiteral(R"([A-Z0-9._%+\-]+@[A-Z0-9.\-]+\.[A-Z]{2,})"),
        QStringLiteral(R"((?:\+?86[-\s]?)?1[3-9]\d{9})"),
        QStringLiteral(R"((?:\+?84|0)(?:3|5|7|8|9)\d{8})"),
        QStringLiteral(R"(\(?\d{3}\)?[-.\s]\d{3}[-.\s]\d{4})"),
        QStringLiteral(R"(\b(?:PO|P\.O\.|SO|订单号|订单|订货单)\s*[#:：\-]?\s*[A-Z0-9][A-Z0-9\-]{2,})"),
        QStringLiteral(R"((?:[$€£₫]|¥|USD|CNY|VND)\s?\d[\d,]*(?:\.\d{1,2})?)"),
    };
    return list;
}

QList<RedactRuleLine> redactRuleLines(const QString& text)
{
    QString body = text;
    // Removed before splitting so the mark cannot become part of the first rule.
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    QList<RedactRuleLine> out;
    const QStringList lines = body.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        line = trimSpacesAndTabs(line);
        if (!line.isEmpty() && !line.startsWith(u'#'))
            out.append({int(i + 1), line});
    }
    return out;
}

RedactRule compileRedactRule(const QString& pattern, const QString& origin, QString* error)
{
    RedactRule rule;
    rule.origin = origin;
    // The limit verbs only take effect at the very start of a pattern, so they go before the
    // rule's own text.
    rule.expression = QRegularExpression(kMatchBudget + pattern, kOptions);
    if (!rule.expression.isValid() && error)
        *error = rule.expression.errorString();
    return rule;
}

QList<RedactRule> buildRedactRules(const QString& homeDir)
{
    QList<RedactRule> rules;
    const QStringList& builtIn = builtInRedactExpressions();
    // A built-in rule that fails to compile is left out without a log line, unlike file rules.
    for (qsizetype i = 0; i < builtIn.size(); ++i) {
        RedactRule rule = compileRedactRule(builtIn[i], QStringLiteral("built-in rule %1").arg(i + 1));
        if (rule.expression.isValid())
            rules.append(std::move(rule));
    }
    const QDir home(homeDir);
    addFileRules(rules, home.filePath(QStringLiteral("redact-names.txt")), true);
    addFileRules(rules, home.filePath(QStringLiteral("redact-patterns.txt")), false);
    return rules;
}

QString redactString(const QString& text, QList<RedactRule>& regs)
{
    QString current = text;
    for (RedactRule& rule : regs) {
        QString out;
        qsizetype copied = 0;
        qsizetype from = 0;
        bool failed = false;
        // Using <= lets a match be tried at the very end, so a pattern matching empty text there
        // is still replaced.
        while (from <= current.size()) {
            const QRegularExpressionMatch m = rule.expression.match(current, from);
            if (!m.isValid()) {   // the engine gave up: out of budget
                failed = true;
                break;
            }
            if (!m.hasMatch())
                break;
            out += QStringView(current).mid(copied, m.capturedStart() - copied);
            out += redactedMark();
            copied = m.capturedEnd();
            from = m.capturedEnd();
            // After an empty match, from moves one character on (two for a surrogate pair) so the
            // next call cannot match the same spot again; copied stays, so that character is still
            // copied. An empty match at 0 in "ab" puts the mark before "a" and searches on from 1.
            if (m.capturedLength() == 0) {   // step over one character, never into a surrogate pair
                if (from < current.size() && current[from].isHighSurrogate() && from + 1 < current.size())
                    ++from;
                ++from;
            }
        }
        // The partly built out is dropped and current stays as it was before this rule.
        if (failed) {
            if (!rule.limitReported) {
                rule.limitReported = true;
                quillfenLog(QStringLiteral("quillfen: redaction rule %1 ran out of its match budget; counted as "
                                           "no match")
                                .arg(rule.origin));
            }
            continue;
        }
        // With no match at all, copied is 0 and out is empty; any match, even an empty one at 0,
        // adds the mark to out.
        if (copied == 0 && out.isEmpty())
            continue;
        out += QStringView(current).mid(copied);
        current = out;
    }
    return current;
}
