// xylu_table: the four growable tables of a trace (probes, threads, events,
// cpus). Probes, threads and events are allocated once, at their first
// insertion, with the capacity the merge totals give (total + 1), so that
// handles into them never move; only the cpu table grows (by 64 entries).
#ifndef XYLU_TABLE_H
#define XYLU_TABLE_H

#include "xylu_internal.h"

namespace xylu {

// Sets up the four descriptors (count and capacity 0) and the flag.
void init_tot(xylu_tracefile *tf);
// Frees the four data arrays and clears the flag.
void free_tables(xylu_tracefile *tf);

void *get_table(xylu_tracefile *tf, int32_t id);
// The count; for the thread table its capacity.
size_t get_table_cur_size(const xylu_tracefile *tf, int32_t id);
size_t get_table_growth_guess(const xylu_tracefile *tf, int32_t id);
size_t get_table_entry_size(const xylu_tracefile *tf, int32_t id);

// Makes room: tables 0 to 2 once (a second growth fails: false with nothing
// printed, the caller reports "cannot grow table %d"), the cpu table by 64.
// Refused memory ends the process ("alloc:", "malloc:", "realloc:").
bool grow_table(xylu_tracefile *tf, int32_t id);

// Copies entry in and returns the stored copy; null when the table cannot
// grow. insert_probe appends and sets the index; insert_thread stores at
// slot vid (which the caller has checked against the capacity);
// insert_event appends; insert_cpu appends unless the value is there.
xylu_probe *insert_probe(xylu_tracefile *tf, const xylu_probe *p);
xylu_thread *insert_thread(xylu_tracefile *tf, const xylu_thread *t);
xylu_event *insert_event(xylu_tracefile *tf, const xylu_event *e);
int32_t *insert_cpu(xylu_tracefile *tf, int32_t cpu);
// The stored cpu value, or null.
int32_t *seen_cpu(xylu_tracefile *tf, int32_t cpu);

}  // namespace xylu

#endif
