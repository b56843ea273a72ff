#include "platform/linux/LinuxPlatform.h"
#include "platform/Platform.h"

void installLinuxPlatform()
{
}
