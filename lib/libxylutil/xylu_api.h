/*
 * libxylutil: access to one merged XYL trace file (as xylmerge writes it).
 *
 * xylu_load_tracefile maps the file, reads it through the XYL reader
 * (libxyl) and builds tables of probes, threads and events; every other
 * function works on the handles it hands out:
 *
 *   xylu_tracefile  one loaded trace; owned by the library until
 *                   xylu_unload_tracefile
 *   xylu_probe      one probe type that events refer to (index = order of
 *                   first appearance, from 0)
 *   xylu_thread     one thread per vid (the process number, rank + 1)
 *   xylu_event      one event record, in file order (index from 0)
 *
 * Probe, thread and event handles point into the trace's tables and stay
 * valid until the trace is unloaded; tables never move. Times are doubles in
 * milliseconds relative to event 0 of the trace.
 *
 * Strings: names handed out (probe, thread, field and pair names) belong to
 * the library unless a function says "copy"; a copy is the caller's, to be
 * released with free(). The copies are: xylu_probe_keys, xylu_probe_detail,
 * xylu_copy_event, and every string value (kind 14) that xylu_event_data
 * stores, the pseudo fields "Caller_Function" and "Callee_Function"
 * included.
 *
 * The library keeps process-wide state (the begin/end pairs of the trace
 * loaded last, the kernel-thread test's cache): call it from one thread.
 *
 * Plain C so that C programs can link it.
 */
#ifndef XYLU_API_H
#define XYLU_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct xylu_tracefile xylu_tracefile;
typedef struct xylu_probe xylu_probe;
typedef struct xylu_thread xylu_thread;
typedef struct xylu_event xylu_event;
typedef struct itab itab;

/* An event as the event table holds it. Its layout is public so that a
 * caller can keep a copy in its own storage (xylu_copy_event2, and the
 * temporary copy xylu_walk hands to its callback); read it through the
 * accessors below. */
struct xylu_event {
    uint64_t record;        /* reader handle of the event record */
    double time;            /* ms since event 0 */
    double virtual_time;    /* ms of its vid's virtual time */
    int32_t index;          /* position in file order, from 0 */
    int32_t color_state;    /* always 1 */
    xylu_probe *probe;
    xylu_thread *thread;
};

/* ---- Loading ------------------------------------------------------------ */

/* The results of xylu_load_tracefile besides a trace. */
#define XYLU_LOAD_FAILED ((intptr_t)0)     /* could not open, examine, map or read */
#define XYLU_LOAD_REFUSED ((intptr_t)-2)   /* not a merged trace the library takes */

/* Loads a merged trace file. The result is the new trace (as a pointer-sized
 * integer), XYLU_LOAD_FAILED or XYLU_LOAD_REFUSED; the reason is written on
 * standard error, naming the file. A failed load changes nothing of an
 * earlier trace nor of the pairs of the trace loaded last. */
intptr_t xylu_load_tracefile(const char *path);
/* The trace of a load result, or null for XYLU_LOAD_FAILED and
 * XYLU_LOAD_REFUSED. */
xylu_tracefile *xylu_loaded_tracefile(intptr_t result);
/* Unmaps the file and frees the trace with everything it owns. */
void xylu_unload_tracefile(xylu_tracefile *tf);
/* 1 when the file has changed size since it was loaded (another program
 * cut it short, or copied another file over it), else 0. The trace stays
 * safe to read: what lay past the file's new end reads as zero bytes, which
 * the reader takes for damaged records. A rewrite that keeps the size is
 * not seen (reads stay within the mapping); nor is a file put in the
 * trace's place under its name, which leaves the loaded file as it was. */
int xylu_tracefile_changed(const xylu_tracefile *tf);

/* Walkers over whole tables, in table order: fn(entry, arg) for every entry
 * (the thread walk visits every slot of the thread table, empty slots
 * included: their vid is 0); fn's result is ignored. */
typedef int (*xylu_probe_fn)(xylu_probe *p, void *arg);
typedef int (*xylu_thread_fn)(xylu_thread *t, void *arg);
typedef int (*xylu_event_fn)(xylu_event *e, void *arg);
typedef int (*xylu_cpu_fn)(int32_t *cpu, void *arg);
void xylu_walk_probe_table(xylu_tracefile *tf, xylu_probe_fn fn, void *arg);
void xylu_walk_thread_table(xylu_tracefile *tf, xylu_thread_fn fn, void *arg);
void xylu_walk_event_table(xylu_tracefile *tf, xylu_event_fn fn, void *arg);
void xylu_walk_cpu_table(xylu_tracefile *tf, xylu_cpu_fn fn, void *arg);

/* ---- The trace ------------------------------------------------------------ */

const void *xylu_tracefile_ptr(const xylu_tracefile *tf);        /* the mapping */
const char *xylu_tracefile_pathname(const xylu_tracefile *tf);   /* as loaded */
size_t xylu_tracefile_size(const xylu_tracefile *tf);            /* bytes */
int32_t xylu_tracefile_probe_count(const xylu_tracefile *tf);
/* Capacity of the thread table, total_threads + 1: not the number of
 * threads (slot 0 and the slots of absent vids are empty). */
int32_t xylu_tracefile_thread_count(const xylu_tracefile *tf);
int32_t xylu_tracefile_event_count(const xylu_tracefile *tf);
/* Distinct cpu values (events of user threads count as cpu 0). */
int32_t xylu_tracefile_cpu_count(const xylu_tracefile *tf);
int32_t xylu_tracefile_max_events_per_probe(const xylu_tracefile *tf);
int32_t xylu_tracefile_max_events_per_thread(const xylu_tracefile *tf);
int32_t xylu_tracefile_max_vid(const xylu_tracefile *tf);
int32_t xylu_tracefile_max_yid(const xylu_tracefile *tf);       /* number of lanes */
double xylu_tracefile_elapsed_time(const xylu_tracefile *tf);   /* time of the last event */

/* The same counts, from the tables. */
int32_t xylu_probe_count(const xylu_tracefile *tf);
int32_t xylu_thread_count(const xylu_tracefile *tf);   /* thread-table capacity */
int32_t xylu_event_count(const xylu_tracefile *tf);
int32_t xylu_cpu_count(const xylu_tracefile *tf);

/* ---- Probes -------------------------------------------------------------- */

int32_t xylu_probe_index(const xylu_probe *p);
const char *xylu_probe_name(const xylu_probe *p);
int32_t xylu_probe_color(const xylu_probe *p);        /* -2 */
int32_t xylu_probe_event_count(const xylu_probe *p);
/* The probe whose type record is handle, else null. */
xylu_probe *xylu_probe_by_record(const xylu_tracefile *tf, uint64_t handle);
/* The first probe in table order of exactly that name, else null (a merged
 * trace may hold two probe types of one name). */
xylu_probe *xylu_probe_by_name(const xylu_tracefile *tf, const char *name);
xylu_probe *xylu_probe_by_index(const xylu_tracefile *tf, int32_t i);

/* Data fields are numbered from 1: the record slots after the tag and
 * "time_delta", then the pseudo fields (func_start and func_end have two:
 * "Caller_Function" and "Callee_Function", kind 14). */
int32_t xylu_probe_data_field_count(const xylu_probe *p);
/* Null when k < 1 or k > the count. */
const char *xylu_probe_data_name_by_index(const xylu_probe *p, int32_t k);
/* Kind number of field k (see the kinds of xyl.h); 0 when k is out of range. */
int32_t xylu_probe_data_kind_by_index(const xylu_probe *p, int32_t k);
/* The number of the first field of exactly that name; -1 when none. */
int32_t xylu_probe_data_index_by_name(const xylu_probe *p, const char *name);
/* Copies of parts of the probe's attribute string: from the first "keys" up
 * to the next ";" (not included), or from the first ";" (included) to the
 * end; null when the text is not there. */
char *xylu_probe_keys(const xylu_probe *p);
char *xylu_probe_detail(const xylu_probe *p);

/* ---- Threads ------------------------------------------------------------- */

int32_t xylu_thread_vid(const xylu_thread *t);
int32_t xylu_thread_yid(const xylu_thread *t);          /* lane, from 1 */
double xylu_thread_start_time(const xylu_thread *t);
double xylu_thread_end_time(const xylu_thread *t);
double xylu_thread_elapsed_virtual_time(const xylu_thread *t);
const char *xylu_thread_name(const xylu_thread *t);     /* "???" until set */
int32_t xylu_thread_event_count(const xylu_thread *t);
/* Replaces the name with a copy of name. */
void xylu_thread_set_name(xylu_thread *t, const char *name);
/* The thread of vid, or null (vid 0, beyond the table, or no such thread). */
xylu_thread *xylu_thread_by_vid(const xylu_tracefile *tf, int32_t vid);
/* Events of probe p on thread t; 0 when t is null. */
int32_t xylu_probethread_event_count(const xylu_tracefile *tf, const xylu_probe *p,
                                     const xylu_thread *t);

/* ---- Events -------------------------------------------------------------- */

int32_t xylu_event_index(const xylu_event *e);
xylu_probe *xylu_event_probe(const xylu_event *e);
xylu_thread *xylu_event_thread(const xylu_event *e);
uint64_t xylu_event_record(const xylu_event *e);
double xylu_event_time(const xylu_event *e);
double xylu_event_virtual_time(const xylu_event *e);
int32_t xylu_event_color_state(const xylu_event *e);
const char *xylu_event_name(const xylu_event *e);         /* its probe's name */
int32_t xylu_event_probe_index(const xylu_event *e);
const char *xylu_event_thread_name(const xylu_event *e);
/* Identity values of the event's schedule record, read from the file. */
int32_t xylu_event_tid(const xylu_event *e);
int32_t xylu_event_lwpid(const xylu_event *e);
int32_t xylu_event_pid(const xylu_event *e);
int32_t xylu_event_vid(const xylu_event *e);
/* "cpuid" of the schedule for a kernel-thread event, else 0. */
int32_t xylu_event_cpu(const xylu_event *e);
/* True when the schedule's "tid" is of type "xyl_kthread_id". */
int xylu_kernel_thread_event(const xylu_event *e);
int32_t xylu_event_yid(const xylu_event *e);
/* Event i, or null unless 0 <= i < the event count. */
xylu_event *xylu_event_by_index(const xylu_tracefile *tf, int32_t i);
xylu_event *xylu_event_first(const xylu_tracefile *tf);
xylu_event *xylu_event_last(const xylu_tracefile *tf);
int32_t xylu_event_data_field_count(const xylu_event *e);
int32_t xylu_event_data_kind_by_index(const xylu_event *e, int32_t k);
const char *xylu_event_data_name_by_index(const xylu_event *e, int32_t k);
int32_t xylu_event_data_index_by_name(const xylu_event *e, const char *name);

/* One data field's value: 8 bytes of the caller's storage, zeroed by the
 * caller before xylu_event_data, read through the view of the field's kind:
 *
 *   c    char (2)
 *   i32  int8, int16, int32 (3..5), sign-extended
 *   u32  uint8, uint16, uint32 (6..8), zero-extended; a null slot (0); the
 *        pseudo unsigned field
 *   i64  int64 (9); u64 uint64 (10)
 *   f32  float32 (11); f64 float64 (12)
 *   str  string (14): a copy, the caller's to free
 *
 * Views share the storage as the host lays it out; the words of a value are
 * taken with the functions below, never from its bytes. */
typedef union xylu_data_value {
    char c;
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    uint64_t u64;
    float f32;
    double f64;
    char *str;
    unsigned char bytes[8];
} xylu_data_value;

/* Decodes data field k (or, when name is not null, the field of that name)
 * of e into *out; stores nothing for a field that is not there or of a kind
 * that is not decoded (arrays, structs), nor for a value that is a record
 * of another kind than the field's (a damaged reference: each such field is
 * reported once on standard error). */
void xylu_event_data(const xylu_event *e, int32_t k, const char *name, xylu_data_value *out);

/* The key word of a value of kind kind: char: the code in the most
 * significant byte; int8/16/32: the sign-extended value as unsigned;
 * uint8/16/32 (and a null slot): the value; int64, uint64, float64: the
 * high 32 bits of the value or of its bit pattern; float32: its bit
 * pattern; string: the low 32 bits of the copy's address. Other kinds: 0. */
uint32_t xylu_data_key_word(int32_t kind, const xylu_data_value *v);
/* The high and low 32-bit words of the value as a 64-bit quantity: for
 * int64, uint64 and float64 its two halves (a signed int64 is
 * (int32_t)high * 2^32 + low); for the kinds of at most 32 bits high is the
 * sign extension (0 for unsigned kinds, char and float32) and low the key
 * word (the char's code itself, not shifted). */
uint32_t xylu_data_high_word(int32_t kind, const xylu_data_value *v);
uint32_t xylu_data_low_word(int32_t kind, const xylu_data_value *v);

/* Copies and times. */
xylu_event *xylu_copy_event(const xylu_event *e);     /* a copy, the caller's (free) */
void xylu_copy_event2(const xylu_event *e, xylu_event *dest);
void xylu_event_time_copy(const xylu_event *e, double *out);
void xylu_event_virtual_time_copy(const xylu_event *e, double *out);
/* -1, 0 or 1 as a's time is less than, equal to or greater than b's. */
int xylu_event_time_cmp(const xylu_event *a, const xylu_event *b);
int xylu_event_virtual_time_cmp(const xylu_event *a, const xylu_event *b);
/* a's time minus b's. */
double xylu_event_time_difference(const xylu_event *a, const xylu_event *b);
double xylu_event_virtual_time_difference(const xylu_event *a, const xylu_event *b);
void xylu_event_time_difference_copy(const xylu_event *a, const xylu_event *b, double *out);
void xylu_event_virtual_time_difference_copy(const xylu_event *a, const xylu_event *b,
                                             double *out);
void xylu_event_time_difference_add(const xylu_event *a, const xylu_event *b, double *acc);
void xylu_event_virtual_time_difference_add(const xylu_event *a, const xylu_event *b,
                                            double *acc);

/* ---- Begin/end pairs of the trace loaded last ---------------------------- */

/* Probes whose names end in "begin"/"start"/"enter" and "end"/"exit" with a
 * common base name, sorted by base name (bytes). */
int32_t xylu_pairs_count(void);
xylu_probe *xylu_pairs_probe1(int32_t i);      /* the start probe, or null */
xylu_probe *xylu_pairs_probe2(int32_t i);      /* the end probe, or null */
const char *xylu_pairs_basename(int32_t i);    /* the library's, or null */

/* ---- Navigation ---------------------------------------------------------- */

/* The event after (before) e, or null at the end (start) of the table. The
 * by-attribute forms step until an event whose attribute equals e's. */
xylu_event *xylu_next_event(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_prev_event(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_next_event_by_probe(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_next_event_by_name(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_next_event_by_thread(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_next_event_by_thread_name(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_next_event_by_vid(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_next_event_by_tid(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_next_event_by_lwpid(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_next_event_by_pid(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_next_event_by_cpu(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_next_event_by_record(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_next_event_by_time(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_prev_event_by_probe(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_prev_event_by_name(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_prev_event_by_thread(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_prev_event_by_thread_name(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_prev_event_by_vid(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_prev_event_by_tid(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_prev_event_by_lwpid(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_prev_event_by_pid(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_prev_event_by_cpu(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_prev_event_by_record(const xylu_tracefile *tf, const xylu_event *e);
xylu_event *xylu_prev_event_by_time(const xylu_tracefile *tf, const xylu_event *e);

/* Match tests: 1 when a and b share the attribute, else 0; by_time gives
 * -1, 0 or 1 as a's time is less than, equal to or greater than b's. */
int32_t xylu_match_event_by_name(const xylu_event *a, const xylu_event *b);
int32_t xylu_match_event_by_probe(const xylu_event *a, const xylu_event *b);
int32_t xylu_match_event_by_record(const xylu_event *a, const xylu_event *b);
int32_t xylu_match_event_by_time(const xylu_event *a, const xylu_event *b);
int32_t xylu_match_event_by_pid(const xylu_event *a, const xylu_event *b);
int32_t xylu_match_event_by_tid(const xylu_event *a, const xylu_event *b);
int32_t xylu_match_event_by_lwpid(const xylu_event *a, const xylu_event *b);
int32_t xylu_match_event_by_vid(const xylu_event *a, const xylu_event *b);
int32_t xylu_match_event_by_cpu(const xylu_event *a, const xylu_event *b);
int32_t xylu_match_event_by_yid(const xylu_tracefile *tf, const xylu_event *a,
                                const xylu_event *b);

/* ---- Walk and dispatch --------------------------------------------------- */

/* fn(copy, arg) for every event whose time lies in [start_ms, end_ms], in
 * index order; the copy is valid during the call only. A start below 0 is
 * 0; an end below 0 is the elapsed time + 1 ms. */
void xylu_walk(const xylu_tracefile *tf, xylu_event_fn fn, void *arg, double start_ms,
               double end_ms);
/* xylu_walk that calls, for each event, the handler stored in table under
 * the event's probe index (an xylu_event_fn stored with
 * xylu_dispatch_handler), as handler(copy, arg); events whose probe index
 * has no entry are passed over. */
void xylu_dispatch(const xylu_tracefile *tf, itab *table, void *arg, double start_ms,
                   double end_ms);
/* The itab value that stands for a handler, and back. */
intptr_t xylu_dispatch_handler(xylu_event_fn fn);
xylu_event_fn xylu_dispatch_handler_fn(intptr_t value);

#ifdef __cplusplus
}
#endif

#endif
