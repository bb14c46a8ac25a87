// Loading the trace files of a job: the run order of the loading stages,
// the loading and parsing of each per-process file, post-processing of the
// merge tables, and the remote copy and removal of trace files.
#include "scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <libintl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "clock.h"
#include "files.h"
#include "ksyms.h"
#include "main.h"
#include "map.h"
#include "outfile.h"
#include "systable.h"
#include "tag.h"
#include "table.h"

// ---------------------------------------------------------------------------
// Run order of the loading stages
// ---------------------------------------------------------------------------

int vardoverbose = 0;
int g_clockfile_used = 0;

static double s_now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1000.0 + (double)ts.tv_nsec / 1000000.0;
}

std::string entry_host(const std::string &entry)
{
    return entry.substr(0, entry.find(':'));
}

bool entry_split(const std::string &entry, std::string &host, std::string &path)
{
    size_t colon = entry.find(':');
    if (colon == std::string::npos)
        return false;
    host = entry.substr(0, colon);
    path = entry.substr(colon + 1);
    return true;
}

void load_tracefiles(int n, const std::vector<std::string> &list)
{
    vardoverbose = getenv("VARDOVERBOSE") != nullptr;
    add_synthetic_probes();

    // A clock file that is one of the job's trace files is not one.
    int clock_ok = 1;
    g_clockfile_used = 0;
    if (g_clockfilename) {
        clock_ok = !clock_file_is_trace_file() && clock_open_file(g_clockfilename);
        g_clockfile_used = clock_ok;
    }

    std::vector<std::string> local_paths;
    if (copy_tracefiles(n, list, local_paths) < 0)
        return;

    printf("Loading tracefiles...\n");
    fflush(stdout);

    double start = s_now_ms();
    load_tracefile_list(n, list, local_paths);
    local_paths.clear();
    if (vardoverbose)
        printf("load time = %.0f\n", s_now_ms() - start);

    if (get_table_size(TABLE_EVENTS) > 0) {
        ignore_rank = 1;
        post_process_tracefile();
        ignore_rank = 0;
        if (!clock_ok)
            fprintf(stderr, "Could not find or open %s - no time adjustment was done.\n",
                    g_clockfilename);
    }
}

// ---------------------------------------------------------------------------
// Loading and parsing per-process files
// ---------------------------------------------------------------------------
//
// Each file is mapped and stays mapped until the process ends: the entries
// made from it refer to its records through reader handles. The reader is
// never ended for the same reason. The parse caches what is the same for
// many events: per schedule record its time base, ids and thread, per probe
// type the positions of the slots the parse reads, so that the per-event
// work is a few slot reads and hash lookups.
//
// The files of a run are loaded on several threads at once, one file per
// thread at a time, each into its own part of the event table. What a
// file's parse finds for the shared tables (probes, threads, thread-state
// copies, input types) and what it has to say are kept with the file and
// entered in file order once every file is parsed, so that the tables,
// the messages and a failure are those of loading the files one after the
// other. With VARDOVERBOSE, whose lines follow each event, the files are
// loaded one after the other.

int warnedaboutwrap = 0;
int g_events_lost = 0;
std::vector<std::string> g_loaded_tracefiles;

xyl_handle_t g_time_delta_type = 0;
xyl_handle_t g_k_sched_type = 0;
xyl_handle_t g_u_sched_type = 0;
xyl_handle_t pvt_state_type = 0;
xyl_handle_t pvt_ktid_type = 0;
xyl_handle_t pvt_string_type = 0;
xyl_handle_t pvt_name_array = 0;

namespace {

// What the parse needs of one schedule record.
struct sched_info {
    int64_t time_base;
    int32_t tid;    // the int32 slot "tid" (the kernel thread id of a kernel schedule)
    int32_t lwpid;
    int32_t thread; // index of its thread in the file's threads
};

// What the parse needs of one probe type, found once per type.
struct event_type_info {
    int delta_index;   // slot "time_delta"
    int delta_offset;  // its byte offset in the record when it is 32 bits wide, else -1
    int thread_state;  // the probe's name begins with "thread_state"
    int state_index;   // thread_state: slot "state", or -1
    int tid_index;     // thread_state: first slot after time_delta named "tid...", or -1
};

// The last lookups by handle, in front of a map: a handle's entry in the
// map does not move, and most lookups are of a handle seen a moment ago.
template <typename V> struct recent_cache {
    static constexpr size_t SIZE = 256;
    xyl_handle_t key[SIZE] = {};
    const V *value[SIZE] = {};
    static size_t at(xyl_handle_t h) { return (size_t)((h * 0x9E3779B97F4A7C15ULL) >> 56); }
    const V *find(xyl_handle_t h) const
    {
        size_t i = at(h);
        return key[i] == h && h ? value[i] : nullptr;
    }
    void put(xyl_handle_t h, const V *v)
    {
        size_t i = at(h);
        key[i] = h;
        value[i] = v;
    }
};

// A thread of one file: its ids (the rank and host are the file's).
struct file_thread_key {
    int32_t tid, ktid, pid;
    bool operator==(const file_thread_key &o) const
    {
        return tid == o.tid && ktid == o.ktid && pid == o.pid;
    }
};
struct file_thread_hash {
    size_t operator()(const file_thread_key &k) const
    {
        uint64_t h = ((uint64_t)(uint32_t)k.tid << 32 | (uint32_t)k.ktid) * 0x9e3779b97f4a7c15ULL;
        h ^= (uint64_t)(uint32_t)k.pid * 0xc2b2ae3d27d4eb4fULL;
        return (size_t)(h ^ (h >> 29));
    }
};

// One input file being loaded, with all that its parse keeps.
struct file_load {
    size_t index = 0;            // in the run's file order
    std::string path;
    int32_t rank = 0;
    int32_t host = -1;
    bool buffered = false;       // messages kept for file order, not printed

    const uint8_t *map = nullptr, *map_end = nullptr;
    xyl_reader_t reader = nullptr;
    int64_t count = 0;           // its event records
    bool parse = false;          // mapped, begun and counted: to be parsed
    bool loaded = false;         // goes into g_loaded_tracefiles

    std::vector<std::pair<FILE *, std::string>> said;  // messages, in order
    bool failed = false;
    std::string failure;         // what fail prints after the command name

    event_rec *room = nullptr;   // its part of the event table, count entries
    int64_t used = 0;
    std::vector<event_rec> spill;      // events beyond the room
    std::vector<event_rec> synthetic;  // thread-state copies
    std::vector<probe_rec> probes;
    std::vector<thread_rec> threads;   // first seen first; events note the position
    std::unordered_map<file_thread_key, int32_t, file_thread_hash> thread_index;
    std::vector<int32_t> thread_map;   // position in threads -> thread table index

    int64_t lasttime = 0;
    int wrapped = 0;
    // The earliest and latest event times (copies included), once an event
    // is loaded: the run's times must lie within 2^63 ns of each other.
    bool timed = false;
    int64_t first_time = 0, last_time = 0;
    // The names of the file's types other than probe types: each names one
    // type, and no probe type may carry one of them.
    std::unordered_set<std::string_view> type_names;
    // The schedule types whose slots are checked (by their handles' upper
    // half), and the last one.
    std::unordered_set<uint32_t> sched_types;
    uint32_t last_sched_type = 0;
    clock_cursor cursor;
    std::unordered_map<xyl_handle_t, sched_info> sched_cache;
    std::unordered_map<xyl_handle_t, event_type_info> type_cache;
    recent_cache<sched_info> recent_sched;
    recent_cache<event_type_info> recent_type;
    // The event being parsed and its schedule record's entry.
    xyl_handle_t parsed_event = 0;
    const sched_info *parsed_sched = nullptr;

    // Input types as this file shows them first.
    xyl_handle_t time_delta_type = 0, k_sched_type = 0, u_sched_type = 0;
    xyl_handle_t state_type = 0, ktid_type = 0, string_type = 0, name_array = 0;
};

// The earliest and latest event times of the files entered so far.
bool s_run_timed = false;
int64_t s_run_first = 0, s_run_last = 0;

// The file this thread parses; s_outside stands in for calls made outside a
// load (from the main thread only).
thread_local file_load *t_file = nullptr;
file_load s_outside;

inline file_load &s_cur()
{
    return t_file ? *t_file : s_outside;
}

// The vid last seen for a user thread of (host, pid, lwpid).
struct vid_key {
    int32_t host, pid, lwpid;
    bool operator==(const vid_key &o) const
    {
        return host == o.host && pid == o.pid && lwpid == o.lwpid;
    }
};
// An open-addressing table: it is read or written for every event, and
// holds few keys (one per light-weight process of a job).
struct vid_map {
    struct entry {
        vid_key key;
        int32_t vid;
        bool full;
    };
    std::vector<entry> slots;
    size_t used = 0;

    static size_t hash(const vid_key &k)
    {
        uint64_t h = ((uint64_t)(uint32_t)k.pid << 32 | (uint32_t)k.lwpid) * 0x9e3779b97f4a7c15ULL;
        h ^= (uint64_t)(uint32_t)k.host * 0xc2b2ae3d27d4eb4fULL;
        return (size_t)(h ^ (h >> 29));
    }
    // The vid of a key, 0 when none.
    int32_t find(const vid_key &k) const
    {
        if (slots.empty())
            return 0;
        size_t mask = slots.size() - 1;
        for (size_t i = hash(k) & mask; slots[i].full; i = (i + 1) & mask)
            if (slots[i].key == k)
                return slots[i].vid;
        return 0;
    }
    void set(const vid_key &k, int32_t vid)
    {
        if (2 * (used + 1) > slots.size())
            grow();
        size_t mask = slots.size() - 1;
        size_t i = hash(k) & mask;
        while (slots[i].full && !(slots[i].key == k))
            i = (i + 1) & mask;
        if (!slots[i].full)
            used++;
        slots[i] = entry{k, vid, true};
    }
    void grow()
    {
        std::vector<entry> old;
        old.swap(slots);
        slots.assign(old.empty() ? 64 : old.size() * 2, entry{{0, 0, 0}, 0, false});
        used = 0;
        for (const entry &e : old)
            if (e.full)
                set(e.key, e.vid);
    }
};
vid_map s_lwpid2vid;

// The vid rule for an event on light-weight process lwpid of a thread.
inline int32_t s_thread_vid(int32_t host, int32_t pid, int32_t kernel, int32_t vid, int32_t lwpid)
{
    vid_key key{host, pid, lwpid};
    if (!kernel) {
        s_lwpid2vid.set(key, vid);
        return vid;
    }
    if (pid == 0 && lwpid == 0)
        return vid;
    int32_t seen = s_lwpid2vid.find(key);
    return seen != 0 ? seen : vid;
}

[[noreturn]] void s_bad_file(const char *what);
void s_say(FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
std::string s_error_in(const std::string &path, const char *what);
bool s_starts_with(const char *s, const char *prefix);
const sched_info &s_schedule(xyl_handle_t schedule);
const event_type_info &s_event_type(xyl_handle_t record);
void s_parse_event(xyl_handle_t handle, xyl_handle_t schedule);
void s_record_type(xyl_handle_t *remembered, xyl_handle_t value);
void s_check_slot_names(const char *type, xyl_handle_t names);
void s_check_record_slots(xyl_handle_t record, const char *type);
[[noreturn]] void s_two_slots_named(const char *type, const char *slot);
void s_check_probe_names(const file_load &f);
void s_check_sched_type(xyl_handle_t schedule);
void s_check_slot_type(const char *type, const char *slot, xyl_handle_t slot_type);
bool s_is_uint32(xyl_handle_t type);
int s_root_size(xyl_handle_t type);
void s_check_builtin_name(xyl_handle_t type, const char *name);
int64_t s_event_time(int64_t base, int64_t delta, bool subtract = false);
void s_note_time(file_load &f, int64_t time);
void s_add_event(file_load &f, const event_rec &entry);
void s_map_file(file_load &f);
void s_begin_file(file_load &f, const void *map, size_t size, int64_t events_before);
void s_parse_records(file_load &f);
void s_commit_file(file_load &f);
void s_insert_threads(file_load &f);
void s_place_events(file_load &f, event_rec *to);
void s_add_rest(file_load &f);
void s_finish_file(file_load &f);
void s_load_one(file_load &f);
void s_load_files(std::vector<file_load> &files);

}  // namespace

void load_one_tracefile(const char *path)
{
    tag_boot();  // the built-in types, which the parse tells input types from
    file_load f;
    f.path = path;
    f.rank = clock_get_rank();
    f.host = table_get_host();
    s_load_one(f);
}

void load_tracefile_list(int n, const std::vector<std::string> &list,
                         const std::vector<std::string> &local_paths)
{
    tag_boot();  // the built-in types, which the parse tells input types from
    std::vector<file_load> files;
    for (int i = 0; i < n; i++) {
        clock_set_rank(i);
        int32_t host = table_set_host(entry_host(list[(size_t)i]).c_str());
        if ((size_t)i < local_paths.size()) {
            file_load &f = files.emplace_back();
            f.index = files.size() - 1;
            f.path = local_paths[(size_t)i];
            f.rank = i;
            f.host = host;
        }
    }
    s_load_files(files);
}

void parse_file(const void *map, const struct stat *st, const char *path)
{
    tag_boot();  // the built-in types, which the parse tells input types from
    file_load f;
    f.path = path;
    f.rank = clock_get_rank();
    f.host = table_get_host();
    file_load *outer = t_file;
    t_file = &f;
    s_begin_file(f, map, (size_t)st->st_size, get_table_size(TABLE_EVENTS));
    t_file = outer;
    s_finish_file(f);
}

void parse_record(xyl_handle_t handle)
{
    int kind = xyl_get_kind(handle);
    if (kind < XYL_KIND_ARRAY || kind > XYL_KIND_TYPE) {
        // The file offset stands for the address: it names the place in the
        // file whatever the width of addresses.
        const uint8_t *raw = static_cast<const uint8_t *>(xyl_get_raw(handle));
        const uint8_t *map = s_cur().map;
        unsigned where = raw && map ? (unsigned)(raw - map) : 0;
        char what[64];
        snprintf(what, sizeof what, gettext("illegal record at %x (%d)"), where, kind);
        s_bad_file(what);
    }
    if (kind == XYL_KIND_STRUCT) {
        if (xyl_get_tag_arg(handle))
            parse_event_record(handle);
        return;
    }
    if (kind == XYL_KIND_TYPE) {
        // The meta type's name must be exactly that of probe types: a
        // shortened or empty name is some other type.
        const char *meta = xyl_get_type_name(handle);
        if (meta && strcmp(meta, "xyl_probe_type") == 0) {
            parse_probe_record(handle);
        } else if (const char *name = xyl_type_get_name(handle)) {
            s_check_builtin_name(handle, name);
            if (!s_cur().type_names.insert(name).second) {
                std::string what = std::string("two types named ") + name;
                s_bad_file(what.c_str());
            }
        }
    }
}

void parse_probe_record(xyl_handle_t handle)
{
    const char *name = xyl_get_chars(xyl_get_slot_named(handle, "xyl_name"));
    if (!name)
        s_bad_file("probe type without a name");
    probe_rec probe;
    probe.name = std::string(name);
    xyl_handle_t string_slot = xyl_get_slot_named(handle, "xyl_string");
    probe.attributes = xyl_get_chars(string_slot);

    file_load &f = s_cur();
    if (!f.string_type && string_slot) {
        f.string_type = xyl_get_type(string_slot);
        f.name_array = xyl_type_get_base(xyl_get_type(xyl_get_slot_named(handle, "xyl_slot_names")));
    }

    probe.type_record = handle;
    probe.replaced_by = nullptr;
    probe.synthetic_id = 0;
    parse_probe_data_record(handle, s_starts_with(name, "thread_state"), &probe);
    if (t_file)
        f.probes.push_back(std::move(probe));
    else
        insert_probe(probe);
}

void parse_probe_data_record(xyl_handle_t handle, int thread_state_flag, probe_rec *probe)
{
    xyl_handle_t names = xyl_get_slot_named(handle, "xyl_slot_names");
    xyl_handle_t types = xyl_get_slot_named(handle, "xyl_slot_types");
    if (!names || !types)
        s_bad_file("probe type without its slot lists");
    int count = xyl_get_element_count(types);
    const char *probe_name = probe->name ? probe->name->c_str() : "";
    s_check_slot_names(probe_name, names);
    // Every event record is written as its tag word and time_delta first.
    const char *tag_type = xyl_type_get_name(xyl_get_element(types, 0));
    const char *delta_name = xyl_get_chars(xyl_get_element(names, 1));
    if (count < 2 || !tag_type || strcmp(tag_type, "xyl_probe_event") != 0 || !delta_name ||
        strcmp(delta_name, "time_delta") != 0) {
        std::string what = std::string("probe type ") + probe_name +
                           " does not begin with its tag and time_delta";
        s_bad_file(what.c_str());
    }
    if (!s_is_uint32(xyl_get_element(types, 1))) {
        std::string what = std::string("time_delta of probe type ") + probe_name +
                           " is not a 32-bit unsigned integer";
        s_bad_file(what.c_str());
    }
    probe->slots.clear();
    // Positions 0 and 1 are the tag and "time_delta".
    for (int j = 2; j < count; j++) {
        const char *slot_name = xyl_get_chars(xyl_get_element(names, j));
        xyl_handle_t type = xyl_get_element(types, j);
        s_check_slot_type(probe_name, slot_name, type);
        if (!slot_name)
            continue;  // an unnamed slot cannot be copied by name
        if (thread_state_flag && !s_starts_with(slot_name, "state"))
            continue;
        if (!type)
            s_bad_file("probe slot without a type");
        const char *type_name = xyl_type_get_name(type);
        slot_rec slot;
        slot.name = slot_name;
        slot.type_name = type_name ? type_name : "";
        slot.kind = xyl_type_get_kind(type);
        slot.type = type;
        slot.source = j;
        probe->slots.push_back(std::move(slot));
    }
}

void parse_event_record(xyl_handle_t handle)
{
    s_parse_event(handle, xyl_get_tag_arg(handle));
}

namespace {

void s_parse_event(xyl_handle_t handle, xyl_handle_t schedule)
{
    file_load &f = s_cur();
    const sched_info &sched = s_schedule(schedule);
    const event_type_info &type = s_event_type(handle);
    f.parsed_event = handle;
    f.parsed_sched = &sched;

    uint32_t delta;
    const uint8_t *raw = static_cast<const uint8_t *>(xyl_get_raw(handle));
    if (type.delta_offset >= 0 && f.time_delta_type && raw && raw >= f.map && raw < f.map_end &&
        f.map_end - raw >= type.delta_offset + 4) {
        const uint8_t *p = raw + type.delta_offset;
        delta = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    } else {
        xyl_handle_t delta_slot = xyl_get_slot_indexed(handle, type.delta_index);
        if (!f.time_delta_type)
            f.time_delta_type = xyl_get_type(delta_slot);
        delta = (uint32_t)xyl_get_int32(delta_slot);
    }
    int64_t t = s_event_time(sched.time_base, delta);
    if (vardoverbose)
        printf("\nlooking for time %30.6f\n", (double)t * 1e-9);

    if (!f.wrapped) {
        if (f.lasttime == 0 || f.lasttime <= t) {
            f.lasttime = t;
        } else {
            s_say(stdout, "%s", gettext("\nMaximum file size reached - some events have been lost.\n"));
            f.wrapped = 1;
        }
    }

    int64_t adjustment = clock_get_adjustment(t, f.rank, f.cursor);
    event_rec entry;
    entry.time = s_event_time(t, adjustment, true);
    if (vardoverbose)
        printf("   adjusting time %lld to %lld\n", (long long)adjustment, (long long)entry.time);
    entry.record = handle;
    entry.vid = -1;
    entry.lwpid = sched.lwpid;
    entry.host = (int16_t)f.host;
    entry.load_thread = sched.thread;

    event_rec copy;
    int state = 0;
    if (!type.thread_state || !is_thread_state_event(&entry, &copy, &state)) {
        s_add_event(f, entry);
        return;
    }
    switch (state) {
    case 8:  // WAIT_CPU: the thread itself waits: a thread_runnable event
        entry.synthetic_id = 1;
        entry.filtered = 0;
        entry.field1 = nullptr;
        s_add_event(f, entry);
        break;
    case 0:  // USER and SYSTEM describe the other thread: the copy goes to it
    case 1:
        s_note_time(f, copy.time);
        f.synthetic.push_back(copy);
        break;
    default:
        s_say(stdout, "\n Unexpected state for thread\n");
        s_add_event(f, entry);
        break;
    }
}

// Into the file's part of the event table, or past it.
inline void s_add_event(file_load &f, const event_rec &entry)
{
    s_note_time(f, entry.time);
    if (f.used < f.count)
        f.room[f.used++] = entry;
    else
        f.spill.push_back(entry);
}

}  // namespace

int is_thread_state_event(event_rec *event, event_rec *copy, int *state)
{
    file_load &f = s_cur();
    const event_type_info &type = s_event_type(event->record);
    if (!type.thread_state)
        return 0;
    xyl_handle_t state_slot = type.state_index >= 0
                                  ? xyl_get_slot_indexed(event->record, type.state_index)
                                  : 0;
    s_record_type(&f.state_type, state_slot);
    *state = (uint8_t)xyl_get_int8(state_slot);
    event->field1 = get_ustate_name(*state);
    event->filtered = 1;

    if (type.tid_index < 0)
        return 0;
    xyl_handle_t tid_slot = xyl_get_slot_indexed(event->record, type.tid_index);
    s_record_type(&f.ktid_type, tid_slot);
    int32_t other = xyl_get_int32(tid_slot);
    const sched_info &sched = event->record == f.parsed_event && f.parsed_sched
                                  ? *f.parsed_sched
                                  : s_schedule(xyl_get_tag_arg(event->record));
    if (other == sched.tid)
        return 0;

    *copy = *event;
    // One nanosecond later, so that the copy sorts after the event it
    // follows; integer arithmetic keeps every time exact.
    copy->time = s_event_time(event->time, 1);
    copy->other_ktid = other;
    return 1;
}

void fill_in_thread_rec(xyl_handle_t schedule, thread_rec *rec)
{
    xyl_handle_t tid_slot = xyl_get_slot_named(schedule, "tid");
    xyl_handle_t lwpid_slot = xyl_get_slot_named(schedule, "lwpid");
    xyl_handle_t pid_slot = xyl_get_slot_named(schedule, "pid");
    if (!tid_slot || !lwpid_slot || !pid_slot)
        s_bad_file("schedule record without tid, lwpid or pid");
    int32_t value = xyl_get_int32(tid_slot);
    const char *type_name = xyl_get_type_name(schedule);
    // While a file is parsed, the types it shows; otherwise the run's.
    file_load *f = t_file;
    if (type_name && strcmp(type_name, "xyl_kernel_schedule") == 0) {
        rec->ktid = value;
        rec->tid = 0;
        rec->kernel = 1;
        xyl_handle_t &seen = f ? f->k_sched_type : g_k_sched_type;
        if (!seen)
            seen = xyl_get_type(schedule);
    } else {
        rec->tid = value;
        rec->ktid = 0;
        rec->kernel = 0;
        xyl_handle_t &seen = f ? f->u_sched_type : g_u_sched_type;
        if (!seen)
            seen = xyl_get_type(schedule);
    }
    rec->lwpid = xyl_get_int32(lwpid_slot);
    rec->pid = xyl_get_int32(pid_slot);
    rec->rank = ignore_rank ? 0 : f ? f->rank : clock_get_rank();
    rec->host = f ? f->host : table_get_host();
    rec->start = -1;
    rec->end = -1;
    rec->vid = -1;
    rec->last_sched_vid = -1;
}

void parse_thread_record(xyl_handle_t schedule)
{
    thread_rec rec;
    fill_in_thread_rec(schedule, &rec);
    insert_thread(rec);
}

thread_rec *find_thread_record(xyl_handle_t schedule, int32_t host)
{
    thread_rec rec;
    fill_in_thread_rec(schedule, &rec);
    rec.host = host;
    return get_matching_thread(rec);
}

void assign_thread_vid(event_rec *event)
{
    const thread_rec *t = event->thread;
    event->vid = s_thread_vid(t->host, t->pid, t->kernel, t->vid, event->lwpid);
}

namespace {

// A file the parse cannot handle: fatal, naming the file.
void s_bad_file(const char *what)
{
    fail(0, "%s", s_error_in(s_cur().path, what).c_str());
}

std::string s_error_in(const std::string &path, const char *what)
{
    const char *form = gettext("error in %s: %s");
    int len = snprintf(nullptr, 0, form, path.c_str(), what);
    std::string text(len > 0 ? (size_t)len : 0, '\0');
    if (len > 0)
        snprintf(text.data(), text.size() + 1, form, path.c_str(), what);
    return text;
}

// A message of the load: printed, or kept with the file for file order.
void s_say(FILE *stream, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    if (t_file && t_file->buffered) {
        va_list again;
        va_copy(again, ap);
        int len = vsnprintf(nullptr, 0, format, ap);
        std::string text(len > 0 ? (size_t)len : 0, '\0');
        if (len > 0)
            vsnprintf(text.data(), text.size() + 1, format, again);
        va_end(again);
        t_file->said.emplace_back(stream, std::move(text));
    } else {
        vfprintf(stream, format, ap);
    }
    va_end(ap);
}

bool s_starts_with(const char *s, const char *prefix)
{
    return strncmp(s, prefix, strlen(prefix)) == 0;
}

// Sets a remembered input type from the first value that shows it.
void s_record_type(xyl_handle_t *remembered, xyl_handle_t value)
{
    if (!*remembered && value)
        *remembered = xyl_get_type(value);
}

// A type's slots are found by name (a lookup finds the first of a name):
// a type that names two slots alike cannot be read or copied right.
// names: the array of its slot names.
void s_check_slot_names(const char *type, xyl_handle_t names)
{
    int n = xyl_get_element_count(names);
    for (int i = 1; i < n; i++) {
        const char *a = xyl_get_chars(xyl_get_element(names, i));
        for (int j = 0; a && j < i; j++) {
            const char *b = xyl_get_chars(xyl_get_element(names, j));
            if (b && strcmp(a, b) == 0)
                s_two_slots_named(type, a);
        }
    }
}

[[noreturn]] void s_two_slots_named(const char *type, const char *slot)
{
    std::string what = std::string("type ") + (type ? type : "") + " has two slots named " + slot;
    s_bad_file(what.c_str());
}

// The same for the slots of a record's type.
void s_check_record_slots(xyl_handle_t record, const char *type)
{
    int n = xyl_get_slot_count(record);
    for (int i = 1; i < n; i++) {
        const char *a = xyl_get_slot_name(record, i);
        for (int j = 0; a && j < i; j++) {
            const char *b = xyl_get_slot_name(record, j);
            if (b && strcmp(a, b) == 0)
                s_two_slots_named(type, a);
        }
    }
}

// Whether values of a type hold a record of a probe type: probe types are
// the types of events, and a copy of one as the type of a value would be a
// probe of the merged file that no event has and no total counts.
bool s_holds_probe_type(xyl_handle_t type, int depth)
{
    for (uint32_t steps = 0; xyl_type_get_base(type) && steps <= TAGDIR_MAX; steps++)
        type = xyl_type_get_base(type);
    if (!type || depth > 8)
        return false;
    const char *meta = xyl_get_type_name(type);
    if (meta && strcmp(meta, "xyl_probe_type") == 0)
        return true;
    if (xyl_handle_t element = xyl_get_slot_named(type, "xyl_element_type"))
        return s_holds_probe_type(element, depth + 1);
    xyl_handle_t types = xyl_get_slot_named(type, "xyl_slot_types");
    for (int i = 1; types && i < xyl_get_element_count(types); i++)
        if (s_holds_probe_type(xyl_get_element(types, i), depth + 1))
            return true;
    return false;
}

// A slot of a probe or schedule type holds no record of a probe type.
void s_check_slot_type(const char *type, const char *slot, xyl_handle_t slot_type)
{
    if (slot_type && s_holds_probe_type(slot_type, 0)) {
        std::string what = std::string("slot ") + (slot ? slot : "") + " of type " +
                           (type ? type : "") + " holds a record of a probe type";
        s_bad_file(what.c_str());
    }
}

// A schedule type names each slot once and holds no record of a probe
// type; its ids are 32-bit integers and its time base is a 64-bit signed
// integer: the merged file's schedule records, of the first such type,
// hold the values read from those of every file.
void s_check_sched_type(xyl_handle_t schedule)
{
    const char *type = xyl_get_type_name(schedule);
    s_check_record_slots(schedule, type);
    xyl_handle_t types = xyl_get_slot_named(xyl_get_type(schedule), "xyl_slot_types");
    for (int i = 1; types && i < xyl_get_element_count(types); i++)
        s_check_slot_type(type, xyl_get_slot_name(schedule, i), xyl_get_element(types, i));
    for (const char *id : {"tid", "lwpid", "pid", "cpuid"}) {
        int i = xyl_get_slot_index(schedule, id);
        if (i < 0)
            continue;
        xyl_handle_t t = xyl_get_element(types, i);
        int kind = xyl_type_get_kind(t);
        if ((kind != XYL_KIND_INT32 && kind != XYL_KIND_UINT32) || s_root_size(t) != 4) {
            std::string what = std::string("slot ") + id + " of type " + (type ? type : "") +
                               " is not a 32-bit integer";
            s_bad_file(what.c_str());
        }
    }
    xyl_handle_t base = xyl_get_slot_named(schedule, "time_base");
    if (base && (xyl_type_get_kind(xyl_get_type(base)) != XYL_KIND_INT64 ||
                 tag_scalar_width(base) != 8)) {
        std::string what = std::string("time_base of type ") + (type ? type : "") +
                           " is not a 64-bit signed integer";
        s_bad_file(what.c_str());
    }
}

// Once a file is walked: no probe type carries the name of another type of
// the file (the merged file finds types by name), and every event's type is
// one of the probe types read (the events are written with their probes; a
// damaged record can hide a probe type's record from the walk).
void s_check_probe_names(const file_load &f)
{
    std::unordered_set<xyl_handle_t> types;
    for (const probe_rec &probe : f.probes) {
        if (probe.name && f.type_names.count(*probe.name)) {
            std::string what = "probe type " + *probe.name + " has the name of another type";
            s_bad_file(what.c_str());
        }
        types.insert(probe.type_record);
    }
    for (const auto &[type, info] : f.type_cache) {
        if (!types.count(type)) {
            const char *name = xyl_type_get_name(type);
            std::string what = std::string("events of probe type ") + (name ? name : "") +
                               ", whose type record is damaged";
            s_bad_file(what.c_str());
        }
    }
}

// A type that carries the name of a built-in type is taken for that
// built-in in the merged file, and the built-ins describe how every type
// record reads: it must be the built-in, in kind, meta type, base or
// element, size, properties and slots.
void s_check_builtin_name(xyl_handle_t type, const char *name)
{
    tag_t *builtin = tag_find_builtin(name);
    if (!builtin)
        return;
    auto same_name = [](xyl_handle_t t, const tag_t *b) {
        const char *n = t ? xyl_type_get_name(t) : nullptr;
        return b ? n && strcmp(n, b->name) == 0 : !t;
    };
    // An array of type records against the tags they should name.
    auto same_types = [&](xyl_handle_t array, auto tag_of, size_t count) {
        if (xyl_get_element_count(array) != (int)count)
            return false;
        for (size_t i = 0; i < count; i++)
            if (!same_name(xyl_get_element(array, (int)i), tag_of(i)))
                return false;
        return true;
    };
    bool same = xyl_type_get_kind(type) == builtin->kind &&
                same_name(xyl_get_type(type), builtin->meta);
    const char *meta = builtin->meta ? builtin->meta->name : "";
    if (same && strcmp(meta, "xyl_derived_type") == 0)
        same = same_name(xyl_type_get_base(type), builtin->base);
    if (same && strcmp(meta, "xyl_array_type") == 0)
        same = same_name(xyl_get_slot_named(type, "xyl_element_type"), builtin->base);
    if (same && strcmp(meta, "xyl_scalar_type") == 0)
        same = (uint32_t)xyl_get_int32(xyl_get_slot_named(type, "xyl_type_size")) ==
               builtin->tag_size;
    if (same)
        same = same_types(xyl_get_slot_named(type, "xyl_properties"),
                          [&](size_t i) { return builtin->props[i]; }, builtin->props.size());
    if (same && (strcmp(meta, "xyl_array_type") == 0 || strcmp(meta, "xyl_struct_type") == 0))
        same = same_types(xyl_get_slot_named(type, "xyl_slot_types"),
                          [&](size_t i) { return builtin->slots[i].slot_tag; },
                          builtin->slots.size());
    if (same && strcmp(meta, "xyl_struct_type") == 0) {
        xyl_handle_t names = xyl_get_slot_named(type, "xyl_slot_names");
        for (size_t i = 0; same && names && i < builtin->slots.size(); i++) {
            const char *n = xyl_get_chars(xyl_get_element(names, (int)i));
            const char *want = builtin->slots[i].name;
            same = want ? n && strcmp(n, want) == 0 : true;
        }
    }
    if (!same) {
        std::string what = std::string("type ") + name + " is not the built-in type of its name";
        s_bad_file(what.c_str());
    }
}

// Whether a type's values are 32-bit unsigned integers and stay so when the
// type is copied into the merged file: its root is 4 bytes wide, and the
// first type of its derived chain that carries the name of a built-in type
// is taken for that built-in there, so that built-in must be xyl_uint32 or
// derive from it.
bool s_is_uint32(xyl_handle_t type)
{
    if (!xyl_is_type(type) || xyl_type_get_kind(type) != XYL_KIND_UINT32)
        return false;
    bool named = false;
    for (uint32_t steps = 0; type && steps <= TAGDIR_MAX; steps++) {
        const char *name = xyl_type_get_name(type);
        tag_t *builtin = name && !named ? tag_find_builtin(name) : nullptr;
        if (builtin && tag_get_base(builtin) != &g_uint32_tag)
            return false;
        named = named || builtin;
        xyl_handle_t base = xyl_type_get_base(type);
        if (!base)
            return named && s_root_size(type) == 4;
        type = base;
    }
    return false;
}

// The size of the values of a type: its root's xyl_type_size (0 for a root
// without one).
int s_root_size(xyl_handle_t type)
{
    for (uint32_t steps = 0; xyl_type_get_base(type) && steps <= TAGDIR_MAX; steps++)
        type = xyl_type_get_base(type);
    return xyl_get_int32(xyl_get_slot_named(type, "xyl_type_size"));
}

// base + delta (or base - delta), an event time in ns; a time beyond
// 64 bits is refused.
inline int64_t s_event_time(int64_t base, int64_t delta, bool subtract)
{
    int64_t t;
    if (subtract ? __builtin_sub_overflow(base, delta, &t) : __builtin_add_overflow(base, delta, &t))
        s_bad_file("event time beyond the 64-bit range of nanoseconds");
    return t;
}

// The file's earliest and latest event times.
inline void s_note_time(file_load &f, int64_t time)
{
    if (!f.timed) {
        f.timed = true;
        f.first_time = f.last_time = time;
    } else if (time < f.first_time) {
        f.first_time = time;
    } else if (time > f.last_time) {
        f.last_time = time;
    }
}

// The schedule record's time base and ids; its thread enters the file's
// threads the first time the record is seen.
const sched_info &s_schedule(xyl_handle_t schedule)
{
    file_load &f = s_cur();
    if (const sched_info *known = f.recent_sched.find(schedule))
        return *known;
    auto it = f.sched_cache.find(schedule);
    if (it == f.sched_cache.end()) {
        uint32_t type = (uint32_t)(schedule >> 32);
        if (type != f.last_sched_type) {
            if (f.sched_types.insert(type).second)
                s_check_sched_type(schedule);
            f.last_sched_type = type;
        }
        xyl_handle_t base = xyl_get_slot_named(schedule, "time_base");
        if (!base)
            s_bad_file("schedule record without time_base");
        sched_info info;
        info.time_base = xyl_get_int64(base);
        info.tid = xyl_get_int32(xyl_get_slot_named(schedule, "tid"));
        info.lwpid = xyl_get_int32(xyl_get_slot_named(schedule, "lwpid"));
        thread_rec rec;
        fill_in_thread_rec(schedule, &rec);
        auto known = f.thread_index.emplace(file_thread_key{rec.tid, rec.ktid, rec.pid},
                                            (int32_t)f.threads.size());
        if (known.second)
            f.threads.push_back(rec);
        info.thread = known.first->second;
        it = f.sched_cache.emplace(schedule, info).first;
    }
    f.recent_sched.put(schedule, &it->second);
    return it->second;
}

// The slot positions of an event's probe type. The type must be a probe
// type: an event of another type has no probe to be written with.
const event_type_info &s_event_type(xyl_handle_t record)
{
    file_load &f = s_cur();
    xyl_handle_t tag = xyl_get_type(record);  // the type its slot "xyl_tag" names
    if (const event_type_info *known = f.recent_type.find(tag))
        return *known;
    auto it = f.type_cache.find(tag);
    if (it == f.type_cache.end()) {
        const char *meta = tag ? xyl_get_type_name(tag) : nullptr;
        if (!meta || strcmp(meta, "xyl_probe_type") != 0)
            s_bad_file("event record whose type is not a probe type");
        event_type_info info;
        const char *name = xyl_get_chars(xyl_get_slot_named(tag, "xyl_name"));
        s_check_record_slots(record, name);
        info.delta_index = xyl_get_slot_index(record, "time_delta");
        if (info.delta_index < 0)
            s_bad_file("event record without time_delta");
        // The delta is written as it is read: only a 32-bit unsigned
        // integer holds every delta and keeps the merged file's times.
        xyl_handle_t delta = xyl_get_slot_indexed(record, info.delta_index);
        if (!s_is_uint32(xyl_get_type(delta)) || tag_scalar_width(delta) != 4) {
            std::string what = std::string("time_delta of probe type ") + (name ? name : "") +
                               " is not a 32-bit unsigned integer";
            s_bad_file(what.c_str());
        }
        info.delta_offset = xyl_get_slot_offset(record, info.delta_index);
        info.state_index = xyl_get_slot_index(record, "state");
        info.thread_state = name && s_starts_with(name, "thread_state");
        info.tid_index = -1;
        if (info.thread_state) {
            int n = xyl_get_slot_count(record);
            for (int i = info.delta_index + 1; i < n && info.tid_index < 0; i++) {
                const char *slot = xyl_get_slot_name(record, i);
                if (slot && s_starts_with(slot, "tid"))
                    info.tid_index = i;
            }
        }
        it = f.type_cache.emplace(tag, info).first;
    }
    f.recent_type.put(tag, &it->second);
    return it->second;
}

// Opens and maps the file. An empty file, or one of zeros only, is said
// and not parsed (the latter still counts as loaded).
void s_map_file(file_load &f)
{
    const char *path = f.path.c_str();
    int fd = open_input_file(path);
    if (fd == -2)
        fail(0, gettext("trace file %s is not a regular file"), path);
    if (fd < 0)
        fail(1, gettext("cannot open %s"), path);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        fail(1, gettext("fstat error on %s"), path);
    }
    if (st.st_size == 0) {
        s_say(stderr, gettext("%s: %s is empty\n"), g_cmdname, path);
        close(fd);
        return;
    }
    void *map = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        int saved = errno;
        close(fd);
        errno = saved;
        fail(1, gettext("mmap error on %s"), path);
    }
    close(fd);

    // The file is removed only once the merged file is in place
    // (g_loaded_tracefiles), so that a failed run loses no input.
    const uint8_t *bytes = static_cast<const uint8_t *>(map);
    size_t size = (size_t)st.st_size;
    size_t i = 0;
    while (i < size && bytes[i] == 0)
        i++;
    if (i == size) {
        s_say(stderr, gettext("%s: %s is an empty XYL file\n"), g_cmdname, path);
        munmap(map, size);
        f.loaded = true;
        return;
    }
    s_begin_file(f, map, size, -1);
    f.loaded = true;
}

// Begins the reader over the mapped file and counts its events. With
// events_before 0 or more, the count is checked against the table now.
void s_begin_file(file_load &f, const void *map, size_t size, int64_t events_before)
{
    const char *path = f.path.c_str();
    f.map = static_cast<const uint8_t *>(map);
    f.map_end = f.map + size;
    int rc = xyl_reader_begin(map, size, &f.reader);
    if (rc != 0)
        fail(0, gettext("error in %s: %s"), path, xyl_error_message(rc));

    if (vardoverbose) {
        printf("Counting events records...");
        fflush(stdout);
    }
    f.count = xyl_count_records(f.reader, XYL_KIND_STRUCT, 1);
    if (events_before >= 0 && f.count > INT32_MAX - events_before)
        fail(0, gettext("error in %s: %s"), path, "too many events");
    if (vardoverbose)
        printf("%s has %d events.\n", path, (int)f.count);
    f.parse = true;
}

// parse_record for every record; events straight from the walk, which has
// their schedule record at hand. The file's part of the event table is
// filled from its start.
void s_parse_records(file_load &f)
{
    if (!f.parse)
        return;
    event_fill_populate(f.room, f.count);
    if (vardoverbose) {
        printf("Creating internal tables... ");
        fflush(stdout);
    }
    int kind;
    xyl_handle_t tag;
    xyl_handle_t header = xyl_get_file_header(f.reader);
    for (xyl_handle_t h = xyl_get_next_record_info(header, &kind, &tag); h;
         h = xyl_get_next_record_info(h, &kind, &tag)) {
        if (kind == XYL_KIND_STRUCT && tag)
            s_parse_event(h, tag);
        else
            parse_record(h);
    }
    if (vardoverbose)
        printf("Done.\n");
    s_check_probe_names(f);
    // The caches hold this file's handles only.
    decltype(f.sched_cache)().swap(f.sched_cache);
    decltype(f.type_cache)().swap(f.type_cache);
}

// Enters what the file's parse found into the shared tables, in file order:
// its messages, its failure (which ends the run), probes and the input
// types it showed first. Its threads are entered as its events are placed.
void s_commit_file(file_load &f)
{
    for (const auto &[stream, text] : f.said)
        fputs(text.c_str(), stream);
    f.said.clear();
    if (f.failed)
        fail(0, "%s", f.failure.c_str());
    if (f.timed) {
        // Times are written and shown relative to the first event of the
        // run: every difference of two times must fit in 64 bits.
        int64_t first = s_run_timed ? std::min(s_run_first, f.first_time) : f.first_time;
        int64_t last = s_run_timed ? std::max(s_run_last, f.last_time) : f.last_time;
        int64_t span;
        if (__builtin_sub_overflow(last, first, &span))
            fail(0, "%s", s_error_in(f.path, "event times more than 2^63 ns apart").c_str());
        s_run_timed = true;
        s_run_first = first;
        s_run_last = last;
    }

    for (const probe_rec &probe : f.probes)
        insert_probe(probe);
    std::vector<probe_rec>().swap(f.probes);

    auto first = [](xyl_handle_t &run, xyl_handle_t file) {
        if (!run)
            run = file;
    };
    first(g_time_delta_type, f.time_delta_type);
    first(g_k_sched_type, f.k_sched_type);
    first(g_u_sched_type, f.u_sched_type);
    first(pvt_state_type, f.state_type);
    first(pvt_ktid_type, f.ktid_type);
    if (!pvt_string_type && f.string_type) {
        pvt_string_type = f.string_type;
        pvt_name_array = f.name_array;
    }
    warnedaboutwrap = f.wrapped;
    if (f.wrapped)
        g_events_lost = 1;
    if (f.loaded)
        g_loaded_tracefiles.push_back(f.path);
}

// The file's threads enter the thread table, in file order; a thread is
// numbered with the rank that saw it first.
void s_insert_threads(file_load &f)
{
    int rank = clock_get_rank();
    clock_set_rank(f.rank);
    f.thread_map.resize(f.threads.size());
    for (size_t k = 0; k < f.threads.size(); k++) {
        insert_thread(f.threads[k]);
        f.thread_map[k] = seen_thread(f.threads[k]);
    }
    clock_set_rank(rank);
    std::vector<thread_rec>().swap(f.threads);
    decltype(f.thread_index)().swap(f.thread_index);
}

// Once its threads are in the table: the file's events move to their place
// in the event table, at to (at or before their part), and note their
// thread by its index in the table rather than among the file's threads.
void s_place_events(file_load &f, event_rec *to)
{
    const std::vector<int32_t> &map = f.thread_map;
    auto renumber = [&](event_rec &e) {
        if (e.load_thread >= 0 && (size_t)e.load_thread < map.size())
            e.load_thread = map[(size_t)e.load_thread];
    };
    bool same = true;
    for (size_t k = 0; k < map.size() && same; k++)
        same = map[k] == (int32_t)k;
    if (!same || to != f.room) {
        // In order: an entry is written over entries already read.
        for (int64_t k = 0; k < f.used; k++) {
            event_rec e = f.room[k];
            if (!same)
                renumber(e);
            to[k] = e;
        }
    }
    f.room = to;
    if (!same) {
        for (event_rec &e : f.spill)
            renumber(e);
        for (event_rec &e : f.synthetic)
            renumber(e);
    }
}

// After the commit: the events past the file's part and its thread-state
// copies enter their tables.
void s_add_rest(file_load &f)
{
    for (const event_rec &e : f.spill)
        insert_event(e);
    for (const event_rec &e : f.synthetic)
        insert_synthetic_event(e);
    std::vector<event_rec>().swap(f.spill);
    std::vector<event_rec>().swap(f.synthetic);
}

// A begun file, parsed into a part of the event table of its own and
// entered, on the calling thread.
void s_finish_file(file_load &f)
{
    if (f.parse) {
        f.room = event_fill_begin(f.count);
        file_load *outer = t_file;
        t_file = &f;
        s_parse_records(f);
        t_file = outer;
    }
    s_insert_threads(f);
    s_place_events(f, f.room);
    event_fill_end(f.used);
    s_commit_file(f);
    s_add_rest(f);
}

// One file on the calling thread, start to end.
void s_load_one(file_load &f)
{
    file_load *outer = t_file;
    t_file = &f;
    s_map_file(f);
    if (f.parse && f.count > INT32_MAX - get_table_size(TABLE_EVENTS))
        fail(0, gettext("error in %s: %s"), f.path.c_str(), "too many events");
    t_file = outer;
    s_finish_file(f);
}

// ---- Loading on several threads --------------------------------------

// One stage over files 0 to limit, shared out among threads.
struct load_pool {
    std::vector<file_load> *files = nullptr;
    size_t limit = 0;
    void (*step)(file_load &) = nullptr;
    std::atomic<size_t> next{0};
    std::atomic<size_t> first_failed{SIZE_MAX};
    // The threads start once all are made: making one waits for the
    // process's memory map, which the others' page faults hold.
    std::atomic<bool> go{false};
};

// The placing of parsed files into the event table, in file order, each
// right after the one before: whichever thread finishes a file places the
// files that are ready, while the others go on parsing.
struct placing {
    std::mutex lock;
    std::vector<file_load> *files = nullptr;
    std::vector<char> parsed;
    size_t next = 0, limit = 0;
    bool busy = false;
    event_rec *to = nullptr;  // where the next file's events go
};
placing s_placing;

thread_local load_pool *t_pool = nullptr;

void s_file_parsed(file_load &f);
void s_parse_step(file_load &f);

// A failure on a loading thread: kept with its file, and the thread ends.
// The files after it are not needed: the run ends at the first failure.
void s_thread_failed(const std::string &message)
{
    file_load *f = t_file;
    load_pool *p = t_pool;
    if (!f || !p)
        abort();
    f->failed = true;
    f->failure = message;
    size_t seen = p->first_failed.load();
    while (f->index < seen && !p->first_failed.compare_exchange_weak(seen, f->index)) {
    }
    if (p->step == s_parse_step) {
        // Placing stops at this file.
        std::lock_guard<std::mutex> hold(s_placing.lock);
        s_placing.parsed[f->index] = 1;
    }
    pthread_exit(nullptr);
}

void *s_pool_thread(void *arg)
{
    load_pool &p = *static_cast<load_pool *>(arg);
    p.go.wait(false);
    t_pool = &p;
    set_thread_fail_hook(s_thread_failed);
    for (;;) {
        size_t i = p.next.fetch_add(1);
        if (i >= p.limit || i > p.first_failed.load())
            break;
        file_load &f = (*p.files)[i];
        t_file = &f;
        p.step(f);
        t_file = nullptr;
    }
    return nullptr;
}

// Runs step over files 0 to limit on threads of its own; the number of
// threads that ran (0: none could be made, nothing was done).
unsigned s_run_pool(std::vector<file_load> &files, size_t limit, void (*step)(file_load &))
{
    load_pool pool;
    pool.files = &files;
    pool.limit = limit;
    pool.step = step;
    unsigned want = (unsigned)std::min<size_t>({limit, processor_count(), 64});
    std::vector<pthread_t> threads;
    for (unsigned k = 0; k < want; k++) {
        pthread_t t;
        if (pthread_create(&t, nullptr, s_pool_thread, &pool) != 0)
            break;
        threads.push_back(t);
    }
    pool.go = true;
    pool.go.notify_all();
    for (pthread_t t : threads)
        pthread_join(t, nullptr);
    return (unsigned)threads.size();
}

// A file parsed: the files ready in file order are placed, unless another
// thread is placing them already. Nothing after a failed file is placed.
void s_file_parsed(file_load &f)
{
    placing &pl = s_placing;
    std::unique_lock<std::mutex> hold(pl.lock);
    pl.parsed[f.index] = 1;
    if (pl.busy)
        return;
    pl.busy = true;
    file_load *mine = t_file;
    while (pl.next < pl.limit && pl.parsed[pl.next]) {
        file_load &g = (*pl.files)[pl.next];
        if (g.failed) {
            pl.next = pl.limit;
            break;
        }
        hold.unlock();
        t_file = &g;  // a failure while placing is the placed file's
        s_insert_threads(g);
        s_place_events(g, pl.to);
        t_file = mine;
        hold.lock();
        pl.to += g.used;
        pl.next++;
    }
    pl.busy = false;
}

void s_parse_step(file_load &f)
{
    s_parse_records(f);
    s_file_parsed(f);
}

// The files of a run, each with its rank and host, loaded as if one after
// the other: on several threads unless VARDOVERBOSE asks for the lines of
// each event.
void s_load_files(std::vector<file_load> &files)
{
    size_t n = files.size();
    if (vardoverbose || n < 2) {
        for (file_load &f : files)
            s_load_one(f);
        return;
    }
    for (file_load &f : files)
        f.buffered = true;

    // Mapped, begun and counted.
    if (s_run_pool(files, n, s_map_file) == 0) {
        for (file_load &f : files) {
            f.buffered = false;
            s_load_one(f);
        }
        return;
    }
    size_t limit = n;
    for (size_t i = 0; i < n && limit == n; i++)
        if (files[i].failed)
            limit = i;

    // A part of the event table per file, in file order; a file whose
    // events pass the table's limit fails there.
    int64_t before = get_table_size(TABLE_EVENTS), total = 0;
    for (size_t i = 0; i < limit; i++) {
        file_load &f = files[i];
        if (!f.parse)
            continue;
        if (f.count > INT32_MAX - before - total) {
            f.failed = true;
            f.failure = s_error_in(f.path, "too many events");
            limit = i;
            break;
        }
        total += f.count;
    }
    event_rec *room = event_fill_begin(total);
    int64_t at = 0;
    for (size_t i = 0; i < limit; i++) {
        if (files[i].parse) {
            files[i].room = room + at;
            at += files[i].count;
        }
    }

    // Parsed and placed; without threads, here in file order, saying as it
    // goes.
    placing &pl = s_placing;
    pl.files = &files;
    pl.parsed.assign(limit, 0);
    pl.next = 0;
    pl.limit = limit;
    pl.busy = false;
    pl.to = room;
    if (s_run_pool(files, limit, s_parse_step) == 0) {
        for (size_t i = 0; i < limit; i++) {
            file_load &f = files[i];
            for (const auto &[stream, text] : f.said)
                fputs(text.c_str(), stream);
            f.said.clear();
            f.buffered = false;
            t_file = &f;
            s_parse_step(f);
            t_file = nullptr;
        }
    }

    // Entered in file order, up to the first failure, which ends the run.
    for (size_t i = 0; i < n && i <= limit; i++)
        s_commit_file(files[i]);
    event_fill_end(pl.to - room);
    pl.files = nullptr;
    std::vector<char>().swap(pl.parsed);
    for (file_load &f : files)
        s_add_rest(f);
}

}  // namespace

// ---------------------------------------------------------------------------
// Post-processing
// ---------------------------------------------------------------------------
//
// Between loading and writing: the synthetic probes that describe decoded
// slots, the folding of equal probes and unique names for different probes
// of one name, the thread-state copies moved to their threads, the sort by
// time, and per event its index, probe, thread, vid and decoded names.

namespace {

const char SYNTHETIC_ATTRIBUTES[] = "keys thread synthetic";

// The decoding an event gets, by the name of its probe type.
enum decode_kind : uint8_t {
    DECODE_NONE,
    DECODE_SYSCALL_START,
    DECODE_SYSCALL_END,
    DECODE_ADDRESS_FAULT,
    DECODE_STRATEGY,
    DECODE_THREAD_BLOCK,
};

// Probes by attribute string and by current name, each list in table
// order: they find the probes that a walk of the whole table would find.
std::unordered_map<std::string_view, std::vector<int>> s_by_attributes;
std::unordered_map<std::string, std::vector<int>> s_by_name;
int duplicate_probe_counter = 0;

probe_rec *s_syn[8];                    // the synthetic probes by id
// The probes whose decoded slots synthetic probes 3 to 7 describe, by the
// beginning of their names.
const struct {
    const char *prefix;
    int id;
} s_decoded_rows[] = {{"syscall_start", 3}, {"syscall_end", 4}, {"address_fault", 5},
                      {"strategy", 6}, {"thread_block", 7}};
// Probes by type record with their decoding, for the per-event lookup: an
// open-addressing table built once the probes are final.
struct probe_entry {
    xyl_handle_t type;  // 0: free
    probe_rec *probe;
    uint8_t decode;     // decode_kind
    // The positions of the slots decoded (the first and second decoded
    // slot), found at the first event: the records of a type share them.
    bool slots_known;
    int slot[2];
    // Where such a slot's value lies in the record and its width (1 or 4
    // bytes) when it is read as it is, else 0: the records of a type are
    // laid out alike.
    int raw_off[2];
    uint8_t raw_width[2];
};
std::vector<probe_entry> s_probe_index;
// The entries found last, by the upper half of an event record's handle
// (its reader and type), which all records of a type in a file share: the
// entry is then found without asking the reader for the type. A job of a
// few hundred files has some thousands of such pairs: the table has room
// for them all to stay.
struct entry_by_hi {
    uint32_t hi;
    const probe_entry *entry;
};
constexpr int ENTRY_BY_HI_BITS = 16;
constexpr size_t ENTRY_BY_HI_SIZE = size_t(1) << ENTRY_BY_HI_BITS;
std::vector<entry_by_hi> s_entry_by_hi;
// The place of a record's entry in s_entry_by_hi.
inline size_t s_entry_place(xyl_handle_t record)
{
    return ((uint32_t)(record >> 32) * 0x9E3779B1u) >> (32 - ENTRY_BY_HI_BITS);
}
std::unordered_map<xyl_handle_t, thread_rec *> s_thread_of_sched;
xyl_handle_t s_last_thread_sched = 0;
thread_rec *s_last_thread = nullptr;
int64_t s_time0 = 0;

// What the per-event steps read and write of a thread, kept close together
// by thread index: the thread table's entries are large and the events of
// a job visit its threads in no order. start and end go back to the thread
// table at the end.
struct thread_post {
    int64_t start, end;
    int32_t host, pid, vid, kernel;
};
std::vector<thread_post> s_thread_post;
// By the index of the thread that the loader noted for an event (one of
// its rank): the index of the thread that post-processing matches (the
// first of the same ids on the same host), -1 none.
std::vector<int32_t> s_post_thread_of;
thread_rec *s_thread_base = nullptr;
// The end of the event table while its events are processed.
const event_rec *s_events_end = nullptr;

int process_duplicate_probes(probe_rec *probe, void *arg);
void find_duplicate_probe(probe_rec *entry, probe_rec *current);
void rename_duplicate_probe(probe_rec *probe, int number);
int check_for_probes_to_filter(probe_rec *probe);
bool s_is_linked(const probe_rec *probe);
void probe_dup(probe_rec *real, probe_rec *synthetic, const std::vector<slot_rec> &extra);
int process_synthetic_event(event_rec *event, void *arg);
int process_event(event_rec *event, void *counter);
void assign_event_index(event_rec *event, int *counter);
const probe_entry *assign_event_probe(event_rec *event);
size_t assign_event_thread(event_rec *event);
size_t s_thread_index(const thread_rec *thread);
void assign_syscall_names(event_rec *event, const probe_entry *entry);
void assign_errno_names(event_rec *event, const probe_entry *entry);
void assign_fault_names(event_rec *event, const probe_entry *entry);
void assign_flag_names(event_rec *event, const probe_entry *entry);
void s_index_threads();
void s_finish_threads();
bool s_attributes_equal(const probe_rec *a, const probe_rec *b);
bool s_name_starts_with(const probe_rec *probe, const char *prefix);
slot_rec s_slot(const char *name, const char *type_name, int kind, xyl_handle_t type, int source);
void s_index_probes();
void s_set_name(probe_rec *probe, const std::string &name);
uint8_t s_decode_kind(const probe_rec *probe);
void s_index_probe_records();
const probe_entry *s_probe_entry(xyl_handle_t type);

}  // namespace

void add_one_synthetic_probe(const char *name, const char *attributes, int id,
                             int slot_count, const slot_rec *slots)
{
    probe_rec probe;
    if (name)
        probe.name = std::string(name);
    probe.attributes = attributes;
    probe.type_record = 0;
    probe.synthetic_id = id;
    probe.slots.assign(slots, slots + slot_count);
    insert_probe(probe);
}

void add_synthetic_probes()
{
    // The names of probes 1 and 2 are given when a thread_state probe is
    // linked to them; the others are filled from the probes they stand for.
    slot_rec runnable[] = {s_slot("tid", "xyl_kthread_id", XYL_KIND_UINT32, 0, 2)};
    slot_rec state[] = {s_slot("state", "xyl_microstate", XYL_KIND_UINT8, 0, 2),
                        s_slot("state_name", "xyl_string", XYL_KIND_STRING, 0, -1)};
    add_one_synthetic_probe(nullptr, SYNTHETIC_ATTRIBUTES, 1, 1, runnable);
    add_one_synthetic_probe(nullptr, SYNTHETIC_ATTRIBUTES, 2, 2, state);
    for (int id = 3; id <= 6; id++)
        add_one_synthetic_probe(nullptr, nullptr, id, 0, nullptr);
    if (g_ksyms_file_name)
        add_one_synthetic_probe(nullptr, nullptr, 7, 0, nullptr);
}

void post_process_tracefile()
{
    for (int id = 1; id <= 7; id++)
        s_syn[id] = get_syn_probe(id);

    s_index_probes();
    walk_probe_table(process_duplicate_probes, nullptr);
    decltype(s_by_attributes)().swap(s_by_attributes);
    decltype(s_by_name)().swap(s_by_name);

    // The synthetic copies join the event table behind the loaded events,
    // each file's in time order; in time order as one, they are one run
    // for the sort rather than one per file.
    int loaded = get_table_size(TABLE_EVENTS);
    walk_synthetic_event_table(process_synthetic_event, nullptr);
    sort_event_table_from(loaded);

    if (g_verbose) {
        printf("Sorting event table...\n");
        fflush(stdout);
    }
    double start = s_now_ms();
    sort_event_table();
    if (vardoverbose)
        printf("sort time = %.0f\n", s_now_ms() - start);

    if (g_verbose) {
        printf("Processing events...\n");
        fflush(stdout);
    }
    s_index_probe_records();
    s_index_threads();
    s_time0 = get_table_size(TABLE_EVENTS) > 0 ? get_event_by_index(0)->time : 0;
    int counter = 0;
    int events = get_table_size(TABLE_EVENTS);
    s_events_end = events > 0 ? get_event_by_index(0) + events : nullptr;
    walk_event_table(process_event, &counter);
    s_events_end = nullptr;
    s_finish_threads();
    decltype(s_thread_of_sched)().swap(s_thread_of_sched);
    std::vector<probe_entry>().swap(s_probe_index);
    std::vector<entry_by_hi>().swap(s_entry_by_hi);
    s_last_thread_sched = 0;
    s_last_thread = nullptr;
}

namespace {

int process_duplicate_probes(probe_rec *probe, void *)
{
    if (probe->replaced_by || probe->synthetic_id)
        return 0;
    if (check_for_probes_to_filter(probe)) {
        // A decoded probe's synthetic probe takes its attribute string: the
        // probes of other names that share it fold into the synthetic probe,
        // as they fold into the probe when they come first. Probes linked
        // to synthetic probes themselves are linked in their own turn.
        probe_rec *synthetic = probe->replaced_by;
        auto it = probe->attributes && synthetic->synthetic_id >= 3
                      ? s_by_attributes.find(probe->attributes)
                      : s_by_attributes.end();
        if (it != s_by_attributes.end()) {
            for (int i : it->second) {
                probe_rec *entry = get_probe_by_index(i);
                if (!entry->synthetic_id && !entry->replaced_by && !s_is_linked(entry))
                    entry->replaced_by = synthetic;
            }
        }
        return 0;
    }
    duplicate_probe_counter = 1;
    // Probes of the same name are renamed in table order, those of the same
    // attribute string folded into this one. The lists are copied: renaming
    // moves probes between name lists.
    std::vector<int> same_name = s_by_name[*probe->name];
    for (int i : same_name)
        find_duplicate_probe(get_probe_by_index(i), probe);
    if (probe->attributes) {
        auto it = s_by_attributes.find(probe->attributes);
        if (it != s_by_attributes.end()) {
            std::vector<int> same_attributes = it->second;
            for (int i : same_attributes)
                find_duplicate_probe(get_probe_by_index(i), probe);
        }
    }
    if (duplicate_probe_counter > 1)
        rename_duplicate_probe(probe, 1);
    return 0;
}

// Called for the probes that share the current probe's name or attribute
// string; each is folded or renamed at most once per current probe.
void find_duplicate_probe(probe_rec *entry, probe_rec *current)
{
    if (entry->synthetic_id || entry == current || entry->replaced_by)
        return;
    // A thread_state probe stands for the synthetic thread-state probes,
    // which its events are split into as they load: it is linked to them
    // in its turn, never folded into a probe of another name that shares
    // its attribute string.
    if (s_name_starts_with(entry, "thread_state") && !s_name_starts_with(current, "thread_state"))
        return;
    if (s_attributes_equal(entry, current)) {
        entry->replaced_by = current;
    } else if (entry->name && *entry->name == *current->name) {
        duplicate_probe_counter++;
        rename_duplicate_probe(entry, duplicate_probe_counter);
    }
}

void rename_duplicate_probe(probe_rec *probe, int number)
{
    char suffix[16];
    snprintf(suffix, sizeof suffix, "-%d", number);
    s_set_name(probe, *probe->name + suffix);
}

// Whether check_for_probes_to_filter links the probe to a synthetic probe.
bool s_is_linked(const probe_rec *probe)
{
    if (s_name_starts_with(probe, "thread_state"))
        return true;
    for (const auto &row : s_decoded_rows)
        if (s_name_starts_with(probe, row.prefix) && s_syn[row.id])
            return true;
    return false;
}

int check_for_probes_to_filter(probe_rec *probe)
{
    if (s_name_starts_with(probe, "thread_state")) {
        probe_rec *state = s_syn[2], *runnable = s_syn[1];
        if (!state->name) {
            // A trace without thread-state events shows the types only in
            // its probe type: the state slot and the other-thread slot.
            if (!pvt_state_type)
                for (const slot_rec &slot : probe->slots)
                    if (slot.name == "state")
                        pvt_state_type = slot.type;
            if (!pvt_ktid_type) {
                xyl_handle_t names = xyl_get_slot_named(probe->type_record, "xyl_slot_names");
                xyl_handle_t types = xyl_get_slot_named(probe->type_record, "xyl_slot_types");
                int n = xyl_get_element_count(types);
                for (int j = 2; j < n && !pvt_ktid_type; j++) {
                    const char *name = xyl_get_chars(xyl_get_element(names, j));
                    if (name && strncmp(name, "tid", 3) == 0)
                        pvt_ktid_type = xyl_get_element(types, j);
                }
            }
            if (!pvt_state_type || !pvt_ktid_type || !pvt_string_type)
                fail(0, "internal error: state/ktid are null");
            state->name = std::string("thread_state");
            for (slot_rec &slot : state->slots)
                slot.type = slot.name == "state" ? pvt_state_type : pvt_string_type;
            runnable->name = std::string("thread_runnable");
            runnable->slots[0].type = pvt_ktid_type;
        }
        probe->replaced_by = state;
        return 1;
    }

    for (const auto &row : s_decoded_rows) {
        if (!s_name_starts_with(probe, row.prefix) || !s_syn[row.id])
            continue;
        // A probe of this kind with the attribute string that a synthetic
        // probe of another kind took (one of the two names is damaged) folds
        // into that one: one attribute string, one probe.
        for (int id = 3; id <= 7; id++) {
            if (id != row.id && s_syn[id] && s_syn[id]->name && s_attributes_equal(s_syn[id], probe)) {
                probe->replaced_by = s_syn[id];
                return 1;
            }
        }
        std::vector<slot_rec> extra;
        switch (row.id) {
        case 3: extra = {s_slot("sys_name", "xyl_string", XYL_KIND_STRING, pvt_string_type, -1)}; break;
        case 4: extra = {s_slot("errno_name", "xyl_string", XYL_KIND_STRING, pvt_string_type, -1)}; break;
        case 5:
            extra = {s_slot("fault_type_name", "xyl_string", XYL_KIND_STRING, pvt_string_type, -1),
                     s_slot("access_name", "xyl_string", XYL_KIND_STRING, pvt_string_type, -2)};
            break;
        case 6: extra = {s_slot("flag_symbols", "xyl_string", XYL_KIND_STRING, pvt_string_type, -1)}; break;
        case 7: extra = {s_slot("stack_symbols", "xyl_name_array", XYL_KIND_ARRAY, pvt_name_array, -3)}; break;
        }
        probe_dup(probe, s_syn[row.id], extra);
        probe->replaced_by = s_syn[row.id];
        return 1;
    }
    return 0;
}

// The synthetic probe takes the real probe's name, attributes and slots,
// followed by the decoded slots; the last real probe of its kind wins.
void probe_dup(probe_rec *real, probe_rec *synthetic, const std::vector<slot_rec> &extra)
{
    synthetic->name = real->name;
    synthetic->attributes = real->attributes;
    synthetic->type_record = 0;
    synthetic->replaced_by = nullptr;
    synthetic->slots = real->slots;
    synthetic->slots.insert(synthetic->slots.end(), extra.begin(), extra.end());
}

int process_synthetic_event(event_rec *event, void *)
{
    thread_rec *thread = nullptr;
    if (event->other_ktid != 0)
        thread = get_thread_by_ktid(event->other_ktid, event->host);
    if (!thread) {
        printf("\nNonexistent thread for synthetic_event: ");
        printf("ktid: 0x%-8x", (unsigned)event->other_ktid);
        printf("...ignoring event\n");
        return 0;
    }
    event_rec moved = *event;
    moved.thread = thread;
    moved.lwpid = thread->lwpid;
    insert_event(moved);
    return 0;
}

int process_event(event_rec *event, void *counter)
{
    // The input records of the events that follow are read soon, and the
    // files of many ranks are read in turn: their records are brought in
    // ahead.
    // So are the probe entries that their records lead to: the place in
    // the table of entries by record handle first, then, half-way, the
    // entry found there.
    const int AHEAD = 16;
    if (s_events_end && s_events_end - event > AHEAD) {
        __builtin_prefetch(xyl_get_raw(event[AHEAD].record));
        __builtin_prefetch(&s_entry_by_hi[s_entry_place(event[AHEAD].record)]);
        const entry_by_hi &seen = s_entry_by_hi[s_entry_place(event[AHEAD / 2].record)];
        if (seen.entry)
            __builtin_prefetch(&seen.entry->decode);
    }
    assign_event_index(event, static_cast<int *>(counter));
    const probe_entry *entry = assign_event_probe(event);
    size_t t = assign_event_thread(event);
    if (t < s_thread_post.size()) {
        // assign_thread_vid, from the thread's compact copy.
        const thread_post &p = s_thread_post[t];
        event->vid = s_thread_vid(p.host, p.pid, p.kernel, p.vid, event->lwpid);
    } else {
        assign_thread_vid(event);
    }
    switch (entry ? entry->decode : (uint8_t)DECODE_NONE) {
    case DECODE_SYSCALL_START: assign_syscall_names(event, entry); break;
    case DECODE_SYSCALL_END: assign_errno_names(event, entry); break;
    case DECODE_ADDRESS_FAULT: assign_fault_names(event, entry); break;
    case DECODE_STRATEGY: assign_flag_names(event, entry); break;
    case DECODE_THREAD_BLOCK: assign_stack_names(event); break;
    default: break;
    }
    return 0;
}

void assign_event_index(event_rec *event, int *counter)
{
    event->index = (*counter)++;
}

// Sets the event's probe; the result is the probe's entry with the decoding
// its events get, or null for a synthetic probe.
const probe_entry *assign_event_probe(event_rec *event)
{
    if (event->synthetic_id) {
        event->probe = s_syn[event->synthetic_id];
        assert(event->probe);
        return nullptr;
    }
    // The record's type is the record its slot "xyl_tag" names. Every
    // event's type was checked to be a probe type when it was loaded.
    uint32_t hi = (uint32_t)(event->record >> 32);
    entry_by_hi &seen = s_entry_by_hi[s_entry_place(event->record)];
    const probe_entry *entry = seen.hi == hi && hi ? seen.entry : nullptr;
    if (!entry) {
        entry = s_probe_entry(xyl_get_type(event->record));
        if (!entry)
            fail(0, "internal error: no probe for event %d", event->index);
        seen = entry_by_hi{hi, entry};
    }
    event->probe = entry->probe;
    return entry;
}

// The index of a thread in the thread table, or the table's size for one
// outside it.
size_t s_thread_index(const thread_rec *thread)
{
    size_t threads = s_thread_post.size();
    uintptr_t at = (uintptr_t)thread, base = (uintptr_t)s_thread_base;
    if (!thread || !s_thread_base || at < base || (at - base) % sizeof(thread_rec) != 0)
        return threads;
    size_t index = (at - base) / sizeof(thread_rec);
    return index < threads ? index : threads;
}

// Sets the event's thread and its time span; the result is the thread's
// index, or the thread table's size for a thread outside it.
size_t assign_event_thread(event_rec *event)
{
    size_t threads = s_thread_post.size();
    if (!event->thread && event->load_thread >= 0 && (size_t)event->load_thread < threads) {
        // The thread the loader noted, when it is one of the event's host,
        // is the one that its schedule record leads to.
        int32_t t = s_post_thread_of[(size_t)event->load_thread];
        if (t >= 0 && s_thread_post[(size_t)t].host == event->host)
            event->thread = s_thread_base + t;
    }
    if (!event->thread) {
        // A schedule record belongs to one file and so to one host; the
        // cache of its thread is checked against the event's host all the
        // same.
        xyl_handle_t schedule = xyl_get_tag_arg(event->record);
        thread_rec *thread = nullptr;
        if (schedule == s_last_thread_sched) {
            thread = s_last_thread;
        } else {
            auto it = s_thread_of_sched.find(schedule);
            if (it != s_thread_of_sched.end())
                thread = it->second;
        }
        if (!thread || thread->host != event->host) {
            thread = find_thread_record(schedule, event->host);
            if (thread)
                s_thread_of_sched[schedule] = thread;
        }
        s_last_thread_sched = schedule;
        s_last_thread = thread;
        if (!thread)
            fail(0, "%s", gettext("internal error: broken thread table"));
        event->thread = thread;
    }
    int64_t elapsed = (int64_t)((uint64_t)event->time - (uint64_t)s_time0);
    size_t index = s_thread_index(event->thread);
    int64_t &start = index < threads ? s_thread_post[index].start : event->thread->start;
    int64_t &end = index < threads ? s_thread_post[index].end : event->thread->end;
    if (start == -1 || start > elapsed)
        start = elapsed;
    if (end == -1 || end < elapsed)
        end = elapsed;
    return index;
}

void s_index_threads()
{
    size_t n = (size_t)get_table_size(TABLE_THREADS);
    s_thread_base = get_thread_by_index(0);
    s_thread_post.resize(n);
    s_post_thread_of.assign(n, -1);
    for (size_t i = 0; i < n; i++) {
        const thread_rec *t = get_thread_by_index((int)i);
        s_thread_post[i] = thread_post{t->start, t->end, t->host, t->pid, t->vid, t->kernel};
        s_post_thread_of[i] = seen_thread(*t);  // ignore_rank is set
    }
}

void s_finish_threads()
{
    for (size_t i = 0; i < s_thread_post.size(); i++) {
        thread_rec *t = get_thread_by_index((int)i);
        t->start = s_thread_post[i].start;
        t->end = s_thread_post[i].end;
    }
    std::vector<thread_post>().swap(s_thread_post);
    std::vector<int32_t>().swap(s_post_thread_of);
    s_thread_base = nullptr;
}

// The positions of the slots of an entry's records that are decoded.
const int *s_decoded_slots(const probe_entry *entry, xyl_handle_t record, const char *first,
                           const char *second)
{
    probe_entry *e = const_cast<probe_entry *>(entry);
    if (!e->slots_known) {
        e->slot[0] = xyl_get_slot_index(record, first);
        e->slot[1] = second ? xyl_get_slot_index(record, second) : -1;
        bool fixed = xyl_get_kind(record) == XYL_KIND_STRUCT && xyl_get_raw(record);
        for (int k = 0; k < 2; k++) {
            e->raw_off[k] = -1;
            e->raw_width[k] = 0;
            if (!fixed || e->slot[k] < 0)
                continue;
            xyl_handle_t value = xyl_get_slot_indexed(record, e->slot[k]);
            int kind = xyl_type_get_kind(xyl_get_type(value));
            int width = tag_scalar_width(value);
            int off = xyl_get_slot_offset(record, e->slot[k]);
            if (off >= 0 && kind != XYL_KIND_FLOAT32 && (width == 1 || width == 4)) {
                e->raw_off[k] = off;
                e->raw_width[k] = (uint8_t)width;
            }
        }
        e->slots_known = true;
    }
    return e->slot;
}

// The value of decoded slot k of a record as the getter of width bytes (1:
// xyl_get_int8, 4: xyl_get_int32) gives it: read in place where the slot
// has that width.
int32_t s_decoded_value(const probe_entry *e, int k, xyl_handle_t record, int width)
{
    if (e->raw_width[k] == width) {
        if (const uint8_t *raw = static_cast<const uint8_t *>(xyl_get_raw(record))) {
            const uint8_t *p = raw + e->raw_off[k];
            if (width == 1)
                return (int8_t)p[0];
            return (int32_t)((uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]);
        }
    }
    xyl_handle_t value = xyl_get_slot_indexed(record, e->slot[k]);
    return width == 1 ? xyl_get_int8(value) : xyl_get_int32(value);
}

// The decoders read the slots by position (a slot the type lacks reads as
// 0, as by name).
void assign_syscall_names(event_rec *event, const probe_entry *entry)
{
    s_decoded_slots(entry, event->record, "sysnum", nullptr);
    event->field1 = get_sysname(s_decoded_value(entry, 0, event->record, 4));
    event->filtered = 1;
}

void assign_errno_names(event_rec *event, const probe_entry *entry)
{
    s_decoded_slots(entry, event->record, "errno", nullptr);
    event->field1 = get_errname(s_decoded_value(entry, 0, event->record, 4));
    event->filtered = 1;
}

void assign_fault_names(event_rec *event, const probe_entry *entry)
{
    s_decoded_slots(entry, event->record, "fault_type", "access");
    event->field1 = get_fault_name((uint8_t)s_decoded_value(entry, 0, event->record, 1));
    event->field2 = get_seg_access_name((uint8_t)s_decoded_value(entry, 1, event->record, 1));
    event->filtered = 1;
}

void assign_flag_names(event_rec *event, const probe_entry *entry)
{
    s_decoded_slots(entry, event->record, "flags", nullptr);
    event->field1 = get_flags_name((uint32_t)s_decoded_value(entry, 0, event->record, 4));
    event->filtered = 1;
}

bool s_attributes_equal(const probe_rec *a, const probe_rec *b)
{
    return a->attributes && b->attributes && strcmp(a->attributes, b->attributes) == 0;
}

bool s_name_starts_with(const probe_rec *probe, const char *prefix)
{
    return probe->name && probe->name->compare(0, strlen(prefix), prefix) == 0;
}

slot_rec s_slot(const char *name, const char *type_name, int kind, xyl_handle_t type, int source)
{
    slot_rec slot;
    slot.name = name;
    slot.type_name = type_name;
    slot.kind = kind;
    slot.type = type;
    slot.source = source;
    return slot;
}

void s_index_probes()
{
    int n = get_table_size(TABLE_PROBES);
    for (int i = 0; i < n; i++) {
        const probe_rec *p = get_probe_by_index(i);
        if (p->synthetic_id)
            continue;
        s_by_name[*p->name].push_back(i);
        if (p->attributes)
            s_by_attributes[p->attributes].push_back(i);
    }
}

// Renames a probe and moves it to the list of its new name, in table order.
void s_set_name(probe_rec *probe, const std::string &name)
{
    std::vector<int> &old = s_by_name[*probe->name];
    old.erase(std::remove(old.begin(), old.end(), probe->index), old.end());
    probe->name = name;
    std::vector<int> &list = s_by_name[name];
    list.insert(std::lower_bound(list.begin(), list.end(), probe->index), probe->index);
}

// Every bit of the handle mixed into the low bits (the files of a job hold
// their probe types at equal offsets: the handles differ in high bits only).
size_t s_probe_hash(xyl_handle_t type)
{
    uint64_t h = type;
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDULL;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ULL;
    return (size_t)(h ^ (h >> 33));
}

// The same probe for a type record as get_probe_by_record: the first in
// table order.
void s_index_probe_records()
{
    int probes = get_table_size(TABLE_PROBES);
    size_t size = 16;
    while (size < 2 * (size_t)probes)
        size *= 2;
    s_probe_index.assign(size, probe_entry{0, nullptr, DECODE_NONE, false, {-1, -1}, {-1, -1}, {0, 0}});
    s_entry_by_hi.assign(ENTRY_BY_HI_SIZE, entry_by_hi{0, nullptr});
    for (int i = 0; i < probes; i++) {
        probe_rec *p = get_probe_by_index(i);
        if (!p->type_record)
            continue;
        size_t at = s_probe_hash(p->type_record) & (size - 1);
        while (s_probe_index[at].type && s_probe_index[at].type != p->type_record)
            at = (at + 1) & (size - 1);
        if (!s_probe_index[at].type)
            s_probe_index[at] = probe_entry{p->type_record, p, s_decode_kind(p), false, {-1, -1}, {-1, -1}, {0, 0}};
    }
}

const probe_entry *s_probe_entry(xyl_handle_t type)
{
    size_t mask = s_probe_index.size() - 1;
    for (size_t at = s_probe_hash(type) & mask; s_probe_index[at].type; at = (at + 1) & mask)
        if (s_probe_index[at].type == type)
            return &s_probe_index[at];
    return nullptr;
}

// By the exact name of the probe type (a probe linked by a longer name is
// written with its synthetic probe but not decoded).
uint8_t s_decode_kind(const probe_rec *probe)
{
    if (!probe || !probe->type_record)
        return DECODE_NONE;
    const char *name = xyl_type_get_name(probe->type_record);
    if (!name)
        return DECODE_NONE;
    if (strcmp(name, "syscall_start") == 0)
        return DECODE_SYSCALL_START;
    if (strcmp(name, "syscall_end") == 0)
        return DECODE_SYSCALL_END;
    if (strcmp(name, "address_fault") == 0)
        return DECODE_ADDRESS_FAULT;
    if (strcmp(name, "strategy") == 0)
        return DECODE_STRATEGY;
    if (strcmp(name, "thread_block") == 0 && g_ksyms_file_name)
        return DECODE_THREAD_BLOCK;
    return DECODE_NONE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Remote copy, removal and process pool
// ---------------------------------------------------------------------------
// Trace files on other hosts are copied with the remote copy command into a
// private folder before loading; after the merged file is in place their
// sources are removed through the remote shell. The commands are build
// settings (XYL_RCP, XYL_RSH) of the same calling form as rcp and rsh.
// Children run from argument vectors through a small polling pool, never
// through a local command interpreter.

#ifndef XYL_RCP
#define XYL_RCP "/usr/bin/rcp"
#endif
#ifndef XYL_RSH
#define XYL_RSH "/usr/bin/rsh"
#endif

enum {
    POOL_MAX = 300,      // most children the pool runs at once
    COPY_WIDTH = 10,     // parallel remote copies
    REMOVE_WIDTH = 100,  // parallel remote removals
    ARG_SLOTS = 10,      // string slots of one command vector
};

// The private folder of this run's local copies ("" until made), removed at
// process exit whatever the outcome of the run, and by the handlers of the
// signals that end it.
static char s_copy_dir[4096] = "";
// Copies named in it so far: trace-<uid>-<pid>-<k> for k below this.
static std::atomic<int> s_copies_named{0};
// The children the pool runs (0: a free slot), for the signal handlers.
static std::atomic<pid_t> s_children[POOL_MAX];
// The copy stage ran to its end; removal runs only then.
static int s_copy_done = 0;

static std::string s_local_host_name();
static int s_make_copy_dir(const char *base);
static void s_remove_copy_dir();
static void s_on_signal_cleanup();
static bool s_loopback_address(const std::string &host);
static void s_set_command(char **vec, std::initializer_list<const char *> args);
static std::string s_command_missing(const char *command);

const char *get_tmpdir()
{
    const char *dir = getenv("VARDO_XYLDIR");
    if (!dir || !*dir)
        dir = getenv("TMPDIR");
    if (!dir || !*dir)
        return "/var/tmp";
    struct stat st;
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
        printf("No such directory %s; using /var/tmp for trace files.\n", dir);
        return "/var/tmp";
    }
    return dir;
}

int is_local_host(const std::string &host, const std::string &local)
{
    if (host.empty() || host == "localhost" || host == local || s_loopback_address(host))
        return 1;
    if (local.empty())
        return 0;
    // A short name matches the full name that begins with it and a '.'.
    size_t hdot = host.find('.'), ldot = local.find('.');
    if (hdot == std::string::npos && ldot != std::string::npos)
        return local.compare(0, ldot, host) == 0;
    if (ldot == std::string::npos && hdot != std::string::npos)
        return host.compare(0, hdot, local) == 0;
    return 0;
}

int is_valid_host_name(const std::string &host)
{
    if (host.empty() || host[0] == '-')
        return 0;
    for (char c : host)
        if (!isalnum((unsigned char)c) && c != '.' && c != '_' && c != '-')
            return 0;
    return 1;
}

std::string quote_remote_path(const std::string &path)
{
    // A leading '-' would be read as an option by the remote command; "./"
    // names the same file.
    std::string p = !path.empty() && path[0] == '-' ? "./" + path : path;
    std::string q = "'";
    for (char c : p) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    q += "'";
    return q;
}

const char *copy_dir()
{
    return s_copy_dir;
}

int copy_tracefiles(int n, const std::vector<std::string> &list,
                    std::vector<std::string> &local_paths)
{
    s_copy_done = 0;
    local_paths.clear();
    if (n > (int)list.size())
        n = (int)list.size();
    if (n <= 0) {
        s_copy_done = 1;
        return 0;
    }
    char ***table = args_alloc(n, ARG_SLOTS);
    if (!table)
        fail(0, "%s", g_malloc_err_str);
    std::string local = s_local_host_name();

    int count = 0;
    for (int i = 0; i < n; i++) {
        const std::string &entry = list[(size_t)i];
        std::string host, path;
        if (!entry_split(entry, host, path))
            fail(0, gettext("trace file %s is not of the form host:path"), entry.c_str());
        if (is_local_host(host, local)) {
            local_paths.push_back(path);
            continue;
        }
        if (!is_valid_host_name(host))
            fail(0, gettext("invalid host name %s in trace file %s"), host.c_str(),
                 entry.c_str());
        if (!s_copy_dir[0]) {
            const char *base = get_tmpdir();
            if (s_make_copy_dir(base) != 0)
                fail(1, gettext("cannot make a folder for trace file copies in %s"), base);
        }
        char name[sizeof s_copy_dir + 64];
        snprintf(name, sizeof name, "%s/trace-%d-%d-%d", s_copy_dir, (int)getuid(),
                 (int)getpid(), count);
        s_copies_named.store(count + 1);
        local_paths.push_back(name);
        if (vardoverbose)
            printf(gettext("Processing file %s\n"), entry.c_str());
        std::string source = host + ":" + quote_remote_path(path);
        s_set_command(table[count], {XYL_RCP, source.c_str(), name});
        count++;
    }

    if (count > 0) {
        // A missing command would fail once for every file, and say less.
        if (access(XYL_RCP, X_OK) != 0) {
            args_free(table, n);
            std::string why = s_command_missing(XYL_RCP);
            fail(0, gettext("copying the remote trace files failed: the remote copy command %s "
                            "cannot be run (%s); the build setting XYL_RCP names it"),
                 XYL_RCP, why.c_str());
        }
        if (g_verbose) {
            printf("Copying remote files...\n");
            fflush(stdout);
        }
        double start = s_now_ms();
        int rc = multi_exec(count, table, COPY_WIDTH);
        if (vardoverbose)
            printf("rcp time = %.0f\n", s_now_ms() - start);
        if (rc < 0) {
            args_free(table, n);
            // The copies made so far go with the private folder at exit.
            fail(0, gettext("copying the remote trace files failed"));
        }
    }
    args_free(table, n);
    s_copy_done = 1;
    return 0;
}

void delete_tracefiles(int n, const std::vector<std::string> &list)
{
    if (!s_copy_done)
        return;
    if (n > (int)list.size())
        n = (int)list.size();
    char ***table = n > 0 ? args_alloc(n, ARG_SLOTS) : nullptr;
    if (n > 0 && !table)
        return;
    std::string local = s_local_host_name();

    int count = 0;
    for (int i = 0; i < n; i++) {
        std::string host, source;
        if (!entry_split(list[(size_t)i], host, source))
            break;
        // The copy stage refused every remote host name that is not valid.
        if (is_local_host(host, local) || !is_valid_host_name(host))
            continue;
        std::string path = quote_remote_path(source);
        s_set_command(table[count], {XYL_RSH, host.c_str(), "-n", "/bin/rm", "-f", path.c_str()});
        count++;
    }

    double start = s_now_ms();
    if (!vardoverbose && count > 0 && access(XYL_RSH, X_OK) != 0) {
        // Failed removals are not the run's failure; a missing command is
        // said once.
        std::string why = s_command_missing(XYL_RSH);
        fflush(stdout);
        fprintf(stderr,
                gettext("%s: the trace files on other hosts were not removed: the remote shell "
                        "command %s cannot be run (%s); the build setting XYL_RSH names it\n"),
                g_cmdname, XYL_RSH, why.c_str());
    } else if (!vardoverbose) {
        multi_exec(count, table, REMOVE_WIDTH);
    } else {
        printf("rm time = %.0f\n", s_now_ms() - start);
    }
    // The clock file only when it was read and used as one.
    if (g_clockfilename && g_clockfile_used && !vardoverbose)
        delete_file(g_clockfilename);
    args_free(table, n);
}

int multi_exec(int count, char ***commands, int width)
{
    if (width > POOL_MAX || (width < 1 && count > 0))
        return -1;
    if (count <= 0)
        return 0;
    if (width > count)
        width = count;

    // With SIGCHLD ignored the system reaps children itself and their exit
    // status is lost; the default disposition keeps it for waitpid.
    struct sigaction dfl, saved;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGCHLD, &dfl, &saved);
    fflush(stdout);
    fflush(stderr);

    std::atomic<pid_t> *slots = s_children;
    int finished = 0, started = 0, failed = 0;
    bool create_failed = false;
    // Every child started is waited for, also after a creation failure.
    while (finished < started || (!create_failed && started < count)) {
        for (int k = 0; k < width; k++) {
            if (slots[k]) {
                int done, bad;
                checkpid(slots[k], &done, &bad);
                if (done) {
                    finished++;
                    failed += bad;
                    slots[k].store(0);
                }
            }
            if (slots[k] || create_failed || started >= count)
                continue;
            char **cmd = commands[started];
            if (vardoverbose) {
                std::string line;
                for (int j = 0; cmd && cmd[j]; j++)
                    line += std::string(cmd[j]) + " ";
                printf("exec: %s\n", line.c_str());
                fflush(stdout);
            }
            if (!cmd || !cmd[0]) {
                started++;
                finished++;
                failed++;
                continue;
            }
            pid_t pid = fork();
            if (pid < 0) {
                create_failed = true;
                continue;
            }
            if (pid == 0) {
                execv(cmd[0], cmd);
                // "execv failed: <command>: <why>", from calls that are
                // safe in a child of a process of threads.
                const char *why = strerrordesc_np(errno);
                const char *parts[] = {"execv failed: ", cmd[0], ": ", why ? why : "error", "\n"};
                for (const char *part : parts) {
                    ssize_t ignored = write(2, part, strlen(part));
                    (void)ignored;
                }
                _exit(1);
            }
            slots[k].store(pid);
            started++;
        }
        if (finished < started || (!create_failed && started < count))
            usleep1(1000);
    }
    sigaction(SIGCHLD, &saved, nullptr);
    return create_failed ? -1 : -failed;
}

void checkpid(pid_t pid, int *done, int *failed)
{
    *done = 0;
    *failed = 0;
    if (pid == 0)
        return;
    int status = 0;
    pid_t r;
    do
        r = waitpid(pid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0)
        return;
    if (r < 0) {
        // No status to be had for this child (not ours, or reaped by the
        // system): it is over, and it cannot be shown to have succeeded.
        *done = 1;
        *failed = 1;
    } else if (WIFEXITED(status)) {
        *done = 1;
        *failed = WEXITSTATUS(status) != 0;
    } else if (WIFSIGNALED(status)) {
        *done = 1;
        *failed = 1;
    }
}

void usleep1(long microseconds)
{
    if (microseconds <= 0)
        return;
    struct timeval tv;
    tv.tv_sec = microseconds / 1000000;
    tv.tv_usec = microseconds % 1000000;
    select(0, nullptr, nullptr, nullptr, &tv);
}

char ***args_alloc(int count, int slots)
{
    if (count < 0 || slots < 1)
        return nullptr;
    char ***table = (char ***)calloc((size_t)count + 1, sizeof(char **));
    if (!table)
        return nullptr;
    for (int i = 0; i < count; i++) {
        // One slot more than asked: a full vector still ends in null.
        table[i] = (char **)calloc((size_t)slots + 1, sizeof(char *));
        if (!table[i]) {
            args_free(table, i);
            return nullptr;
        }
    }
    return table;
}

void args_free(char ***table, int count)
{
    if (!table)
        return;
    for (int i = 0; i < count; i++) {
        if (!table[i])
            continue;
        for (int j = 0; table[i][j]; j++)
            free(table[i][j]);
        free(table[i]);
    }
    free(table);
}

static std::string s_local_host_name()
{
    char name[258] = "";
    if (gethostname(name, sizeof name - 1) != 0)
        return "";
    name[sizeof name - 1] = '\0';
    return name;
}

static int s_make_copy_dir(const char *base)
{
    // "./" keeps a relative folder name from being read as an option.
    const char *lead = base[0] == '-' ? "./" : "";
    char templ[sizeof s_copy_dir];
    int len = snprintf(templ, sizeof templ, "%s%s/xylmerge-XXXXXX", lead, base);
    if (len < 0 || (size_t)len >= sizeof templ) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (!mkdtemp(templ))
        return -1;
    memcpy(s_copy_dir, templ, (size_t)len + 1);
    static bool registered = false;
    if (!registered) {
        atexit(s_remove_copy_dir);
        outfile_on_signal(s_on_signal_cleanup);
        registered = true;
    }
    return 0;
}

static void s_remove_copy_dir()
{
    if (!s_copy_dir[0])
        return;
    if (DIR *d = opendir(s_copy_dir)) {
        while (struct dirent *de = readdir(d)) {
            if (strcmp(de->d_name, ".") != 0 && strcmp(de->d_name, "..") != 0)
                unlinkat(dirfd(d), de->d_name, 0);
        }
        closedir(d);
    }
    rmdir(s_copy_dir);
    s_copy_dir[0] = '\0';
}

// For the handlers of the signals that end the run: the copy commands are
// stopped, then the copies and their folder removed, with calls that are
// safe in a handler (the copies are known by their numbers).
static void s_on_signal_cleanup()
{
    bool any = false;
    for (std::atomic<pid_t> &child : s_children)
        if (pid_t pid = child.load(); pid > 0) {
            kill(pid, SIGTERM);
            any = true;
        }
    // A second for them to end, then they are made to.
    for (int tick = 0; any && tick < 100; tick++) {
        any = false;
        for (std::atomic<pid_t> &child : s_children)
            if (pid_t pid = child.load(); pid > 0) {
                if (waitpid(pid, nullptr, WNOHANG) == 0)
                    any = true;
                else
                    child.store(0);
            }
        if (any) {
            struct timespec ts = {0, 10000000};
            nanosleep(&ts, nullptr);
        }
    }
    for (std::atomic<pid_t> &child : s_children)
        if (pid_t pid = child.load(); pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            child.store(0);
        }
    if (!s_copy_dir[0])
        return;
    char name[sizeof s_copy_dir + 64];
    char *end = name + sizeof name - 1;
    int copies = s_copies_named.load();
    for (int k = 0; k < copies; k++) {
        char *p = name;
        for (const char *q = s_copy_dir; *q && p < end; q++)
            *p++ = *q;
        for (const char *q = "/trace-"; *q && p < end; q++)
            *p++ = *q;
        p = outfile_put_number(p, end, (long long)getuid());
        if (p < end)
            *p++ = '-';
        p = outfile_put_number(p, end, (long long)getpid());
        if (p < end)
            *p++ = '-';
        p = outfile_put_number(p, end, k);
        *p = '\0';
        unlink(name);
    }
    rmdir(s_copy_dir);
}

// A loopback address of IPv4 (127.0.0.0/8): every one of them is this
// machine. Four decimal numbers of at most 255, the first 127.
static bool s_loopback_address(const std::string &host)
{
    int parts = 0, value = -1, first = -1;
    for (size_t i = 0; i <= host.size(); i++) {
        char c = i < host.size() ? host[i] : '.';
        if (c >= '0' && c <= '9') {
            if (value == 0 && i > 0 && host[i - 1] == '0')
                return false;  // no leading zeros: 0127 is not 127
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            if (value > 255)
                return false;
        } else if (c == '.') {
            if (value < 0)
                return false;
            if (parts == 0)
                first = value;
            parts++;
            value = -1;
        } else {
            return false;
        }
    }
    return parts == 4 && first == 127;
}

// Why a command cannot be run: the system's text for it.
static std::string s_command_missing(const char *command)
{
    return strerror(access(command, X_OK) != 0 ? errno : EACCES);
}

static void s_set_command(char **vec, std::initializer_list<const char *> args)
{
    int j = 0;
    for (const char *a : args) {
        vec[j] = strdup(a);
        if (!vec[j])
            fail(0, "%s", g_malloc_err_str);
        j++;
    }
}
