/*
 * Function-local static: one Platform, built on first call, then shared.
 */
#include "platform/Platform.h"

Platform& Platform::instance()
{
    static Platform platform;
    return platform;
}
