#include "AgentTestEnv.h"
#include "agent/ProjectDir.h"

namespace {

struct ProjectDirCase {
    const char* name;
    std::optional<QString> variable;        // QUILLFEN_PROJECT
    std::optional<QString> legacyVariable;  // BREVOK_PROJECT
    std::optional<QByteArray> projectTxt;
    std::optional<QString> expected;
};

class ProjectDirTest : public AgentTest, public ::testing::WithParamInterface<ProjectDirCase> {};

} // namespace

TEST_P(ProjectDirTest, VariableThenProjectTxt)
{
    const ProjectDirCase& c = GetParam();
    if (c.variable)
        env.set("QUILLFEN_PROJECT", *c.variable);
    if (c.legacyVariable)
        env.set("BREVOK_PROJECT", *c.legacyVariable);
    if (c.projectTxt)
        writeTestFile(programFile(QStringLiteral("project.txt")), *c.projectTxt);
    EXPECT_EQ(projectDir(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ProjectDirTest,
    ::testing::Values(
        ProjectDirCase{"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        ProjectDirCase{"variable_with_spaces_kept", QStringLiteral(" /src/app "), std::nullopt,
                       QByteArray("/from/file"), QStringLiteral(" /src/app ")},
        ProjectDirCase{"variable_not_checked", QStringLiteral("/no/such/folder"), std::nullopt, std::nullopt,
                       QStringLiteral("/no/such/folder")},
        ProjectDirCase{"empty_variable_reads_file", QString(), std::nullopt, QByteArray("/from/file"),
                       QStringLiteral("/from/file")},
        ProjectDirCase{"legacy_variable", std::nullopt, QStringLiteral("/legacy"), QByteArray("/from/file"),
                       QStringLiteral("/legacy")},
        ProjectDirCase{"file_line_feed_dropped", std::nullopt, std::nullopt, QByteArray("/src/app\n"),
                       QStringLiteral("/src/app")},
        ProjectDirCase{"file_trimmed_both_ends", std::nullopt, std::nullopt, QByteArray(" \t/src/my app\r\n\n"),
                       QStringLiteral("/src/my app")},
        ProjectDirCase{"file_only_line_feed", std::nullopt, std::nullopt, QByteArray("\n"), std::nullopt},
        ProjectDirCase{"file_empty", std::nullopt, std::nullopt, QByteArray(), std::nullopt},
        ProjectDirCase{"file_not_utf8", std::nullopt, std::nullopt, QByteArray("/src/\xFF\xFE"), std::nullopt},
        ProjectDirCase{"file_utf8_path", std::nullopt, std::nullopt, QByteArray("/src/\xE6\x96\x87"),
                       QString::fromUtf8("/src/\xE6\x96\x87")}),
    [](const auto& info) { return std::string(info.param.name); });
