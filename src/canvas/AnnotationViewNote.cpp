// The floating note editor and hold-to-talk.
#include "canvas/AnnotationView.h"
#include <QLineEdit>

void AnnotationView::noteFieldCommit(const QString&)
{
    // No editor can be open yet; closing keeps the contract that a commit ends the edit.
    if (noteBox)
        noteBox->deleteLater();
    if (noteField)
        noteField->deleteLater();
    noteField = nullptr;
    noteBox = nullptr;
    noteEditLive = false;
}
