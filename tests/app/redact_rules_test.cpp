/*
 * Tests how redaction rules are built and applied. buildRedactRules yields six built-in rules
 * followed by rules from redact-names.txt and then redact-patterns.txt in a home folder.
 * redactString replaces each match with "[redacted]". Further tests cover how rule files split
 * into numbered lines, rules that fail to compile or exceed the match limit, empty matches, and
 * whether Redactor::redactEnabled reads the QUILLFEN_REDACT environment variable before
 * settings.json.
 */
#include "app/RedactRules.h"
#include "app/Redactor.h"
#include "core/Home.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

QString redactBuiltIn(const QString& text)
{
    // A home folder that does not exist yields only the built-in rules, as the six-rule count
    // below confirms.
    QList<RedactRule> rules = buildRedactRules(QDir(testRoot()).filePath(QStringLiteral("no-such-home")));
    return redactString(text, rules);
}

// A home folder of its own holding the given rule files.
QString homeWith(const char* name, const QByteArray& names, const QByteArray& patterns)
{
    // Each caller gets its own folder, emptied first so files left by an earlier run cannot add
    // rules.
    const QString home = QDir(testRoot()).filePath(QStringLiteral("redact-home-") + QString::fromLatin1(name));
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    // A null array means no file at all; callers pass {} for that. An empty but non-null array
    // would still write an empty file.
    if (!names.isNull())
        writeTestFile(home + "/redact-names.txt", names);
    if (!patterns.isNull())
        writeTestFile(home + "/redact-patterns.txt", patterns);
    return home;
}

QString redactWith(const QString& home, const QString& text)
{
    QList<RedactRule> rules = buildRedactRules(home);
    return redactString(text, rules);
}

// A labelled input with the exact text redactString must return.
struct Case {
    const char* what;
    const char* in;
    const char* out;
};

} // namespace

TEST(RedactRules, BuiltInRulesCatchPersonalDataAndLeaveNearMisses)
{
    const Case cases[] = {
        // e-mail addresses
        {"address inside a note", "write to anna.b99@mail.example.com today", "write to [redacted] today"},
        {"capitals", "ANNA@EXAMPLE.ORG", "[redacted]"},
        {"plus and percent in the local part", "x+tag%1@a-b.io", "[redacted]"},
        {"one-letter last label is no address", "anna@example.c", "anna@example.c"},
        {"no at sign", "anna.example.com", "anna.example.com"},
        {"Chinese around an address", "邮箱anna@example.com请回复", "邮箱[redacted]请回复"},
        {"Vietnamese letter before the address is kept", "nguyễn@x.vn", "nguyễ[redacted]"},
        // Chinese mobile numbers
        {"number between words", "call 13812345678 now", "call [redacted] now"},
        {"+86 and a space join the number", "tel +86 13812345678", "tel [redacted]"},
        {"86- prefix", "86-15912345678", "[redacted]"},
        {"Chinese around a number", "电话13812345678谢谢", "电话[redacted]谢谢"},
        {"second digit 2 is no mobile number", "12812345678", "12812345678"},
        {"ten digits are too few", "1381234567", "1381234567"},
        // Vietnamese numbers
        {"0 prefix", "Gọi 0912345678 ngay", "Gọi [redacted] ngay"},
        {"+84 prefix", "SĐT: +84387654321.", "SĐT: [redacted]."},
        {"0 then 4 is no mobile number", "0412345678", "0412345678"},
        {"too short", "091234567", "091234567"},
        // three-three-four numbers
        {"dashes", "555-123-4567", "[redacted]"},
        {"brackets, space and dash", "(555) 123-4567", "[redacted]"},
        {"dots", "555.123.4567", "[redacted]"},
        {"no separators", "5551234567", "5551234567"},
        {"a slash is no separator", "555/123/4567", "555/123/4567"},
        // order numbers
        {"marker, full-width colon and number", "订单号：AB-1234", "[redacted]"},
        {"marker, colon, space and number", "订单号: AB-1234", "[redacted]"},
        {"PO with hash", "see PO #A12345", "see [redacted]"},
        {"P.O. marker", "P.O. 778899", "[redacted]"},
        {"lower-case so", "so: x1-22", "[redacted]"},
        {"marker inside a word is no marker", "ALSO 12345", "ALSO 12345"},
        {"Chinese letter before the marker joins the word", "查看订单号AB-1234", "查看订单号AB-1234"},
        {"two characters after the marker are too few", "PO A1", "PO A1"},
        // money
        {"code, space and amount", "USD 1,299.50", "[redacted]"},
        {"dollar sign", "total $12.5 due", "total [redacted] due"},
        {"dong sign", "₫150,000", "[redacted]"},
        {"yuan sign", "¥88", "[redacted]"},
        {"euro, three decimals leave one digit", "€1.234", "[redacted]4"},
        {"code without an amount", "USD only", "USD only"},
        // nothing to hide
        {"plain text", "Save changes", "Save changes"},
        {"empty", "", ""},
    };
    // The literals hold Chinese and Vietnamese, so both sides are decoded from UTF-8 before
    // comparing.
    for (const Case& k : cases)
        EXPECT_EQ(redactBuiltIn(QString::fromUtf8(k.in)), QString::fromUtf8(k.out)) << k.what;
}

TEST(RedactRules, RuleFilesSplitAtLfAndCrLfAndTrimOnlySpacesAndTabs)
{
    struct LinesCase {
        const char* what;
        QByteArray text;
        QList<RedactRuleLine> lines;
    };
    const LinesCase cases[] = {
        {"LF", "Alice\nBob\n", {{1, "Alice"}, {2, "Bob"}}},
        {"CR LF", "Alice\r\nBob\r\n", {{1, "Alice"}, {2, "Bob"}}},
        {"mixed, no final line end", "Alice\r\nBob\nCarol", {{1, "Alice"}, {2, "Bob"}, {3, "Carol"}}},
        {"spaces and tabs trimmed", " \tAlice Smith\t \n", {{1, "Alice Smith"}}},
        {"comments, also indented, and blank lines", "# names\n\n   # more\n \t\nBob", {{5, "Bob"}}},
        {"a byte-order mark is not part of the first name", "\xEF\xBB\xBF" "Alice\n", {{1, "Alice"}}},
        {"other white space stays", "\xE3\x80\x80" "Alice\n", {{1, "\u3000Alice"}}},
    };
    for (const LinesCase& k : cases)
        EXPECT_EQ(redactRuleLines(QString::fromUtf8(k.text)), k.lines) << k.what;
}

TEST(RedactRules, NamesAreLiteralAndCaseInsensitive)
{
    // The names file mixes CR LF and LF, holds a commented name, and holds names with regex
    // characters ('.', '[', ']'). The cases show that names are matched as plain text, ignoring
    // case.
    const QString home = homeWith("names", "Alice\r\na.b\n# Bob\n[x]\n", {});
    const Case cases[] = {
        {"capitals", "ALICE wrote", "[redacted] wrote"},
        {"lower case", "ask alice", "ask [redacted]"},
        {"CR LF file: the second line is a rule too", "a.b", "[redacted]"},
        {"a dot is literal", "axb", "axb"},
        {"a commented name is no rule", "Bob", "Bob"},
        {"brackets are literal", "[x] and x", "[redacted] and x"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(redactWith(home, QString::fromUtf8(k.in)), QString::fromUtf8(k.out)) << k.what;
}

TEST(RedactRules, PatternsApplyInOrderAfterNamesAndBadLinesAreLeftOut)
{
    const QString home = homeWith("patterns", "Alice\n", "emp-\\d{4}\n([\n  # comment\n\\bticket\\s+\\w+\n");
    QList<RedactRule> rules = buildRedactRules(home);
    // six built-in rules, one name, two usable patterns
    ASSERT_EQ(rules.size(), 9);
    // Rules run built-ins first, then names, then patterns, in file order.
    EXPECT_EQ(rules[6].origin, "redact-names.txt line 1");
    EXPECT_EQ(rules[7].origin, "redact-patterns.txt line 1");
    EXPECT_EQ(rules[8].origin, "redact-patterns.txt line 4");
    // "EMP" matches "emp-", so patterns ignore case as names do.
    EXPECT_EQ(redactString("EMP-1234 for alice, TICKET abc", rules), "[redacted] for [redacted], [redacted]");
    // \b and \w see Chinese letters as letters: a ticket word glued to Chinese text is not a whole word
    EXPECT_EQ(redactString("工单ticket 九号", rules), "工单ticket 九号");
    EXPECT_EQ(redactString("工单 ticket 九号", rules), "工单 [redacted]");
}

TEST(RedactRules, UnreadableOrNonUtf8FilesAddNoRules)
{
    // The byte F6 on its own is not valid UTF-8, so the whole file adds nothing and the count
    // stays at the six built-ins, as for a missing home.
    const QString home = homeWith("latin1", QByteArray("J\xF6rg\n"), {});
    EXPECT_EQ(buildRedactRules(home).size(), 6);
    EXPECT_EQ(buildRedactRules(QDir(testRoot()).filePath("missing-home")).size(), 6);
}

TEST(RedactRules, ARunawayPatternCountsAsNoMatchAndTheOthersStillApply)
{
    // On 5000 'a's followed by '!', "(a+)+$" backtracks without end. The rule must count as no
    // match there, flag limitReported, and let the built-in address rule still redact.
    const QString home = homeWith("runaway", {}, "(a+)+$\n");
    QList<RedactRule> rules = buildRedactRules(home);
    ASSERT_EQ(rules.size(), 7);
    const QString text = QString(5000, u'a') + "! mail a@b.cn";
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(redactString(text, rules), QString(5000, u'a') + "! mail [redacted]");
    EXPECT_TRUE(rules[6].limitReported);
    // a text it can decide is still redacted by it
    EXPECT_EQ(redactString("aaaa", rules), "[redacted]");
}

TEST(RedactRules, EmptyMatchesInsertTheMarkWithoutSplittingCharacters)
{
    // "x*" matches empty at every position. The marks land before 'a', before the emoji and at the
    // end, never between the emoji's two UTF-16 units.
    QList<RedactRule> rules{compileRedactRule("x*", "test")};
    EXPECT_EQ(redactString(QString::fromUtf8("a😀"), rules), QString::fromUtf8("[redacted]a[redacted]😀[redacted]"));
    // With no rules the text comes back unchanged.
    QList<RedactRule> none;
    EXPECT_EQ(redactString("a@b.cn", none), "a@b.cn");
}

TEST(RedactRules, EnvironmentDecidesBeforeTheSettingsFile)
{
    // Clears the cached home so quillfenHome is worked out afresh for this run, and settings.json
    // is looked for there.
    quillfenResetHomeCache();
    const QString settings = QDir(quillfenHome()).filePath("settings.json");
    struct EnabledCase {
        const char* what;
        const char* env;   // nullptr: unset
        QByteArray file;   // null: no file
        bool on;
    };
    // Only "1" and "0" in the variable decide. "yes" and an empty value fall back to the file, and
    // the file needs a JSON Boolean true; the text "true" or a broken file leaves redaction off.
    const EnabledCase cases[] = {
        {"default off", nullptr, {}, false},
        {"setting true", nullptr, R"({"redact": true})", true},
        {"setting false", nullptr, R"({"redact": false})", false},
        {"a text true is no Boolean", nullptr, R"({"redact": "true"})", false},
        {"broken file", nullptr, "{redact", false},
        {"1 wins over false", "1", R"({"redact": false})", true},
        {"0 wins over true", "0", R"({"redact": true})", false},
        {"yes leaves it to the file", "yes", R"({"redact": true})", true},
        {"empty counts as unset", "", R"({"redact": true})", true},
    };
    for (const EnabledCase& k : cases) {
        ScopedEnv env;
        if (k.env)
            env.set("QUILLFEN_REDACT", QString::fromLatin1(k.env));
        else
            env.unset("QUILLFEN_REDACT");
        // Each case starts with no settings file unless it writes one.
        QFile::remove(settings);
        if (!k.file.isNull())
            writeTestFile(settings, k.file);
        EXPECT_EQ(Redactor::redactEnabled(), k.on) << k.what;
    }
    // Removed afterwards so later tests see the default.
    QFile::remove(settings);
}
