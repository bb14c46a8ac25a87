// dtable: growable arrays of fixed-size elements.
#include "dtable.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dsu_util.h"

// Keeps the elements in one block that grows by a factor when full, so that appending rarely
// reallocates. An append hands out a zeroed slot for the caller to fill at once, before another
// append can move the block.
dtable_s *dsui_dtable_new(int initial, int growth, int element_size)
{
    dtable_s *t = static_cast<dtable_s *>(malloc(sizeof(dtable_s)));
    if (!t || element_size < 1)
        dsui_dtable_malloc_fail();
    t->initial = initial < 1 ? 2 : initial;
    t->growth = growth < 2 ? 2 : growth;
    t->element_size = element_size;
    t->count = 0;
    t->capacity = t->initial;
    t->data = static_cast<char *>(dsui_dtable_alloc(nullptr, t->capacity, element_size));
    return t;
}

void *dsui_dtable_incr(dtable_s *t)
{
    if (t->count == t->capacity) {
        // Capacity in 64 bits: a table that would pass INT_MAX elements
        // cannot be counted and is refused like a failed allocation.
        int64_t cap = (int64_t)t->capacity * t->growth;
        if (cap > INT_MAX)
            cap = INT_MAX;
        // Growth is at least 2, so this holds only when the capacity already is INT_MAX.
        if (cap <= t->capacity)
            dsui_dtable_malloc_fail();
        t->data = static_cast<char *>(dsui_dtable_alloc(t->data, cap, t->element_size));
        t->capacity = (int)cap;
    }
    char *e = t->data + (size_t)t->count * (size_t)t->element_size;
    memset(e, 0, (size_t)t->element_size);
    t->count++;
    return e;
}

void *dsui_dtable_get_table(dtable_s *t)
{
    return t->data;
}

int dsui_dtable_get_count(const dtable_s *t)
{
    return t->count;
}

void dsui_dtable_trim(dtable_s *t)
{
    // An empty table keeps room for one element: the allocator refuses a count of 0, and a
    // capacity of 0 could not be multiplied up again.
    int cap = t->count > 0 ? t->count : 1;
    if (cap >= t->capacity)
        return;
    t->data = static_cast<char *>(dsui_dtable_alloc(t->data, cap, t->element_size));
    t->capacity = cap;
}

void dsui_dtable_permute(dtable_s *t, const uint32_t *from)
{
    if (t->count < 1)
        return;
    size_t size = (size_t)t->element_size;
    // Needs a second block: with from = {2, 0, 1}, copying in place would overwrite element 0
    // before place 1 takes it.
    char *data = static_cast<char *>(dsui_dtable_alloc(nullptr, t->count, t->element_size));
    for (int i = 0; i < t->count; i++)
        memcpy(data + (size_t)i * size, t->data + (size_t)from[i] * size, size);
    free(t->data);
    t->data = data;
    t->capacity = t->count;
}

void dsui_dtable_free(dtable_s *t)
{
    if (!t)
        return;
    free(t->data);
    free(t);
}
