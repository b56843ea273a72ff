#pragma once
#include "platform/Accessibility.h"
#include <QElapsedTimer>

typedef struct _AtspiAccessible AtspiAccessible;

// An AT-SPI object of another program, with the program's process id. Owns one reference to the object.
class AtspiNode : public AxNode {
public:
    AtspiNode(AtspiAccessible* adopted, qint64 pid);
    ~AtspiNode() override;
    AtspiNode(const AtspiNode&) = delete;
    AtspiNode& operator=(const AtspiNode&) = delete;
    // the library keeps one object per element
    const void* identity() const override { return object; }

    AtspiAccessible* const object;
    const qint64 pid;

    // The scroll bars found among the children, kept for a while: following reads them every half second.
    struct Bars {
        AxElement vertical, horizontal;
        QElapsedTimer searched;
    };
    mutable Bars bars;
};
