#pragma once

// Fills Platform::instance() with the real Linux services.
void installLinuxPlatform();
