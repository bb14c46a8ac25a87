// dsu_util: allocation failure of the dataset library.
#include "dsu_util.h"

#include <cstdio>
#include <cstdlib>

// Both allocators end the process with exit status 1 when memory runs out, so their callers use
// the returned pointer without testing it.
void dsui_malloc_fail()
{
    fputs("malloc failed\n", stderr);
    fflush(stderr);
    exit(1);
}

void dsui_dtable_malloc_fail()
{
    fputs("malloc failed in the dtable functions.\n", stderr);
    fflush(stderr);
    exit(1);
}

void *dsui_malloc(size_t n)
{
    // A request for 0 bytes becomes 1, since malloc(0) may return null and would then read as a
    // failure.
    void *p = malloc(n ? n : 1);
    if (!p)
        dsui_malloc_fail();
    return p;
}

void *dsui_dtable_alloc(void *old, int64_t count, int size)
{
    if (count < 1 || size < 1 || (uint64_t)count > SIZE_MAX / (uint64_t)size)
        dsui_dtable_malloc_fail();
    void *p = realloc(old, (size_t)count * (size_t)size);
    if (!p)
        dsui_dtable_malloc_fail();
    return p;
}
