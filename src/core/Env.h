#pragma once
#include <QString>
#include <optional>

// An environment variable of the program: QUILLFEN_<key>, else BREVOK_<key>; empty values count as unset.
std::optional<QString> quillfenEnv(const QString& key);
