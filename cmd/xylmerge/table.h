// Merge tables: the probes, threads and events that xylmerge learns from the
// per-process trace files, and the synthetic events waiting for their thread.
//
// The four tables grow by fixed steps (one reallocation per input file for
// the event table). A pointer to an entry stays valid until the next
// insertion into the same table; pointers into the probe and thread tables
// are taken only once all insertions into them are done.
//
// Threads are identified by (tid, ktid, pid) together with the host of the
// rank they were loaded from, and while files are loaded also by the rank.
// Ranks on different hosts therefore never share a thread. The host of the
// rank being loaded is kept here (table_set_host), next to the clock
// module's current rank.
#ifndef XYLMERGE_TABLE_H
#define XYLMERGE_TABLE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "xyl.h"
#include "xylw.h"

struct tag;       // writer type tag (unit tag)
struct pc_entry;  // kernel stack address cache entry (unit ksyms)

// One data field of a probe.
struct slot_rec {
    std::string name;
    std::string type_name;
    int32_t kind = 0;          // kind number of the slot's type
    xyl_handle_t type = 0;     // the slot's type record in an input file
    // 2 or more: position of the slot in the input probe type;
    // -1: the event's field1; -2: its field2; -3: its stack symbols.
    int32_t source = 0;
};

// One probe type record of an input file, or a synthetic probe.
struct probe_rec {
    int32_t index = 0;                  // position in the probe table
    std::optional<std::string> name;    // none: synthetic probe not yet filled
    const char *attributes = nullptr;   // in place in the mapped file, or a literal
    xyl_handle_t type_record = 0;       // 0 marks a synthetic probe; fixed once inserted
    std::vector<slot_rec> slots;        // the probe's data fields
    probe_rec *replaced_by = nullptr;   // probe whose tag and slots its events use
    int32_t synthetic_id = 0;           // 0 read from a file, 1 to 7 synthetic
    tag *output_tag = nullptr;          // type tag in the merged file
};

// One distinct thread seen in a schedule record.
struct thread_rec {
    int32_t tid = 0;      // user thread id; 0 for a kernel thread
    int32_t ktid = 0;     // kernel thread id; 0 for a user thread
    int32_t lwpid = 0;
    int32_t pid = 0;
    int32_t rank = 0;     // rank first seen in; 0 when filled with ignore_rank set
    int32_t host = -1;    // host index (table_set_host) of that rank; -1 in
                          // a record to insert or match: the current host
    int64_t start = -1;   // ns relative to event 0 of the sorted table
    int64_t end = -1;
    std::string name = "<no name>";
    int32_t kernel = 0;   // schedule type was "xyl_kernel_schedule"
    int32_t vid = 0;      // rank + 1 of the file being loaded at insertion
    // The last schedule record written for this thread in the merged file.
    int32_t last_sched_vid = -1;
    xylw_rec last_sched_rec{};          // writer record handle of it
    int64_t last_sched_time_base = 0;
};

// One event of the merged trace (also a synthetic event waiting for its
// thread). There is one per event of the job, so the fields are laid out
// without holes: 80 bytes.
struct event_rec {
    int32_t index = 0;              // position in the sorted event table
    int32_t vid = -1;               // process number written with the event
    probe_rec *probe = nullptr;     // set in post-processing
    thread_rec *thread = nullptr;   // null until set
    xyl_handle_t record = 0;        // the event record in its input file
    int64_t time = 0;               // absolute ns after clock adjustment
    int32_t lwpid = 0;
    int32_t other_ktid = 0;         // synthetic copy: the thread it belongs to
    int16_t host = -1;              // host index of the rank it was loaded from;
                                    // set on insertion when the caller left it -1
    uint8_t filtered = 0;           // 1: carries decoded fields
    uint8_t synthetic_id = 0;       // 0: the probe of its record; else 1 to 7
    // The loader's note of the thread of its schedule record: its index in
    // the thread table, found with the rank of the file loaded; -1 none.
    // Post-processing starts from it rather than from the schedule record.
    int32_t load_thread = -1;
    const char *field1 = nullptr;   // first decoded text
    const char *field2 = nullptr;   // second decoded text
    pc_entry **stack_symbols = nullptr;  // null-terminated, or null
};

enum { TABLE_PROBES = 0, TABLE_THREADS = 1, TABLE_EVENTS = 2, TABLE_SYNTHETIC_EVENTS = 3 };

// Descriptor of one table (the static array tot).
struct table_desc {
    int32_t id;
    void *data;
    int32_t count;
    int32_t capacity;
    int32_t entry_size;
    int32_t growth;
};

// Set while post-processing: thread lookups then ignore the rank and find
// the first thread (lowest rank) of the same host with equal ids.
extern int ignore_rank;

void init_tot();
int get_table_growth_guess(int id);
int get_table_entry_size(int id);
void grow_table(int id);
int get_table_size(int id);
int get_table_capacity(int id);
void set_event_table_size(int n);
void free_tables();

void insert_into_table(const void *entry, int id);
void insert_probe(const probe_rec &rec);
void insert_thread(const thread_rec &rec);
void insert_event(const event_rec &rec);
void insert_synthetic_event(const event_rec &rec);
int seen_thread(const thread_rec &rec);

// The host of the rank being loaded: registers the name and makes it
// current; its index goes into every thread and event record loaded. At
// most 32767 hosts.
int32_t table_set_host(const char *host);
int32_t table_get_host();
const char *table_host_name(int32_t host);  // null for an unknown index

// Loading several files at once: room for count more events, which the
// loaders write in place, each file into its own part of it, from several
// threads. Returns the first new entry. Nothing else enters the event
// table until event_fill_end.
event_rec *event_fill_begin(int64_t count);
// Faults in the pages of a part of the room, which is cheaper than a fault
// per page as the entries are written (a hint; each loader its own part).
void event_fill_populate(event_rec *first, int64_t count);
// Ends the fill: the first count entries of the room are the table's.
void event_fill_end(int64_t count);

int timecompare(const event_rec &a, const event_rec &b);
void sort_event_table();  // stable: equal times keep their table order
// The same for the events from position first on, the others left as they
// are: a tail that is many short runs becomes one before the whole table
// is sorted, which gives the same order and sorts faster.
void sort_event_table_from(int first);

typedef int (*probe_walk_fn)(probe_rec *, void *);
typedef int (*thread_walk_fn)(thread_rec *, void *);
typedef int (*event_walk_fn)(event_rec *, void *);
typedef int (*table_walk_fn)(void *, void *);
void walk_table(int id, table_walk_fn fn, void *arg);
void walk_probe_table(probe_walk_fn fn, void *arg);
void walk_thread_table(thread_walk_fn fn, void *arg);
void walk_event_table(event_walk_fn fn, void *arg);
void walk_synthetic_event_table(event_walk_fn fn, void *arg);

probe_rec *get_probe_by_index(int i);
thread_rec *get_thread_by_index(int i);
event_rec *get_event_by_index(int i);
event_rec *get_synthetic_event_by_index(int i);
probe_rec *get_syn_probe(int id);
probe_rec *get_probe_by_record(xyl_handle_t handle);
thread_rec *get_thread_by_ktid(int32_t ktid, int32_t host);
thread_rec *get_matching_thread(const thread_rec &rec);
int64_t get_event_elapsed_time(const event_rec &event);

#endif
