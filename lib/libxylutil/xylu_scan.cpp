// xylu_scan: loading a merged trace file into the tables of a trace.
//
// The loader maps the file, starts the reader on the mapping, reads the
// merge information (the totals that size the tables), then walks every
// record after the file header: arrays, strings and types are passed over,
// a struct with a tag argument (its schedule record) is an event, any other
// record ends the load. Every event's time is taken in nanoseconds
// (schedule "time_base" + event "time_delta", both required) and kept in
// milliseconds relative to event 0; the times must not decrease in file
// order. Each vid has its own virtual time.
//
// Outside input never ends the process: a damaged file gives a message
// naming it and the result 0 (or -2 for a file that is not a merged trace),
// and everything built for it is released. Only refused memory is fatal.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "xylu_internal.h"
#include "xylu_table.h"

using xylu::fail;
using xylu::msg;

namespace {

constexpr uint64_t k_file_limit = uint64_t(1) << 32;   // the format's 4 GiB
// A dense table of counts by probe and thread up to this many counters;
// beyond it only the pairs that occur are kept.
constexpr uint64_t k_dense_matrix_limit = uint64_t(1) << 24;

// The values met so far of a key, for lookups once per event: a trace
// has few probe types and cpus, which a short list searched in turn finds
// fastest; beyond a few dozen a hash takes over.
template <class K, class V>
struct small_index {
    static constexpr size_t k_list = 32;
    std::vector<std::pair<K, V>> list;
    std::unordered_map<K, V> hash;

    V *find(K key)
    {
        if (hash.empty()) {
            for (auto &kv : list)
                if (kv.first == key)
                    return &kv.second;
            return nullptr;
        }
        auto it = hash.find(key);
        return it == hash.end() ? nullptr : &it->second;
    }
    // Enters a key not yet there; the result stays valid until the next
    // insertion.
    V *insert(K key, V value)
    {
        if (hash.empty() && list.size() < k_list) {
            list.emplace_back(key, value);
            return &list.back().second;
        }
        if (hash.empty())
            for (auto &kv : list)
                hash.emplace(kv.first, kv.second);
        return &hash.emplace(key, value).first->second;
    }
};

// Virtual time of one vid while loading.
struct vtime_state {
    double last;
    double accumulated;
    int32_t first;
};

// What the loader remembers of the schedule record of the events before.
struct sched_cache {
    xyl_handle_t record = 0;
    int64_t time_base = 0;
    int32_t vid = 0;
    int32_t cpu = 0;
    bool has_time_base = false;   // its type has the slot "time_base"
};

// What the loader remembers of a probe type: its probe and where its
// "time_delta" slot is.
struct probe_entry {
    xylu_probe *probe;
    int32_t delta_slot;
};

// What the loader knows of a schedule type: where its slots are and
// whether it describes kernel threads (its "tid" is of type
// "xyl_kthread_id").
struct sched_type {
    uint64_t key;   // handle >> 32 of its records
    int32_t time_base, vid, cpuid;
    bool kernel;
};

// Schedule records met lately, by handle: the events of the threads that
// take turns keep coming back to the same few.
constexpr size_t k_sched_slots = 1024;

struct sched_reader {
    std::vector<sched_type> types;
    sched_cache recent[k_sched_slots];
};

struct load_state {
    xylu_tracefile *tf;
    sched_reader scheds;
    small_index<uint64_t, probe_entry> probes;   // by record type (handle >> 32)
    uint64_t last_type = ~uint64_t(0);
    probe_entry last_probe{nullptr, -1};
    sched_cache sched;
    small_index<int32_t, bool> cpus_seen;
    int32_t last_cpu = 0;
    bool have_cpu = false;
    vtime_state *vt = nullptr;
    int64_t prev_ns = 0;   // the time of the event before, ns after event 0
};

// How the records are parsed: on several threads for a large file (or as
// the test hook says), else in one pass.
int g_parse_threads = 0;                 // 0: as many as the machine has, up to 4
int32_t g_chunk_events = 1 << 16;
uint64_t g_parallel_min_bytes = uint64_t(8) << 20;
bool g_force_parallel = false;

void release(xylu_tracefile *tf);
void fail_no_time_delta(const xylu_tracefile *tf, xyl_handle_t rec);
void fail_no_time_base(const xylu_tracefile *tf, xyl_handle_t sched);
void fail_time_back(const xylu_tracefile *tf, int64_t event);
int parse_records(load_state &s);
int parse_records_parallel(load_state &s);
bool read_merge_info(xylu_tracefile *tf, int *result);
int parse_event(load_state &s, xyl_handle_t rec, xyl_handle_t sched);
const sched_cache &schedule_of(sched_reader &r, xyl_handle_t sched);
xylu_probe *make_probe(load_state &s, xyl_handle_t rec, int32_t *delta_slot);
void build_fields(xylu_probe *p);
void give_lanes(xylu_tracefile *tf);
void count_by_probe_and_thread(xylu_tracefile *tf);

}  // namespace

intptr_t xylu_load_tracefile(const char *path)
{
    xylui_kernel_thread_cache_reset();
    if (!path) {
        fail(0, 0, msg("Could not open tracefile %s"), "(null)");
        return XYLU_LOAD_FAILED;
    }

    // 1. Prepare. A FIFO or device must not block the caller: the file is
    // opened without waiting and must be a regular file.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        fail(1, 0, msg("Could not open tracefile %s"), path);
        return XYLU_LOAD_FAILED;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        fail(1, 0, msg("fstat failed on tracefile %s"), path);
        close(fd);
        return XYLU_LOAD_FAILED;
    }
    if (!S_ISREG(st.st_mode)) {
        fail(0, 0, msg("%s: not a regular file"), path);
        close(fd);
        return XYLU_LOAD_FAILED;
    }
    if (st.st_size == 0) {
        fail(0, 0, "%s: %s", path, msg("empty file"));
        close(fd);
        return XYLU_LOAD_FAILED;
    }
    if ((uint64_t)st.st_size > k_file_limit) {
        fail(0, 0, msg("%s: larger than 4 GiB, the limit of the format"), path);
        close(fd);
        return XYLU_LOAD_FAILED;
    }
    auto *tf = static_cast<xylu_tracefile *>(xylu::must_calloc(1, sizeof(xylu_tracefile), "malloc:"));
    xylu::init_tot(tf);
    tf->fd = -1;
    tf->size = (size_t)st.st_size;
    // Every page is read: they are mapped at once rather than one fault at
    // a time.
    void *map = mmap(nullptr, tf->size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) {
        fail(1, 0, msg("Could not mmap tracefile %s"), path);
        close(fd);
        release(tf);
        return XYLU_LOAD_FAILED;
    }
    tf->map = map;
    // The file stays open while it is loaded, so that a change of its size
    // can be seen (xylu_tracefile_changed), and its mapping is guarded
    // against the file being cut short meanwhile.
    tf->fd = fd;
    xylu::map_guard_add(map, tf->size);
    tf->path = xylu::must_strdup(path, "malloc:");
    int rc = xyl_reader_begin(map, tf->size, &tf->reader);
    if (rc != 0) {
        fail(0, 0, "%s: xyl_reader_begin: %s", path, xyl_error_message(rc));
        tf->reader = nullptr;
        release(tf);
        return XYLU_LOAD_FAILED;
    }

    // 2. The merge information, 3. the records.
    int result = 0;
    if (!read_merge_info(tf, &result)) {
        release(tf);
        return result;
    }
    auto s = std::make_unique<load_state>();
    s->tf = tf;
    bool parallel = g_force_parallel || (uint64_t)tf->size >= g_parallel_min_bytes;
    result = parallel ? parse_records_parallel(*s) : parse_records(*s);
    free(s->vt);
    if (result != 1) {
        xylui_pairs_discard();
        release(tf);
        return result == -2 ? XYLU_LOAD_REFUSED : XYLU_LOAD_FAILED;
    }
    xylui_pairs_finalize();

    // 4. Post-process.
    tf->probe_table = static_cast<xylu_probe *>(xylu::get_table(tf, XYLU_TAB_PROBES));
    tf->thread_table = static_cast<xylu_thread *>(xylu::get_table(tf, XYLU_TAB_THREADS));
    tf->event_table = static_cast<xylu_event *>(xylu::get_table(tf, XYLU_TAB_EVENTS));
    tf->probe_count = (int32_t)xylu::get_table_cur_size(tf, XYLU_TAB_PROBES);
    tf->thread_count = (int32_t)xylu::get_table_cur_size(tf, XYLU_TAB_THREADS);
    tf->event_count = (int32_t)xylu::get_table_cur_size(tf, XYLU_TAB_EVENTS);
    tf->cpu_count = (int32_t)xylu::get_table_cur_size(tf, XYLU_TAB_CPUS);
    tf->elapsed_time = tf->event_table[tf->event_count - 1].time;
    give_lanes(tf);
    count_by_probe_and_thread(tf);
    return reinterpret_cast<intptr_t>(tf);
}

void xylui_set_parse_threads(int threads, int32_t chunk_events)
{
    g_force_parallel = threads > 0;
    g_parse_threads = threads;
    g_chunk_events = chunk_events > 0 ? chunk_events : 1 << 16;
}

xylu_tracefile *xylu_loaded_tracefile(intptr_t result)
{
    if (result == XYLU_LOAD_FAILED || result == XYLU_LOAD_REFUSED)
        return nullptr;
    return reinterpret_cast<xylu_tracefile *>(result);
}

int xylu_tracefile_changed(const xylu_tracefile *tf)
{
    if (!tf || !tf->map)
        return 0;
    if (xylu::map_guard_hit(tf->map))
        return 1;
    struct stat st;
    if (tf->fd < 0 || fstat(tf->fd, &st) != 0)
        return 0;
    return (uint64_t)st.st_size != (uint64_t)tf->size;
}

void xylu_unload_tracefile(xylu_tracefile *tf)
{
    if (!tf)
        return;
    xylui_kernel_thread_cache_reset();
    xylui_pairs_forget(tf);
    release(tf);
}

namespace {

// Frees a trace record and everything it holds (complete or not).
void release(xylu_tracefile *tf)
{
    if (tf->reader)
        xyl_reader_end(tf->reader);
    if (tf->map) {
        xylu::map_guard_remove(tf->map);
        if (munmap(const_cast<void *>(tf->map), tf->size) != 0)
            fail(1, 0, msg("Could not munmap tracefile %s"), tf->path ? tf->path : "");
    }
    if (tf->fd >= 0)
        close(tf->fd);
    xylui_funcname_unload(tf);
    if (tf->tables_initialised) {
        table_desc &pd = tf->tables[XYLU_TAB_PROBES];
        auto *probes = static_cast<xylu_probe *>(pd.data);
        for (size_t i = 0; i < pd.count; ++i) {
            free(probes[i].name);
            for (int32_t k = 0; k < probes[i].data_count; ++k) {
                free(probes[i].fields[k].name);
                free(probes[i].fields[k].type_name);
            }
            free(probes[i].fields);
        }
        table_desc &td = tf->tables[XYLU_TAB_THREADS];
        auto *threads = static_cast<xylu_thread *>(td.data);
        for (size_t i = 0; i < td.capacity; ++i)
            free(threads[i].name);
        xylu::free_tables(tf);
    }
    free(tf->matrix);
    free(tf->sparse_keys);
    free(tf->sparse_counts);
    free(tf->desc_buffer);
    free(tf->desc_scratch);
    free(tf->path);
    free(tf);
}

// The merged-file contract on times: every probe type has "time_delta",
// every schedule type "time_base", and the times never decrease.
void fail_no_time_delta(const xylu_tracefile *tf, xyl_handle_t rec)
{
    const char *type = xyl_get_type_name(rec);
    fail(0, 0, msg("%s: probe type %s has no time_delta slot"), tf->path, type ? type : "(null)");
}

void fail_no_time_base(const xylu_tracefile *tf, xyl_handle_t sched)
{
    const char *type = xyl_get_type_name(sched);
    fail(0, 0, msg("%s: schedule type %s has no time_base slot"), tf->path, type ? type : "(null)");
}

void fail_time_back(const xylu_tracefile *tf, int64_t event)
{
    fail(0, 0, msg("%s: event %lld is earlier than event %lld before it: event times go backwards in file order"),
         tf->path, (long long)event, (long long)event - 1);
}

// The first record after the file header whose type is exactly
// "xyl_merge_info", with its three totals. False with the result to give
// when there is none or its totals cannot be right for the file.
bool read_merge_info(xylu_tracefile *tf, int *result)
{
    xyl_handle_t info = 0;
    for (xyl_handle_t h = xyl_get_next_record(xyl_get_file_header(tf->reader)); h;
         h = xyl_get_next_record(h)) {
        const char *name = xyl_get_type_name(h);
        if (name && strcmp(name, "xyl_merge_info") == 0) {
            info = h;
            break;
        }
    }
    xyl_handle_t probes = info ? xyl_get_slot_named(info, "total_probes") : 0;
    xyl_handle_t threads = info ? xyl_get_slot_named(info, "total_threads") : 0;
    xyl_handle_t events = info ? xyl_get_slot_named(info, "total_events") : 0;
    if (!probes || !threads || !events) {
        fail(0, 0, msg("%s: not a merged trace (no merge information)"), tf->path);
        *result = XYLU_LOAD_REFUSED;
        return false;
    }
    int32_t tp = xyl_get_int32(probes), tt = xyl_get_int32(threads), te = xyl_get_int32(events);
    // The totals are uint32 slots read as int32: a negative one, one whose
    // + 1 overflows, or more than the file's bytes can hold are refused.
    // Every probe type takes at least 16 bytes and every event 8; a vid
    // needs no record of its own (ranks without events), so the threads
    // may exceed the file's records by the vids a job can have.
    uint64_t size = tf->size;
    if (tp < 0 || tt < 0 || te < 0 || tp == INT32_MAX || tt == INT32_MAX || te == INT32_MAX ||
        (uint64_t)tp > size / 16 || (uint64_t)te > size / 8 || (uint64_t)tt > size / 8 + 65536) {
        fail(0, 0,
             msg("%s: the merge information's totals (probes %d, threads %d, events %d) "
                 "do not fit a file of %llu bytes"),
             tf->path, tp, tt, te, (unsigned long long)size);
        *result = XYLU_LOAD_FAILED;
        return false;
    }
    tf->total_probes = tp;
    tf->total_threads = tt;
    tf->total_events = te;
    return true;
}

// Step 3: every record after the header. 1 for a sound trace, -2 for a
// record of a kind that is not taken or a trace without events, 0 for a
// damaged one.
int parse_records(load_state &s)
{
    xylu_tracefile *tf = s.tf;
    int kind = 0;
    xyl_handle_t sched = 0;
    xyl_handle_t h = xyl_get_file_header(tf->reader);
    while ((h = xyl_get_next_record_info(h, &kind, &sched)) != 0) {
        switch (kind) {
        case XYL_KIND_ARRAY:
        case XYL_KIND_STRING:
        case XYL_KIND_TYPE:
            continue;
        case XYL_KIND_STRUCT:
            if (!sched)
                continue;
            if (int r = parse_event(s, h, sched); r != 1)
                return r;
            continue;
        default:
            fail(0, 0, msg("%s: illegal record at %lx (%d)"), tf->path,
                 (unsigned long)(uintptr_t)xyl_get_raw(h), kind);
            return -2;
        }
    }
    if (tf->tables[XYLU_TAB_EVENTS].count == 0) {
        fail(0, 0, msg("%s: the trace holds no events"), tf->path);
        return -2;
    }
    return 1;
}

int parse_event(load_state &s, xyl_handle_t rec, xyl_handle_t sched)
{
    xylu_tracefile *tf = s.tf;
    size_t index = tf->tables[XYLU_TAB_EVENTS].count;

    // The schedule record: the events of a thread share one while they can.
    if (sched != s.sched.record)
        s.sched = schedule_of(s.scheds, sched);

    // The probe: records of one type share the upper half of their handle.
    uint64_t type_key = rec >> 32;
    if (type_key != s.last_type) {
        const probe_entry *found = s.probes.find(type_key);
        if (!found) {
            int32_t delta_slot = -1;
            xylu_probe *p = make_probe(s, rec, &delta_slot);
            if (!p)
                return 0;
            if (delta_slot < 0) {
                fail_no_time_delta(tf, rec);
                return 0;
            }
            found = s.probes.insert(type_key, probe_entry{p, delta_slot});
        }
        s.last_type = type_key;
        s.last_probe = *found;
    }
    xylu_probe *probe = s.last_probe.probe;

    if (!s.sched.has_time_base) {
        fail_no_time_base(tf, sched);
        return 0;
    }

    // Time in ns, then ms relative to event 0 (both in 64-bit integers
    // first, so that the digits agree with the merge command's dump). The
    // times never decrease in file order: the walk and the pairing rely on
    // it. Compared in ns after event 0, so that the times in ms keep the
    // order too.
    uint32_t delta = (uint32_t)xyl_get_int32(xyl_get_slot_indexed(rec, s.last_probe.delta_slot));
    int64_t abs_ns = (int64_t)((uint64_t)s.sched.time_base + delta);
    if (index == 0) {
        tf->first_event_ns = abs_ns;
        tf->first_event_time = (double)abs_ns / 1e6;
    }
    int64_t rel_ns = (int64_t)((uint64_t)abs_ns - (uint64_t)tf->first_event_ns);
    if (index > 0 && rel_ns < s.prev_ns) {
        fail_time_back(tf, (int64_t)index);
        return 0;
    }
    s.prev_ns = rel_ns;
    double time = (double)rel_ns / 1e6;

    // The thread of the vid.
    int32_t vid = s.sched.vid;
    if (vid > tf->total_threads) {
        fail(0, 0, "%s: %s", tf->path, msg("vid exceeds max size of thread table"));
        return 0;
    }
    if (vid < 1) {
        fail(0, 0, msg("%s: vid %d below 1"), tf->path, vid);
        return 0;
    }
    auto *threads = static_cast<xylu_thread *>(tf->tables[XYLU_TAB_THREADS].data);
    xylu_thread *thread = threads && threads[vid].vid == vid ? &threads[vid] : nullptr;
    if (!thread) {
        if (vid > tf->max_vid)
            tf->max_vid = vid;
        xylu_thread t{};
        t.name = xylu::must_strdup("???", "malloc:");
        t.vid = vid;
        t.yid = -1;
        t.start_time = -1.0;
        t.end_time = -1.0;
        thread = xylu::insert_thread(tf, &t);
    }

    // The event table is sized from total_events; one more event than it
    // holds is a damaged file.
    if (index >= tf->tables[XYLU_TAB_EVENTS].capacity && tf->tables[XYLU_TAB_EVENTS].data) {
        fail(0, 0, "%s: cannot grow table %d", tf->path, XYLU_TAB_EVENTS);
        return 0;
    }

    if (++probe->event_count > tf->max_events_per_probe)
        tf->max_events_per_probe = probe->event_count;
    if (++thread->event_count > tf->max_events_per_thread)
        tf->max_events_per_thread = thread->event_count;

    if (thread->start_time < 0.0) {
        thread->start_time = thread->end_time = time;
    } else if (thread->start_time > time) {
        thread->start_time = time;
    } else if (time > thread->end_time) {
        thread->end_time = time;
    }

    if (!s.vt) {
        size_t n = (size_t)tf->total_threads + 1;
        s.vt = static_cast<vtime_state *>(xylu::must_malloc(n * sizeof(vtime_state), "malloc:"));
        for (size_t i = 0; i < n; ++i)
            s.vt[i] = vtime_state{0.0, 0.0, 1};
    }
    vtime_state &v = s.vt[vid];
    if (v.first)
        v.first = 0;
    else
        v.accumulated += time - v.last;
    v.last = time;
    thread->elapsed_virtual_time = v.accumulated;

    int32_t cpu = s.sched.cpu;
    if (!s.have_cpu || cpu != s.last_cpu) {
        if (!s.cpus_seen.find(cpu)) {
            s.cpus_seen.insert(cpu, true);
            xylu::insert_cpu(tf, cpu);
        }
        s.last_cpu = cpu;
        s.have_cpu = true;
    }

    xylu_event e;
    e.record = rec;
    e.time = time;
    e.virtual_time = v.accumulated;
    e.index = (int32_t)index;
    e.color_state = 1;
    e.probe = probe;
    e.thread = thread;
    if (!xylu::insert_event(tf, &e)) {
        fail(0, 0, "%s: cannot grow table %d", tf->path, XYLU_TAB_EVENTS);
        return 0;
    }
    return 1;
}

// The time base, vid and cpu of a schedule record, from the records met
// lately or read now.
const sched_cache &schedule_of(sched_reader &r, xyl_handle_t sched)
{
    sched_cache &c = r.recent[(sched >> 2) % k_sched_slots];
    if (c.record == sched)
        return c;
    uint64_t key = sched >> 32;
    const sched_type *st = nullptr;
    for (const sched_type &t : r.types)
        if (t.key == key)
            st = &t;
    if (!st) {
        sched_type t;
        t.key = key;
        t.time_base = xyl_get_slot_index(sched, "time_base");
        t.vid = xyl_get_slot_index(sched, "vid");
        t.cpuid = xyl_get_slot_index(sched, "cpuid");
        const char *tid_type = xyl_get_type_name(xyl_get_slot_named(sched, "tid"));
        t.kernel = tid_type && strcmp(tid_type, "xyl_kthread_id") == 0;
        r.types.push_back(t);
        st = &r.types.back();
    }
    c.record = sched;
    c.has_time_base = st->time_base >= 0;
    c.time_base = st->time_base >= 0 ? xyl_get_int64(xyl_get_slot_indexed(sched, st->time_base)) : 0;
    c.vid = st->vid >= 0 ? xyl_get_int32(xyl_get_slot_indexed(sched, st->vid)) : 0;
    c.cpu = st->kernel && st->cpuid >= 0 ? xyl_get_int32(xyl_get_slot_indexed(sched, st->cpuid)) : 0;
    return c;
}

// A new probe for the type of event record rec, entered in the probe table
// and handed to the pairs; null (after a message) when the table is full.
xylu_probe *make_probe(load_state &s, xyl_handle_t rec, int32_t *delta_slot)
{
    xylu_tracefile *tf = s.tf;
    table_desc &d = tf->tables[XYLU_TAB_PROBES];
    if (d.data && d.count >= d.capacity) {
        fail(0, 0, "%s: cannot grow table %d", tf->path, XYLU_TAB_PROBES);
        return nullptr;
    }
    xyl_handle_t type = xyl_get_slot_indexed(rec, 0);
    xylu_probe p{};
    const char *name = xyl_get_chars(xyl_get_slot_named(type, "xyl_name"));
    p.name = xylu::must_strdup(name ? name : "", "malloc:");
    p.type_record = type;
    p.color = -2;
    p.tf = tf;
    xylu_probe *stored = xylu::insert_probe(tf, &p);
    if (!stored) {
        free(p.name);
        fail(0, 0, "%s: cannot grow table %d", tf->path, XYLU_TAB_PROBES);
        return nullptr;
    }
    build_fields(stored);
    xylui_pairs_add_probe(stored);
    *delta_slot = xyl_get_slot_index(rec, "time_delta");
    return stored;
}

// The data fields of a probe: the slots of its type after the tag and
// "time_delta", then its pseudo fields.
void build_fields(xylu_probe *p)
{
    xyl_handle_t names = xyl_get_slot_named(p->type_record, "xyl_slot_names");
    xyl_handle_t types = xyl_get_slot_named(p->type_record, "xyl_slot_types");
    int n = xyl_get_element_count(types);
    int real = n > 2 ? n - 2 : 0;
    int32_t pseudo = xylui_pseudo_data_count(p);
    p->pseudo_count = pseudo;
    p->data_count = real + pseudo;
    p->fields = static_cast<xylu_slot_info *>(
        xylu::must_calloc((size_t)p->data_count, sizeof(xylu_slot_info), "malloc:"));
    xylui_pseudo_probe_set_slot_info(p);
    for (int i = 2; i < n; ++i) {
        xyl_handle_t te = xyl_get_element(types, i);
        const char *fname = xyl_get_chars(xyl_get_element(names, i));
        const char *tname = xyl_type_get_name(te);
        xylu_slot_info &f = p->fields[i - 2];
        f.slot = i;
        f.kind = xyl_type_get_kind(te);
        f.name = xylu::must_strdup(fname ? fname : "", "malloc:");
        f.type_name = xylu::must_strdup(tname ? tname : "", "malloc:");
    }
}

// ---- The parse on several threads ------------------------------------------------
//
// A first walk, in one thread, finds the events (and the first record the
// loader does not take) and cuts them into chunks. Threads then parse the
// chunks: schedule values, times and the event table's entries, the probe
// types and cpus in order of first appearance within the chunk, and the
// first vid outside the thread table. Putting the chunks together in file
// order gives the probes and cpus in order of first appearance and the
// first failure of the file, as one pass meets them; counts, spans and
// virtual times come from a last walk over the event table in file order.
// The tables are the single pass's, entry for entry.

// What can be wrong with an event, in the order one pass finds it within
// the event.
enum {
    FAIL_NONE,
    FAIL_PROBES,
    FAIL_NO_TIME_DELTA,
    FAIL_NO_TIME_BASE,
    FAIL_TIME_BACK,
    FAIL_VID_HIGH,
    FAIL_VID_LOW,
    FAIL_EVENTS
};

// The first failure of a file: the earliest event, and of its failures the
// one found first.
struct failure_at {
    int kind = FAIL_NONE;
    int64_t event = INT64_MAX;
    int32_t vid = 0;
    xyl_handle_t record = 0;   // the event's record or schedule, for the message

    void consider(int k, int64_t e, int32_t v = 0, xyl_handle_t rec = 0)
    {
        if (e < event || (e == event && k < kind))
            *this = failure_at{k, e, v, rec};
    }
};

// A probe type as one chunk first meets it.
struct chunk_probe {
    uint64_t key;              // handle >> 32 of its events
    xyl_handle_t first_record;
    int32_t first_event;
    int32_t delta_slot;        // where "time_delta" is
    xylu_probe *probe;         // set when the chunks are put together
};

struct chunk {
    xyl_handle_t before;       // the record before its first event
    int32_t first_event;
    int32_t events;
    std::deque<chunk_probe> probes;   // in order of first appearance
    std::vector<int32_t> cpus;        // in order of first appearance
    failure_at failure;               // the first within the chunk
    int64_t first_ns = 0, last_ns = 0;   // times of its first and last event, after event 0
};

void parse_chunk(xylu_tracefile *tf, chunk &c)
{
    auto scheds = std::make_unique<sched_reader>();
    small_index<uint64_t, chunk_probe *> by_key;
    small_index<int32_t, bool> cpus_seen;
    uint64_t last_key = ~uint64_t(0);
    chunk_probe *last = nullptr;
    auto *threads = static_cast<xylu_thread *>(tf->tables[XYLU_TAB_THREADS].data);
    auto *events = static_cast<xylu_event *>(tf->tables[XYLU_TAB_EVENTS].data);
    int32_t last_cpu = 0;
    bool have_cpu = false;
    int kind = 0;
    xyl_handle_t sched = 0, h = c.before;
    for (int32_t done = 0; done < c.events && (h = xyl_get_next_record_info(h, &kind, &sched));) {
        if (kind != XYL_KIND_STRUCT || !sched)
            continue;
        int32_t i = c.first_event + done++;
        const sched_cache &sc = schedule_of(*scheds, sched);
        uint64_t key = h >> 32;
        if (key != last_key) {
            chunk_probe **found = by_key.find(key);
            if (found) {
                last = *found;
            } else {
                c.probes.push_back(chunk_probe{key, h, i, xyl_get_slot_index(h, "time_delta"), nullptr});
                last = &c.probes.back();
                by_key.insert(key, last);
            }
            last_key = key;
        }
        // A probe type without "time_delta" is found when the chunks are
        // put together; its events read the delta as 0 until then.
        uint32_t delta = last->delta_slot >= 0
                             ? (uint32_t)xyl_get_int32(xyl_get_slot_indexed(h, last->delta_slot))
                             : 0;
        if (!sc.has_time_base) {
            c.failure.consider(FAIL_NO_TIME_BASE, i, 0, sched);
            return;
        }
        int64_t abs_ns = (int64_t)((uint64_t)sc.time_base + delta);
        int64_t rel_ns = (int64_t)((uint64_t)abs_ns - (uint64_t)tf->first_event_ns);
        if (done == 1) {
            c.first_ns = rel_ns;
        } else if (rel_ns < c.last_ns) {
            c.failure.consider(FAIL_TIME_BACK, i);
            return;
        }
        c.last_ns = rel_ns;
        double time = (double)rel_ns / 1e6;
        int32_t vid = sc.vid;
        if (vid > tf->total_threads || vid < 1) {
            c.failure.consider(vid < 1 ? FAIL_VID_LOW : FAIL_VID_HIGH, i, vid);
            return;
        }
        if (!have_cpu || sc.cpu != last_cpu) {
            if (!cpus_seen.find(sc.cpu)) {
                cpus_seen.insert(sc.cpu, true);
                c.cpus.push_back(sc.cpu);
            }
            last_cpu = sc.cpu;
            have_cpu = true;
        }
        if ((size_t)i >= tf->tables[XYLU_TAB_EVENTS].capacity)
            continue;   // one event too many: only its probe and vid count
        xylu_event &e = events[i];
        e.record = h;
        e.time = time;
        e.virtual_time = 0.0;
        e.index = i;
        e.color_state = 1;
        // The chunk's probe until the chunks are put together.
        e.probe = reinterpret_cast<xylu_probe *>(last);
        e.thread = &threads[vid];
    }
}

int parse_records_parallel(load_state &s)
{
    xylu_tracefile *tf = s.tf;
    const int64_t capacity = (int64_t)xylu::get_table_growth_guess(tf, XYLU_TAB_EVENTS);

    // The first walk, in this thread: the chunks, the time of event 0, and
    // where the walk must stop (a record of a kind not taken, or one event
    // too many). Each chunk goes to the threads as soon as the walk has
    // passed its end.
    xylu::grow_table(tf, XYLU_TAB_EVENTS);
    xylu::grow_table(tf, XYLU_TAB_THREADS);
    std::vector<chunk> chunks;
    chunks.reserve((size_t)(capacity / g_chunk_events) + 2);   // never moves
    std::mutex lock;
    std::condition_variable ready;
    size_t published = 0;
    bool walked = false;
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (;;) {
            size_t k = next.fetch_add(1);
            {
                std::unique_lock<std::mutex> l(lock);
                ready.wait(l, [&] { return k < published || walked; });
                if (k >= published)
                    return;
            }
            parse_chunk(tf, chunks[k]);
        }
    };
    int nthreads = g_parse_threads > 0 ? g_parse_threads
                                       : (int)std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (int t = 0; t < nthreads; ++t)
        pool.emplace_back(work);
    auto publish = [&](size_t count, bool done) {
        std::lock_guard<std::mutex> l(lock);
        published = count;
        walked = done;
        ready.notify_all();
    };

    int64_t n = 0;
    bool illegal = false, too_many = false;
    int illegal_kind = 0;
    const void *illegal_raw = nullptr;
    int kind = 0;
    xyl_handle_t sched = 0, prev = xyl_get_file_header(tf->reader), h = prev;
    for (; (h = xyl_get_next_record_info(prev, &kind, &sched)) != 0; prev = h) {
        if (kind == XYL_KIND_ARRAY || kind == XYL_KIND_STRING || kind == XYL_KIND_TYPE ||
            (kind == XYL_KIND_STRUCT && !sched))
            continue;
        if (kind != XYL_KIND_STRUCT) {
            illegal = true;
            illegal_kind = kind;
            illegal_raw = xyl_get_raw(h);
            break;
        }
        if (n == capacity + 1)
            break;   // the event after the last that fits is looked at, no more
        if (n == capacity)
            too_many = true;
        if (n == 0) {
            const sched_cache &sc = schedule_of(s.scheds, sched);
            int32_t slot = xyl_get_slot_index(h, "time_delta");
            uint32_t delta = slot >= 0 ? (uint32_t)xyl_get_int32(xyl_get_slot_indexed(h, slot)) : 0;
            tf->first_event_ns = (int64_t)((uint64_t)sc.time_base + delta);
            tf->first_event_time = (double)tf->first_event_ns / 1e6;
        }
        if (n % g_chunk_events == 0) {
            if (!chunks.empty())
                publish(chunks.size(), false);
            chunks.push_back(chunk{prev, (int32_t)n, 0, {}, {}, {}, 0, 0});
        }
        chunks.back().events++;
        ++n;
    }
    publish(chunks.size(), true);
    for (std::thread &t : pool)
        t.join();

    // The first failure in file order: within one event, in the order of
    // the failure kinds (the probe table fills before the time delta is
    // looked at, ..., and all before the event table).
    failure_at failure;
    {
        std::unordered_map<uint64_t, bool> seen;
        for (const chunk &c : chunks) {
            bool found = false;
            for (const chunk_probe &p : c.probes) {
                if (seen.count(p.key))
                    continue;
                if ((int64_t)seen.size() == (int64_t)tf->total_probes + 1) {
                    failure.consider(FAIL_PROBES, p.first_event);
                    found = true;
                    break;
                }
                if (p.delta_slot < 0) {
                    failure.consider(FAIL_NO_TIME_DELTA, p.first_event, 0, p.first_record);
                    found = true;
                    break;
                }
                seen.emplace(p.key, true);
            }
            if (found)
                break;
        }
    }
    for (size_t k = 0; k < chunks.size(); ++k) {
        const chunk &c = chunks[k];
        // Across the chunks: a chunk's first event after the one before.
        // (When the chunk before failed, its failure comes first.)
        if (k > 0 && c.events > 0 && c.first_ns < chunks[k - 1].last_ns)
            failure.consider(FAIL_TIME_BACK, c.first_event);
        if (c.failure.kind != FAIL_NONE)
            failure.consider(c.failure.kind, c.failure.event, c.failure.vid, c.failure.record);
    }
    if (too_many)
        failure.consider(FAIL_EVENTS, capacity);
    if (illegal && n <= failure.event) {
        fail(0, 0, msg("%s: illegal record at %lx (%d)"), tf->path, (unsigned long)(uintptr_t)illegal_raw,
             illegal_kind);
        return -2;
    }
    switch (failure.kind) {
    case FAIL_PROBES:
        fail(0, 0, "%s: cannot grow table %d", tf->path, XYLU_TAB_PROBES);
        return 0;
    case FAIL_NO_TIME_DELTA:
        fail_no_time_delta(tf, failure.record);
        return 0;
    case FAIL_NO_TIME_BASE:
        fail_no_time_base(tf, failure.record);
        return 0;
    case FAIL_TIME_BACK:
        fail_time_back(tf, failure.event);
        return 0;
    case FAIL_VID_HIGH:
        fail(0, 0, "%s: %s", tf->path, msg("vid exceeds max size of thread table"));
        return 0;
    case FAIL_VID_LOW:
        fail(0, 0, msg("%s: vid %d below 1"), tf->path, failure.vid);
        return 0;
    case FAIL_EVENTS:
        fail(0, 0, "%s: cannot grow table %d", tf->path, XYLU_TAB_EVENTS);
        return 0;
    }
    if (n == 0) {
        fail(0, 0, msg("%s: the trace holds no events"), tf->path);
        return -2;
    }

    // The probes and cpus in order of first appearance.
    std::unordered_map<uint64_t, xylu_probe *> probes;
    small_index<int32_t, bool> cpus;
    for (chunk &c : chunks) {
        for (chunk_probe &p : c.probes) {
            auto it = probes.find(p.key);
            if (it == probes.end()) {
                int32_t delta_slot;
                xylu_probe *made = make_probe(s, p.first_record, &delta_slot);
                if (!made)
                    return 0;
                it = probes.emplace(p.key, made).first;
            }
            p.probe = it->second;
        }
        for (int32_t cpu : c.cpus)
            if (!cpus.find(cpu)) {
                cpus.insert(cpu, true);
                xylu::insert_cpu(tf, cpu);
            }
    }

    // Counts, spans and virtual times in file order.
    tf->tables[XYLU_TAB_EVENTS].count = (size_t)n;
    auto *events = static_cast<xylu_event *>(tf->tables[XYLU_TAB_EVENTS].data);
    auto *threads = static_cast<xylu_thread *>(tf->tables[XYLU_TAB_THREADS].data);
    size_t nvt = (size_t)tf->total_threads + 1;
    s.vt = static_cast<vtime_state *>(xylu::must_malloc(nvt * sizeof(vtime_state), "malloc:"));
    for (size_t i = 0; i < nvt; ++i)
        s.vt[i] = vtime_state{0.0, 0.0, 1};
    for (int64_t i = 0; i < n; ++i) {
        xylu_event &e = events[i];
        xylu_probe *probe = reinterpret_cast<chunk_probe *>(e.probe)->probe;
        e.probe = probe;
        if (++probe->event_count > tf->max_events_per_probe)
            tf->max_events_per_probe = probe->event_count;
        xylu_thread *thread = e.thread;
        int32_t vid = (int32_t)(thread - threads);
        if (thread->vid != vid) {
            if (vid > tf->max_vid)
                tf->max_vid = vid;
            thread->name = xylu::must_strdup("???", "malloc:");
            thread->vid = vid;
            thread->yid = -1;
            thread->start_time = -1.0;
            thread->end_time = -1.0;
            tf->tables[XYLU_TAB_THREADS].count++;
        }
        if (++thread->event_count > tf->max_events_per_thread)
            tf->max_events_per_thread = thread->event_count;
        double time = e.time;
        if (thread->start_time < 0.0) {
            thread->start_time = thread->end_time = time;
        } else if (thread->start_time > time) {
            thread->start_time = time;
        } else if (time > thread->end_time) {
            thread->end_time = time;
        }
        vtime_state &v = s.vt[vid];
        if (v.first)
            v.first = 0;
        else
            v.accumulated += time - v.last;
        v.last = time;
        thread->elapsed_virtual_time = v.accumulated;
        e.virtual_time = v.accumulated;
    }
    return 1;
}

// Lanes: threads in vid order; a lane takes, after its first thread, each
// later thread that starts strictly after the lane's end so far.
void give_lanes(xylu_tracefile *tf)
{
    std::vector<xylu_thread *> order;
    for (int32_t v = 1; v < tf->thread_count; ++v)
        if (tf->thread_table[v].vid == v)
            order.push_back(&tf->thread_table[v]);
    int32_t lane = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i]->yid != -1)
            continue;
        order[i]->yid = ++lane;
        double end = order[i]->end_time;
        for (size_t j = i + 1; j < order.size(); ++j) {
            if (order[j]->yid == -1 && order[j]->start_time > end) {
                order[j]->yid = lane;
                end = order[j]->end_time;
            }
        }
    }
    tf->lane_count = lane;
}

// The counts of events by probe and thread, from the event table.
void count_by_probe_and_thread(xylu_tracefile *tf)
{
    int32_t columns = 0;
    for (int32_t v = 1; v < tf->thread_count; ++v)
        if (tf->thread_table[v].vid == v)
            tf->thread_table[v].column = columns++;
    tf->thread_columns = columns;
    uint64_t cells = (uint64_t)tf->probe_count * (uint64_t)columns;
    if (cells <= k_dense_matrix_limit) {
        tf->matrix = static_cast<int32_t *>(xylu::must_calloc(cells, sizeof(int32_t), "malloc:"));
        for (int32_t i = 0; i < tf->event_count; ++i) {
            const xylu_event &e = tf->event_table[i];
            tf->matrix[(size_t)e.probe->index * (size_t)columns + (size_t)e.thread->column]++;
        }
        return;
    }
    std::vector<uint64_t> keys((size_t)tf->event_count);
    for (int32_t i = 0; i < tf->event_count; ++i) {
        const xylu_event &e = tf->event_table[i];
        keys[(size_t)i] = (uint64_t)e.probe->index << 32 | (uint32_t)e.thread->column;
    }
    std::sort(keys.begin(), keys.end());
    size_t distinct = 0;
    for (size_t i = 0; i < keys.size(); ++i)
        if (i == 0 || keys[i] != keys[i - 1])
            ++distinct;
    tf->sparse_keys = static_cast<uint64_t *>(xylu::must_malloc(distinct * sizeof(uint64_t), "malloc:"));
    tf->sparse_counts = static_cast<int32_t *>(xylu::must_calloc(distinct, sizeof(int32_t), "malloc:"));
    size_t k = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && keys[i] != keys[i - 1])
            ++k;
        tf->sparse_keys[k] = keys[i];
        tf->sparse_counts[k]++;
    }
    tf->sparse_count = distinct;
}

}  // namespace
