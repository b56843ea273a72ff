/*
 * Adopts the passed reference and drops it on destruction.
 */
#include "platform/linux/AtspiNode.h"
#include <atspi/atspi.h>

AtspiNode::AtspiNode(AtspiAccessible* adopted, qint64 pid) : object(adopted), pid(pid) {}

AtspiNode::~AtspiNode()
{
    g_object_unref(object);
}
