/*
 * Table-driven checks for reading team invitations out of pasted text and decoding them. Tokens
 * are built here by base64-encoding chosen bytes behind the fixed prefix, so each case controls
 * exactly what the decoder sees. extractTeamInvite is expected to return just the token text,
 * found in free text or in a join link's code parameter. parseTeamInvite is expected to run that
 * extraction, then decode, validate and normalise the JSON payload into a TeamInvitePayload,
 * giving nullopt for anything unusable.
 */
#include "app/TeamInvite.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {
// Encodes with the URL-safe alphabet and strips the trailing '=' so results look like the tokens
// extraction accepts; taking raw bytes lets cases feed arrays or non-JSON text to the decoder.
QString tokenFor(const QByteArray& payload)
{
    return QStringLiteral("PXT1.")
           + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString tokenFor(const QJsonObject& o)
{
    return tokenFor(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Smallest usable invitation, with only url and token, so every other field comes out at its
// default in the cases below.
const QString good = tokenFor(QJsonObject{{"url", "https://team.example"}, {"token", "s3cret"}});

TEST(TeamInvite, ExtractFindsTheToken)
{
    // Twelve payload characters is the shortest run the extractor accepts; the eleven-character
    // case below expects nothing.
    const QString twelve = QStringLiteral("PXT1.abcdefghijkl");
    // The cases pin the search rules. The token ends at the first character outside the URL-safe
    // base64 set, so in '=.x' it stops before '='. A join link with a code parameter is searched
    // only there, percent-decoded first, and yields nothing if the code holds no token. Links
    // without code, and other schemes, are searched as whole text.
    const struct {
        const char* name;
        QString text;
        std::optional<QString> want;
    } cases[] = {
        {"bare token", good, good},
        {"surrounding blanks and lines", QStringLiteral("  \n") + good + QStringLiteral("\t\n"), good},
        {"inside prose, ends at the first foreign character", QStringLiteral("join: ") + twelve + QStringLiteral("=.x"),
         twelve},
        {"first of two", twelve + QStringLiteral(" PXT1.zzzzzzzzzzzzzzzz"), twelve},
        {"eleven payload characters", QStringLiteral("PXT1.abcdefghijk"), std::nullopt},
        {"case-sensitive prefix", QStringLiteral("pxt1.abcdefghijkl"), std::nullopt},
        {"empty", QString(), std::nullopt},
        {"only blanks", QStringLiteral(" \n\t "), std::nullopt},
        {"link with code", QStringLiteral("quillfen://join?team=x&code=") + good, good},
        {"link with percent-encoded code", QStringLiteral("quillfen://join?code=%50XT1.abcdefghijkl"), twelve},
        {"link whose code holds no token ignores the rest",
         QStringLiteral("quillfen://join?code=nothing&other=") + good, std::nullopt},
        {"link without code is searched whole", QStringLiteral("quillfen://join?invite=") + good, good},
        {"other scheme is searched whole", QStringLiteral("https://x/?code=nothing&t=") + good, good},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractTeamInvite(c.text), c.want) << c.name;
}

TEST(TeamInvite, ParseDecodesThePayload)
{
    // Expected normalisation: fields are trimmed, trailing slashes leave the url, project slashes
    // become hyphens, a blank or '..' project falls back to inbox and an empty role to member,
    // non-text values count as missing and unknown keys are ignored. A url not starting with
    // lowercase http or https, a missing or blank token, or a non-object payload rejects the whole
    // invitation. Thirteen payload characters leave remainder 1 modulo 4, a length no base64
    // encoding has.
    const struct {
        const char* name;
        QString text;
        std::optional<TeamInvitePayload> want;
    } cases[] = {
        {"defaults", good, TeamInvitePayload{"https://team.example", "s3cret", "inbox", "", "member"}},
        {"everything given and trimmed",
         tokenFor(QJsonObject{{"url", "  http://10.0.0.2:8080// "}, {"token", " t "}, {"project", " web/app "},
                              {"name", " Ana "}, {"role", " lead "}, {"extra", 1}}),
         TeamInvitePayload{"http://10.0.0.2:8080", "t", "web-app", "Ana", "lead"}},
        {"project of spaces and empty role",
         tokenFor(QJsonObject{{"url", "https://a"}, {"token", "t"}, {"project", "   "}, {"role", " "}}),
         TeamInvitePayload{"https://a", "t", "inbox", "", "member"}},
        {"project trying to leave its folder",
         tokenFor(QJsonObject{{"url", "https://a"}, {"token", "t"}, {"project", ".."}}),
         TeamInvitePayload{"https://a", "t", "inbox", "", "member"}},
        {"non-text values count as missing",
         tokenFor(QJsonObject{{"url", "https://a"}, {"token", "t"}, {"project", 5}, {"name", true}, {"role", 1}}),
         TeamInvitePayload{"https://a", "t", "inbox", "", "member"}},
        {"inside a link", QStringLiteral("quillfen://join?code=") + good,
         TeamInvitePayload{"https://team.example", "s3cret", "inbox", "", "member"}},
        {"ftp url", tokenFor(QJsonObject{{"url", "ftp://a"}, {"token", "t"}}), std::nullopt},
        {"HTTPS in capitals", tokenFor(QJsonObject{{"url", "HTTPS://a"}, {"token", "t"}}), std::nullopt},
        {"missing url", tokenFor(QJsonObject{{"token", "t"}}), std::nullopt},
        {"missing token", tokenFor(QJsonObject{{"url", "https://a"}}), std::nullopt},
        {"blank token", tokenFor(QJsonObject{{"url", "https://a"}, {"token", "  "}}), std::nullopt},
        {"token not a text", tokenFor(QJsonObject{{"url", "https://a"}, {"token", 5}}), std::nullopt},
        {"array payload", tokenFor(QByteArray("[1,2,3,4,5,6,7,8,9]")), std::nullopt},
        {"not JSON", tokenFor(QByteArray("hello there, team")), std::nullopt},
        {"impossible base64 length", QStringLiteral("PXT1.abcdefghijklm"), std::nullopt},
        {"no token", QStringLiteral("hello"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTeamInvite(c.text), c.want) << c.name;
}

TEST(TeamInvite, PaddingIsAddedBackForEveryLength)
{
    // Payloads whose encodings end with zero, one and two padding characters taken off.
    for (const char* name : {"", "A", "AB", "ABC"}) {
        // Each added name character adds one byte to the JSON, so the four names give payload
        // lengths that cover all three remainders modulo 3.
        const QString token = tokenFor(QJsonObject{{"url", "https://a"}, {"token", "t"}, {"name", name}});
        const std::optional<TeamInvitePayload> p = parseTeamInvite(token);
        ASSERT_TRUE(p) << name;
        EXPECT_EQ(p->name, QString::fromLatin1(name));
    }
}
} // namespace
