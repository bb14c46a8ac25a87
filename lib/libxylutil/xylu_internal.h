// The records of libxylutil and the functions its units share: the trace
// record with its tables, the probe, thread and event records, the
// reporter, the pseudo-field hook and the begin/end pairs' loader side.
//
// Units: xylu_scan (the loader), xylu_table (the tables), xylu_api (the
// queries), xylu_nav (navigation, matching, walk, dispatch), xylu_pairs,
// xylu_pseudo, xylu_fail, itab.
#ifndef XYLU_INTERNAL_H
#define XYLU_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "xyl.h"
#include "xylu_api.h"

// ---- Records ----------------------------------------------------------------

// One data field of a probe. Field k (from 1) is fields[k - 1] and record
// slot k + 1; pseudo fields come last, with slot -1.
struct xylu_slot_info {
    int32_t slot;
    int32_t kind;
    char *name;        // owned
    char *type_name;   // owned
    // 1 once a value of another kind than the field's has been reported
    int32_t kind_reported;
};

struct xylu_probe {
    char *name;              // owned copy of "xyl_name"
    int32_t index;           // order of first appearance, from 0
    xyl_handle_t type_record;
    int32_t pseudo_count;    // 0 or 2
    int32_t data_count;      // real plus pseudo fields
    xylu_slot_info *fields;  // owned, data_count entries
    int32_t event_count;
    int32_t color;           // -2
    xylu_tracefile *tf;
};

struct xylu_thread {
    char *name;              // owned; "???" until set
    int32_t vid;             // 0 in an empty slot
    int32_t yid;             // lane, -1 until lanes are given
    double start_time;       // ms, -1.0 until the first event
    double end_time;
    double elapsed_virtual_time;
    int32_t event_count;
    int32_t column;          // position among the threads, for the counts by probe
};

// The tables of a trace.
enum { XYLU_TAB_PROBES = 0, XYLU_TAB_THREADS = 1, XYLU_TAB_EVENTS = 2, XYLU_TAB_CPUS = 3 };

struct table_desc {
    int32_t id;
    void *data;
    size_t count;
    size_t capacity;
    size_t entry_size;
    size_t growth;
};

// Function-name table entries belong to the unit that reads them.
struct xylu_elfsym_entry;

struct xylu_tracefile {
    char *path;                 // owned copy
    xyl_reader_t reader;
    const void *map;            // the read-only mapping of the whole file
    size_t size;                // file size in bytes
    int fd;                     // the file, open while loaded (-1: none)
    table_desc tables[4];       // probes, threads, events, cpus
    int32_t tables_initialised;
    xylu_probe *probe_table;    // cached after loading
    xylu_thread *thread_table;
    xylu_event *event_table;
    int32_t probe_count;
    int32_t thread_count;       // capacity of the thread table: total_threads + 1
    int32_t event_count;
    int32_t cpu_count;
    int32_t total_events, total_probes, total_threads;
    // Events per probe and thread: probe_count rows of thread_columns
    // counters (row = probe index, column = the thread's column); held
    // densely unless that would be large, then as sorted (key, count) pairs.
    int32_t thread_columns;
    int32_t *matrix;
    uint64_t *sparse_keys;      // probe index << 32 | column, ascending
    int32_t *sparse_counts;
    size_t sparse_count;
    double elapsed_time;        // ms
    int32_t max_vid;
    int32_t lane_count;
    int32_t max_events_per_probe;
    int32_t max_events_per_thread;
    char *desc_buffer;          // 200 bytes, made by the event description
    char *desc_scratch;         // 20 bytes
    double first_event_time;    // ms, absolute time of event 0
    int64_t first_event_ns;     // the same in ns
    xylu_probe *func_start;
    xylu_probe *func_end;
    int32_t func_symbol_count;
    xylu_elfsym_entry *func_symbols;
};

// ---- Reporter -----------------------------------------------------------------

namespace xylu {

// Writes the formatted message on standard error; with errno_flag ": " and
// the text of the current errno follow; then a newline. With fatal the
// process exits with status 1. The result is 0.
int fail(int errno_flag, int fatal, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// The message catalogue's text for a message.
const char *msg(const char *text);

// malloc, calloc, realloc and strdup that end the process through fail
// with the given message (such as "malloc:") when the memory is refused.
void *must_malloc(size_t size, const char *what);
void *must_calloc(size_t count, size_t size, const char *what);
void *must_realloc(void *p, size_t size, const char *what);
char *must_strdup(const char *s, const char *what);

}  // namespace xylu

// ---- Pseudo fields (xylu_pseudo) -------------------------------------------------

// 2 for a probe named "func_start" or "func_end" (recorded as the trace's
// probe of that name), else 0.
int32_t xylui_pseudo_data_count(xylu_probe *p);
// The last two descriptors of the trace's func_start or func_end probe
// become "Caller_Function" and "Callee_Function" (kind 14, slot -1).
void xylui_pseudo_probe_set_slot_info(xylu_probe *p);
// Value of pseudo field j (0 caller, 1 callee) of e: a copy, the caller's to
// free, of the function name for the address in real data field j + 1, "N/A"
// when no function covers it; "unknown" (after a message) for another j.
char *xylui_pseudo_get_string(const xylu_event *e, int32_t j);
// The pseudo unsigned value (666).
uint32_t xylui_pseudo_get_unsigned(const xylu_event *e, int32_t j);

// The function names for code addresses come from the unit that reads the
// function symbols of the traced program (into the trace's func_symbol_count
// and func_symbols). It hands its functions over here; until it does, every
// address is "N/A" and unloading has no symbols to free.
struct xylui_funcname_hooks {
    // The name of the function covering address, or "N/A"; the trace's.
    const char *(*lookup)(const xylu_tracefile *tf, uint32_t address);
    // Frees the trace's function-symbol table (called at unload).
    void (*unload)(xylu_tracefile *tf);
};
void xylui_set_funcname_hooks(const xylui_funcname_hooks *hooks);
// The name for an address through the hook ("N/A" without one); the trace's.
const char *xylui_funcname_lookup(const xylu_tracefile *tf, uint32_t address);
// Frees the trace's function symbols through the hook.
void xylui_funcname_unload(xylu_tracefile *tf);

// ---- Begin/end pairs (xylu_pairs) ------------------------------------------------

// The loader's side: every new probe in order of first appearance; the end
// of a successful parse; and the end of a failed one (its pending pairs go,
// the finished pairs of the last load stay).
xylu_probe *xylui_pairs_add_probe(xylu_probe *p);
void xylui_pairs_finalize();
void xylui_pairs_discard();
// The unload of a trace: when the finished pairs are its own, they go.
void xylui_pairs_forget(const xylu_tracefile *tf);

// ---- The loader (xylu_scan) ---------------------------------------------------------

// For tests: parse every file on threads threads (0: as the file's size
// says, the default), in chunks of chunk_events events.
void xylui_set_parse_threads(int threads, int32_t chunk_events);

// ---- Guarded mappings (xylu_mapguard) -------------------------------------------

namespace xylu {

// Guards reads of a trace's mapping against the file being cut short: a
// read past the file's new end then gives zero bytes instead of SIGBUS.
// The first call installs the process's SIGBUS handler.
void map_guard_add(const void *map, size_t size);
// Ends the guard (before the mapping goes).
void map_guard_remove(const void *map);
// Whether a read of the mapping has met the end of a file cut short.
bool map_guard_hit(const void *map);

}  // namespace xylu

// ---- Queries shared inside the library (xylu_api) ---------------------------------

// Forgets the kernel-thread test's cached type names (at every load and
// unload: a new mapping may reuse the addresses).
void xylui_kernel_thread_cache_reset();
// The kernel-thread test on a schedule record.
bool xylui_kernel_thread_schedule(xyl_handle_t schedule);

#endif
