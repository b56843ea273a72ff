/*
 * Locates the companion tool and its Python helper script on disk. companionPlaces gathers this
 * process's paths, and CompanionDiscovery searches them in a fixed order, caching the first hit in
 * cliCache_. usableTool guards every tool candidate, so the program's own executable, which has
 * the tool's name, is never chosen. The login-shell lookup starts a child process with a time
 * limit and is reached only when every file check has failed.
 */
#include "agent/CompanionDiscovery.h"
#include "core/ChildProcess.h"
#include "core/Env.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef QUILLFEN_BUILD_DIR
// An empty build folder turns off the source-tree fallback in handoffPythonCommand.
#define QUILLFEN_BUILD_DIR ""
#endif

namespace {
bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

bool sameFile(const QString& a, const QString& b)
{
    // Canonical paths catch symlinks; the device and inode comparison below also catches hard
    // links, whose paths stay different.
    const QString ca = QFileInfo(a).canonicalFilePath();
    if (!ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath())
        return true;
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isInside(const QString& path, const QString& folder)
{
    const QString p = QFileInfo(path).canonicalFilePath();
    const QString f = QFileInfo(folder).canonicalFilePath();
    // The trailing slash keeps a sibling such as /a/build2 from counting as inside /a/build, and a
    // folder is not inside itself.
    return !p.isEmpty() && !f.isEmpty() && p.startsWith(f + QLatin1Char('/'));
}
} // namespace

CompanionPlaces companionPlaces()
{
    CompanionPlaces places;
    places.executablePath = QCoreApplication::applicationFilePath();
    // applicationFilePath can be empty; argv[0] is then used instead.
    if (places.executablePath.isEmpty() && !QCoreApplication::arguments().isEmpty())
        places.executablePath = QCoreApplication::arguments().constFirst();
    places.homeDir = QDir::homePath();
    // A password entry with no shell or an empty one falls back to /bin/sh.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_shell && *pw->pw_shell)
        places.loginShell = QFile::decodeName(pw->pw_shell);
    else
        places.loginShell = QStringLiteral("/bin/sh");
    places.buildDir = QStringLiteral(QUILLFEN_BUILD_DIR);
    places.sourceScript = QStringLiteral(QUILLFEN_SOURCE_DIR "/src/agent/handoff.py");
    return places;
}

CompanionDiscovery::CompanionDiscovery(CompanionPlaces places) : places_(std::move(places)) {}

std::optional<CompanionCommand> CompanionDiscovery::handoffPythonCommand() const
{
    const QString folder = QFileInfo(places_.executablePath).path();
    QStringList candidates = {
        QDir::cleanPath(folder + QStringLiteral("/../handoff.py")),
        QDir::cleanPath(folder + QStringLiteral("/../../../../handoff.py")),
        // an installed program: <prefix>/bin/quillfen beside <prefix>/share/quillfen/handoff.py
        QDir::cleanPath(folder + QStringLiteral("/../share/quillfen/handoff.py")),
    };
    // The source-tree script is a candidate only when this executable lies under the build folder,
    // so an installed copy never reaches into the source tree it was built from.
    if (!places_.buildDir.isEmpty() && isInside(places_.executablePath, places_.buildDir))
        candidates << places_.sourceScript;
    // Candidates are tried in list order and the first existing file wins; only existence is
    // checked, since the interpreter runs the script.
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return CompanionCommand{places_.python, {candidate}};
    return std::nullopt;
}

std::optional<CompanionCommand> CompanionDiscovery::handoffCommand()
{
    if (!cliCache_)
        cliCache_ = search();
    return cliCache_;
}

std::optional<CompanionCommand> CompanionDiscovery::search() const
{
    // An environment override must still pass usableTool; one naming this program or no runnable
    // file is ignored and the search goes on.
    if (const std::optional<QString> cli = quillfenEnv(QStringLiteral("CLI")); cli && usableTool(*cli))
        return CompanionCommand{*cli, {}};
    if (std::optional<CompanionCommand> script = handoffPythonCommand())
        return script;
    const QString home = places_.homeDir;
    // Per-user install folders are checked before the system-wide one.
    for (const QString& folder : {home + QStringLiteral("/.local/bin"), home + QStringLiteral("/.npm-global/bin"),
                                  home + QStringLiteral("/.claude/local"), QStringLiteral("/usr/local/bin")}) {
        const QString path = folder + QStringLiteral("/quillfen");
        if (usableTool(path))
            return CompanionCommand{path, {}};
    }
    // The login shell comes last because it starts a process that may run for up to
    // shellTimeoutMs.
    if (const std::optional<QString> found = fromLoginShell())
        return CompanionCommand{*found, {}};
    return std::nullopt;
}

std::optional<QString> CompanionDiscovery::fromLoginShell() const
{
    ChildOptions options;
    options.timeoutMs = places_.shellTimeoutMs;
    const ChildResult result =
        runChild(places_.loginShell, {QStringLiteral("-lc"), QStringLiteral("command -v quillfen")}, options);
    // The exit code is not checked here; empty or non-path output is rejected further down.
    if (!result.started || result.timedOut)
        return std::nullopt;
    // Output that is not valid UTF-8 is treated as no answer.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(result.out);
    if (utf8.hasError())
        return std::nullopt;
    // Trimming drops the line feed that ends the answer of `command -v`.
    text = text.trimmed();
    // Only a path counts: a greeting, an alias or a function is no program to run.
    if (!text.startsWith(QLatin1Char('/')) || !usableTool(text))
        return std::nullopt;
    return text;
}

bool CompanionDiscovery::usableTool(const QString& path) const
{
    if (!isExecutableFile(path))
        return false;
    // Our own executable is also named quillfen: running it would start a second copy of the program.
    return places_.executablePath.isEmpty() || !sameFile(path, places_.executablePath);
}
