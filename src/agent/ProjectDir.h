#pragma once
#include <QString>
#include <optional>

// The project folder of the app under development: QUILLFEN_PROJECT (or its legacy twin) as given, else
// project.txt in the program's home folder, trimmed. Neither is checked for being a folder; git finds out.
std::optional<QString> projectDir();
