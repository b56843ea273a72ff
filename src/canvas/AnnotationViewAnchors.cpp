// Pin anchors: accessibility and scroll anchors and their following.
#include "canvas/AnnotationView.h"
#include "canvas/NoteField.h"
#include "platform/Platform.h"
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

AxProbe AnnotationView::axProbe() const
{
    return AxProbe(Platform::instance().accessibility.get(), QCoreApplication::applicationPid());
}

void AnnotationView::rememberAnchor(int pinId, int xPx, int yPx, const std::optional<WindowCandidate>& win)
{
    Accessibility* ax = Platform::instance().accessibility.get();
    if (!controller || !ax || !ax->trusted())
        return;
    // a browser pin is anchored by the page element, whatever the element under it
    if (win && controller->ownerIsBrowser(win->owner))
        return;
    const QPointF g = pxToGlobal(xPx, yPx);
    // The probe never sees this process's windows, so the overlay stays up; the note editor is kept from
    // committing on a focus change meanwhile and settles again afterwards.
    const QPointer<NoteField> field = noteField;
    noteEditLive = false;
    const AxProbe probe = axProbe();
    const AxElement e = probe.axHit(g.x(), g.y());
    if (field && field == noteField)
        refocusAfterProbe(field);
    pinAnchors.anchor(items, probe, pinId, g, e, false, boundsSize);
}

void AnnotationView::refocusAfterProbe(QPointer<NoteField> field)
{
    focusNoteField(field);
    QPointer<AnnotationView> self(this);
    QTimer::singleShot(50, field, [self, field] {
        if (self && field)
            self->settleNoteField(field);
    });
}

void AnnotationView::followAnchors()
{
    if (draftFrom)
        return;
    if (pinAnchors.follow(items, axProbe(), AnchorGeometry{scale(), scaleY(), originX(), originY()}))
        requestRedraw();
}
