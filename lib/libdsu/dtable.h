// dtable: a growable array of fixed-size elements. It grows by its growth
// factor when full, so element pointers handed out earlier become invalid
// when it grows; dsui_dtable_trim gives back the room beyond the count once
// the table is finished. Allocation failure ends the process (dsu_util).
#ifndef DSU_DTABLE_H
#define DSU_DTABLE_H

#include <cstddef>
#include <cstdint>

struct dtable_s {
    int initial;       // elements of the first allocation (at least 2 when asked below 1)
    int growth;        // growth factor (at least 2)
    int element_size;  // bytes per element
    int count;         // elements in use
    int capacity;      // elements allocated
    char *data;        // capacity * element_size bytes
};

// A new empty table: initial below 1 becomes 2, growth below 2 becomes 2.
dtable_s *dsui_dtable_new(int initial, int growth, int element_size);
// The next free element (growing the table first when it is full), now
// counted as used; its bytes are zero.
void *dsui_dtable_incr(dtable_s *t);
// The first element (the data), and the number in use.
void *dsui_dtable_get_table(dtable_s *t);
int dsui_dtable_get_count(const dtable_s *t);
// Shrinks the allocation to the elements in use (at least one).
void dsui_dtable_trim(dtable_s *t);
// Puts the elements in a new order, element from[i] moving to place i
// (from is a permutation of 0..count-1); the new allocation holds exactly
// the elements in use.
void dsui_dtable_permute(dtable_s *t, const uint32_t *from);
void dsui_dtable_free(dtable_s *t);

#endif
