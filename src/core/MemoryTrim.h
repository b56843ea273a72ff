#pragma once

// Hands the memory the allocator keeps after a burst (a session's images, its window, the engines) back to the
// system a little later, once what is being let go now is free. Main thread.
void trimMemorySoon(int delayMs = 2000);
