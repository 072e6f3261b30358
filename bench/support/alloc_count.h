// Counts heap allocations: every C++ new of the program, and every malloc, calloc and realloc made
// on the main thread (the game, the platform and what SDL and the GL driver do on that thread).
#pragma once

struct AllocationCounts {
    long news;    // operator new, all threads
    long mallocs; // malloc, calloc, realloc on the main thread, new included
};

AllocationCounts allocationCounts();
