#pragma once
#include <QString>
#include <optional>

// The newest note in the notes folder: the most recently modified ".json" file, leaving out the step file
// "repro.json" (it is written before the note, so after a failed note write it would be taken for one).
std::optional<QString> latestNoteFile(const QString& notesDir);
