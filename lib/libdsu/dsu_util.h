// dsu_util: what the dataset library does when memory runs out (a message
// on standard error and exit status 1), the allocations that go through
// it, and the form of the library's probe-point attribute strings.
#ifndef DSU_UTIL_H
#define DSU_UTIL_H

#include <cstddef>
#include <cstdint>

// "malloc failed\n", flushed, exit status 1.
[[noreturn]] void dsui_malloc_fail();
// "malloc failed in the dtable functions.\n", flushed, exit status 1.
[[noreturn]] void dsui_dtable_malloc_fail();

// malloc of n bytes (at least 1), or dsui_malloc_fail.
void *dsui_malloc(size_t n);
// (Re)allocation of count elements of size bytes for a growable table,
// with the size computed without overflow, or dsui_dtable_malloc_fail.
void *dsui_dtable_alloc(void *old, int64_t count, int size);

#define DSUI_STR2(x) #x
#define DSUI_STR(x) DSUI_STR2(x)
// The attribute string of one of the library's probe points, as a literal:
// "name N;slots S;keys K;file F;line L", L the line of the use.
#define DSUI_PP_ATTRS(name, slots, keys, file) \
    "name " name ";slots " slots ";keys " keys ";file " file ";line " DSUI_STR(__LINE__)

#endif
