/*
 * These tests check the report rules with no git and no files. parseScopePrefixes reads the scope
 * file's text, and parseNumstatZ reads NUL-separated numstat output into changed entries.
 * buildScopeReport turns a ScopeFacts into text, the paths a revert would touch, and the moved
 * flag. The helpers build facts from one-line entries so each case varies only what it tests.
 */
#include "agent/ScopeReport.h"
#include <gtest/gtest.h>

namespace {

// n entries named dir plus a number, src/0 to src/n−1 by default, with one changed line each.
QList<ChangedEntry> oneLineEach(int n, const QString& dir = QStringLiteral("src/"))
{
    QList<ChangedEntry> e;
    for (int i = 0; i < n; ++i)
        e.append({dir + QString::number(i), 1});
    return e;
}

// Base and current head are equal, so moved stays false. nullopt prefixes means there is no scope
// file, and top lists the baseline's top-level entries. The 20-character head shows as its first
// 12, 0123456789ab.
ScopeFacts facts(QList<ChangedEntry> entries, std::optional<QStringList> prefixes = std::nullopt,
                 QStringList top = {QStringLiteral("src")})
{
    ScopeFacts f;
    f.baseHead = QStringLiteral("0123456789abcdef0123");
    f.currentHead = f.baseHead;
    f.dotName = QStringLiteral(".quillfen");
    f.entries = std::move(entries);
    f.prefixes = std::move(prefixes);
    f.topDirs = std::move(top);
    return f;
}

} // namespace

// A # starts a comment that runs to the line's end. Surrounding spaces, tabs and a CR are trimmed,
// blank lines are dropped, and duplicates are kept in order.
TEST(ScopePrefixes, CommentsBlanksAndLineEnds)
{
    struct Case {
        QString text;
        QStringList want;
    } cases[] = {
        {QStringLiteral("src/\ndocs # notes\n"), {QStringLiteral("src/"), QStringLiteral("docs")}},
        {QStringLiteral("# only a comment\n\n  \t\n"), {}},
        {QStringLiteral(""), {}},
        {QStringLiteral("\tlib \r\nsrc\r\n"), {QStringLiteral("lib"), QStringLiteral("src")}},
        {QStringLiteral("a\na\n"), {QStringLiteral("a"), QStringLiteral("a")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseScopePrefixes(c.text), c.want) << c.text.toStdString();
}

// Prefixes match as plain string starts, so "src" admits srcgen/. An empty list, unlike nullopt,
// puts every path outside. The no-out-of-scope line appears only when a scope file is given. Each
// section's paths join paths in section order.
TEST(ScopeReportRules, Sections)
{
    struct Case {
        const char* name;
        ScopeFacts f;
        QString text;
        QStringList paths;
    } cases[] = {
        {"in scope, no sections", facts({{QStringLiteral("src/a.ts"), 3}}, QStringList{QStringLiteral("src/")}),
         QStringLiteral("1 个文件，3 行，相对 0123456789ab\n没有超出范围的改动。"), {}},
        {"prefix admits longer names; lib is outside",
         facts({{QStringLiteral("srcgen/a.ts"), 1}, {QStringLiteral("lib/b.ts"), 1}}, QStringList{QStringLiteral("src")},
               {QStringLiteral("srcgen"), QStringLiteral("lib")}),
         QStringLiteral("2 个文件，2 行，相对 0123456789ab\n范围外（.quillfen/scope.txt）：\n  lib/b.ts"),
         {QStringLiteral("lib/b.ts")}},
        {"empty scope file: all outside", facts({{QStringLiteral("src/a"), 1}}, QStringList{}),
         QStringLiteral("1 个文件，1 行，相对 0123456789ab\n范围外（.quillfen/scope.txt）：\n  src/a"),
         {QStringLiteral("src/a")}},
        {"dependencies", facts({{QStringLiteral("src/package.json"), 2}, {QStringLiteral("src/App.csproj"), 0}}),
         QStringLiteral("2 个文件，2 行，相对 0123456789ab\n新的依赖或锁文件：\n  src/package.json\n  src/App.csproj"),
         {QStringLiteral("src/package.json"), QStringLiteral("src/App.csproj")}},
        {"new top level", facts({{QStringLiteral("tools/x.sh"), 0}, {QStringLiteral("README2.md"), 0}, {QStringLiteral("src/new.ts"), 0}}),
         QStringLiteral("3 个文件，0 行，相对 0123456789ab\n新的顶层文件或目录：\n  tools/x.sh\n  README2.md"),
         {QStringLiteral("tools/x.sh"), QStringLiteral("README2.md")}},
    };
    for (const Case& c : cases) {
        const ScopeReport r = buildScopeReport(c.f);
        EXPECT_EQ(r.text, c.text) << c.name;
        EXPECT_EQ(r.paths, c.paths) << c.name;
        EXPECT_FALSE(r.moved) << c.name;
    }
}

// A change is big past 8 files or past 400 lines: 9 files trip it and 8 don't. 8 files with 394 +
// 7 = 401 lines trip it, while 393 + 7 = 400 doesn't. A big change reports every entry's path.
TEST(ScopeReportRules, SizeLimits)
{
    struct Case {
        QList<ChangedEntry> entries;
        bool big;
    } cases[] = {
        {oneLineEach(9), true},
        {oneLineEach(8), false},
    };
    for (const Case& c : cases) {
        const ScopeReport r = buildScopeReport(facts(c.entries));
        EXPECT_EQ(r.text.contains(QStringLiteral("改动偏大：")), c.big) << r.text.toStdString();
        EXPECT_EQ(r.paths.size(), c.big ? c.entries.size() : 0);
    }
    QList<ChangedEntry> e401 = oneLineEach(8);
    e401[0].lines = 394;
    EXPECT_TRUE(buildScopeReport(facts(e401)).text.endsWith(QStringLiteral("改动偏大：8 个文件，401 行。")));
    e401[0].lines = 393;
    EXPECT_FALSE(buildScopeReport(facts(e401)).text.contains(QStringLiteral("改动偏大")));
}

TEST(ScopeReportRules, SectionShowsThirtyButRevertsAll)
{
    // Thirty-five out-of-scope paths, of which the section prints 30.
    const ScopeReport r = buildScopeReport(facts(oneLineEach(35, QStringLiteral("lib/")), QStringList{QStringLiteral("src/")},
                                                 {QStringLiteral("lib")}));
    EXPECT_EQ(r.text.count(QStringLiteral("\n  lib/")), 30);
    // The big-change line follows; its paths are already in the list, each once.
    EXPECT_EQ(r.paths.size(), 35);
}

// Any current head other than the base, here an empty one, sets moved and adds the HEAD-moved
// warning.
TEST(ScopeReportRules, MovedHead)
{
    ScopeFacts f = facts({{QStringLiteral("src/a"), 1}});
    f.currentHead = QString();
    const ScopeReport r = buildScopeReport(f);
    EXPECT_TRUE(r.moved);
    EXPECT_TRUE(r.text.contains(QStringLiteral("\nHEAD 已经前进。退回不会重置提交历史。\n")));
}

TEST(ScopeReportRules, NumstatWithBinaryAndOddNames)
{
    // Binary entries show - for both counts and get 0, and "a b.c" gets 3 + 1 = 4. A record
    // without tabs is dropped. The literal is split so that \0 and the following 2 aren't read as
    // one octal escape.
    static const char raw[] = "3\t1\tsrc/a b.c\0-\t-\timg.png\0" "2\t0\t\xe4\xb8\xad\xe6\x96\x87.txt\0bad\0";
    // sizeof keeps the embedded NULs and drops only the literal's closing one; a plain char*
    // constructor would stop at the first NUL.
    const QByteArray out(raw, sizeof raw - 1);
    const QList<ChangedEntry> want = {{QStringLiteral("src/a b.c"), 4}, {QStringLiteral("img.png"), 0},
                                      {QStringLiteral("中文.txt"), 2}};
    EXPECT_EQ(parseNumstatZ(out), want);
}
