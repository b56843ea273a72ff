// The test data belongs to the project: a plain clone finds every fixture inside its own tree.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// Both folders come from build-time macros.
const QString fixturesDir = QStringLiteral(QUILLFEN_FIXTURES_DIR);
const QString sourceDir = QStringLiteral(QUILLFEN_SOURCE_DIR);

// canonicalFilePath resolves symlinks and dot segments and is empty for a missing path, which the
// assertions use as a presence check.
QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }
} // namespace

TEST(Fixtures, LieInsideTheSourceTree)
{
    const QString dir = canonical(fixturesDir), src = canonical(sourceDir);
    ASSERT_FALSE(dir.isEmpty()) << "no fixtures folder at " << fixturesDir.toStdString();
    ASSERT_FALSE(src.isEmpty());
    // The trailing slash stops a sibling folder sharing the prefix, such as src-data beside src,
    // from passing.
    EXPECT_TRUE(dir.startsWith(src + QLatin1Char('/'))) << dir.toStdString() << " is outside " << src.toStdString();
}

TEST(Fixtures, EveryNamedFileReadsAndSaysWhereItCameFrom)
{
    QFile readme(fixturesDir + QStringLiteral("/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly)) << "fixtures/README.md is missing";
    const QString notes = QString::fromUtf8(readme.readAll());
    const struct {
        const char* name;
        QSize size;   // empty for text
    } cases[] = {
        {"faces-4.jpg", QSize(200, 200)},
        {"ui-1080.png", QSize(1920, 1080)},
        {"ui-1080.words.txt", QSize()},
    };
    for (const auto& c : cases) {
        const QString path = fixturesDir + QLatin1Char('/') + QLatin1String(c.name);
        SCOPED_TRACE(c.name);
        // a row of the README's table names the file and its origin
        EXPECT_TRUE(notes.contains(QStringLiteral("| `%1` |").arg(QLatin1String(c.name))));
        ASSERT_TRUE(QFileInfo(path).isReadable()) << path.toStdString();
        // An empty size marks a text fixture; images are checked only by their decoded size.
        if (!c.size.isEmpty()) {
            EXPECT_EQ(QImage(path).size(), c.size);
            continue;
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        // Each non-empty line must be digits, a tab, then text starting with a non-space
        // character.
        static const QRegularExpression run(QStringLiteral("^\\d+\\t\\S.*$"));
        for (const QString& line : lines)
            EXPECT_TRUE(run.match(line).hasMatch()) << line.toStdString();
    }
}
