#pragma once
#include "agent/CompanionCommand.h"
#include <QString>
#include <optional>

// Where the companion tool may be. The program fills this from its own executable, the home directory and the
// password database; tests point it into temporary folders.
struct CompanionPlaces {
    QString executablePath;      // this program's executable
    QString homeDir;             // the user's home directory
    QString loginShell;          // the user's login shell from the password database
    QString buildDir;            // the build folder this program was built in
    QString sourceScript;        // the source tree's helper script, used when running from the build folder
    QString python = QStringLiteral("/usr/bin/python3");
    int shellTimeoutMs = 5000;
};

// The places of this process.
CompanionPlaces companionPlaces();

// Finds the helper script and the companion tool. A hit is remembered for the life of the object; a miss is
// searched again on the next call, login shell included.
class CompanionDiscovery {
public:
    explicit CompanionDiscovery(CompanionPlaces places);

    // The interpreter with the helper script: beside the executable (two places), the install prefix's
    // share/quillfen, or the source tree's copy when run from the build folder.
    std::optional<CompanionCommand> handoffPythonCommand() const;
    // QUILLFEN_CLI, the helper script, a `quillfen` in the search folders, then the login shell's answer.
    std::optional<CompanionCommand> handoffCommand();

private:
    std::optional<CompanionCommand> search() const;
    std::optional<QString> fromLoginShell() const;
    // A runnable file that is not this program (which has the same name).
    bool usableTool(const QString& path) const;

    CompanionPlaces places_;
    std::optional<CompanionCommand> cliCache_;
};
