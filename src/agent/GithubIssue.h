#pragma once
#include <QString>

inline const QString githubApiBase = QStringLiteral("https://api.github.com");
inline constexpr int githubTimeoutMs = 20000;

// An owner/name repository text: letters, digits, "-", "_" and "." on both sides of one "/", neither side
// "." or "..", so the text can only ever name one repository's issues.
bool isGithubRepository(const QString& repo);
// Files a new issue titled "Quillfen pins" with body; the new issue's address, or empty on any failure.
// Blocks the calling thread (not the main one) for at most timeoutMs. No redirect is followed, so the token
// goes to apiBase and nowhere else.
QString postGithubIssue(const QString& repo, const QString& token, const QString& body,
                        const QString& apiBase = githubApiBase, int timeoutMs = githubTimeoutMs);
