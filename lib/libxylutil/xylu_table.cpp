// xylu_table: the tables of a trace. Probes and threads are zero-filled at
// their allocation, events are not (each is written whole when appended).
#include "xylu_table.h"

#include <cstdlib>
#include <cstring>

namespace xylu {

void init_tot(xylu_tracefile *tf)
{
    static const size_t sizes[4] = {sizeof(xylu_probe), sizeof(xylu_thread), sizeof(xylu_event),
                                    sizeof(int32_t)};
    for (int32_t id = 0; id < 4; ++id) {
        table_desc &d = tf->tables[id];
        d.id = id;
        d.data = nullptr;
        d.count = 0;
        d.capacity = 0;
        d.entry_size = sizes[id];
        // Computed from the totals as they stand now, but grow_table asks for the guess again, so
        // the totals that size a table are those held at its first insert.
        d.growth = get_table_growth_guess(tf, id);
    }
    tf->tables_initialised = 1;
}

// The flag makes a second call a no-op, and the cleared pointers and counts leave no table
// pointing at freed memory.
void free_tables(xylu_tracefile *tf)
{
    if (!tf->tables_initialised)
        return;
    for (table_desc &d : tf->tables) {
        free(d.data);
        d.data = nullptr;
        d.count = d.capacity = 0;
    }
    tf->tables_initialised = 0;
}

// Null for a valid id until the first insert, since allocation waits for grow_table.
void *get_table(xylu_tracefile *tf, int32_t id)
{
    if (id < 0 || id > 3) {
        fail(0, 0, msg("cannot get %d table"), id);
        return nullptr;
    }
    return tf->tables[id].data;
}

size_t get_table_cur_size(const xylu_tracefile *tf, int32_t id)
{
    if (id < 0 || id > 3)
        fail(0, 1, msg("cannot get current size of %d"), id);
    // Threads sit at their vid, so there may be gaps and a scan must cover the whole capacity:
    // with total_threads 3 and only vid 3 inserted, count is 1 but the entry is at index 3 of 4.
    return id == XYLU_TAB_THREADS ? tf->tables[id].capacity : tf->tables[id].count;
}

size_t get_table_growth_guess(const xylu_tracefile *tf, int32_t id)
{
    switch (id) {
    // The extra one keeps the size above zero when the trace reports no entries.
    case XYLU_TAB_PROBES: return (size_t)(uint32_t)tf->total_probes + 1;
    case XYLU_TAB_THREADS: return (size_t)(uint32_t)tf->total_threads + 1;
    case XYLU_TAB_EVENTS: return (size_t)(uint32_t)tf->total_events + 1;
    case XYLU_TAB_CPUS: return 64;
    }
    fail(0, 1, msg("cannot guess table growth number for %d"), id);
    return 0;
}

size_t get_table_entry_size(const xylu_tracefile *tf, int32_t id)
{
    if (id < 0 || id > 3)
        fail(0, 1, msg("cannot determine entry size of %d"), id);
    return tf->tables[id].entry_size;
}

bool grow_table(xylu_tracefile *tf, int32_t id)
{
    table_desc &d = tf->tables[id];
    if (id == XYLU_TAB_CPUS) {
        // The CPU table has no total to size it, so it grows in steps: 0, 64, 128. The realloc may
        // move it, which invalidates pointers from seen_cpu and insert_cpu.
        size_t cap = d.capacity + 64;
        d.data = d.data ? must_realloc(d.data, cap * d.entry_size, "realloc:")
                        : must_malloc(cap * d.entry_size, "malloc:");
        d.capacity = cap;
        return true;
    }
    // With total_events 10 the capacity is 11, so a twelfth insert gets null and pointers to
    // earlier entries stay valid.
    if (d.data)
        return false;   // tables 0 to 2 are sized once from the totals
    size_t cap = get_table_growth_guess(tf, id);
    d.data = id == XYLU_TAB_EVENTS ? must_malloc(cap * d.entry_size, "alloc:")
                                   : must_calloc(cap, d.entry_size, "alloc:");
    d.capacity = cap;
    return true;
}

// Room for one more entry at the end, or null.
static void *append_slot(xylu_tracefile *tf, int32_t id)
{
    table_desc &d = tf->tables[id];
    if (d.count >= d.capacity && !grow_table(tf, id))
        return nullptr;
    return static_cast<char *>(d.data) + d.count++ * d.entry_size;
}

xylu_probe *insert_probe(xylu_tracefile *tf, const xylu_probe *p)
{
    // Read before append_slot, which advances count.
    size_t index = tf->tables[XYLU_TAB_PROBES].count;
    auto *slot = static_cast<xylu_probe *>(append_slot(tf, XYLU_TAB_PROBES));
    if (!slot)
        return nullptr;
    *slot = *p;
    slot->index = (int32_t)index;
    return slot;
}

xylu_thread *insert_thread(xylu_tracefile *tf, const xylu_thread *t)
{
    table_desc &d = tf->tables[XYLU_TAB_THREADS];
    // Capacity is 0 until the table is allocated, so the range check below would reject every vid
    // if it came first.
    if (!d.data && !grow_table(tf, XYLU_TAB_THREADS))
        return nullptr;
    if (t->vid < 0 || (size_t)t->vid >= d.capacity)
        return nullptr;
    auto *slot = static_cast<xylu_thread *>(d.data) + t->vid;
    *slot = *t;
    d.count++;
    return slot;
}

xylu_event *insert_event(xylu_tracefile *tf, const xylu_event *e)
{
    auto *slot = static_cast<xylu_event *>(append_slot(tf, XYLU_TAB_EVENTS));
    if (slot)
        *slot = *e;
    return slot;
}

int32_t *seen_cpu(xylu_tracefile *tf, int32_t cpu)
{
    table_desc &d = tf->tables[XYLU_TAB_CPUS];
    auto *v = static_cast<int32_t *>(d.data);
    for (size_t i = 0; i < d.count; ++i)
        if (v[i] == cpu)
            return &v[i];
    return nullptr;
}

int32_t *insert_cpu(xylu_tracefile *tf, int32_t cpu)
{
    // Keeps each CPU number in the table once, in order of first appearance.
    if (int32_t *seen = seen_cpu(tf, cpu))
        return seen;
    auto *slot = static_cast<int32_t *>(append_slot(tf, XYLU_TAB_CPUS));
    *slot = cpu;
    return slot;
}

}  // namespace xylu
