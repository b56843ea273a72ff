#pragma once
#include <QString>

// The program's home folder, fixed by the first call for the life of the process.
QString quillfenHome();
// Tests only: forget the cached home folder.
void quillfenResetHomeCache();

// The project's dot-directory name (".quillfen", or a legacy ".brevok") and a file inside it.
QString quillfenProjectName(const QString& projectPath);
QString quillfenProjectFile(const QString& projectPath, const QString& fileName);
