// Output of the merged trace.
//
// generate_output_file writes the merge tables as one merged XYL file: in
// the tag pass the attributes string, the merge-information record and every
// tag record, then the directory; in the data pass every event in time
// order, each followed by the schedule record it needs when the previous one
// of its thread cannot serve, and by the records of its values. The file is
// written under a temporary name in the output's folder and renamed over the
// -o path once it is complete and on disk.
//
// With -p the dump follows: probes, threads and one line per event, printed
// from the merge tables and the input records.
#include "print.h"

#include <fcntl.h>
#include <libintl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <deque>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "ksyms.h"
#include "main.h"
#include "outfile.h"
#include "scan.h"

// Events written between two commits of the writer: their blocks (about
// 300 of 512 bytes for a run of small events) go out in one write.
constexpr int EVENTS_PER_COMMIT = 4096;

// Tags made for the merged file.
static tag_t *s_time_delta_tag;
static tag_t *s_vid_tag;
static tag_t *s_k_sched_tag;
static tag_t *s_u_sched_tag;
static tag_t *s_trace_attrs_tag;
static tag_t *s_merge_info_tag;

// Slots of a schedule tag that get values, by name; null when absent.
struct sched_layout {
    tag_t *tag;
    tag_slot *tid, *lwpid, *pid, *time_base, *cpuid, *vid;
};
static sched_layout s_k_sched, s_u_sched;

// What the last schedule record of a thread said beyond its vid and time
// base (kept in thread_rec): a record is reused only while these match too,
// so that no event shows another LWP or CPU than its own.
struct sched_extra {
    int32_t lwpid;
    int32_t cpu;
    // The input schedule record of the thread's previous event and its cpu:
    // consecutive events mostly share one, which then need not be read. It
    // is known by the event's reader and the file offset its tag word leads
    // to (s_input_sched_key).
    uint32_t input_hi;
    uint32_t input_target;
    int32_t input_cpu;
};
static std::vector<sched_extra> s_sched_extra;  // by thread index
// The thread table's first entry, while events are written or dumped: the
// table no longer changes then.
static const thread_rec *s_thread_base;

// For events of one input probe type written with one output tag: the input
// slot index of each tag slot from the third on (-1: the input lacks it),
// and where a slot's value can be copied as raw bytes: a scalar whose input
// and output kinds take the same width and give the same bits, which the
// reader's getter and the writer's setter would pass through unchanged
// (both files are big-endian).
struct slot_map {
    xyl_handle_t input_type;
    const tag_t *out_tag;
    std::vector<int> input_index;
    std::vector<int> raw_off;      // offset in the input record, -1: not raw
    std::vector<uint8_t> raw_width;
    // The upper half of a record handle of the map's reader and type: raw
    // copies are only made from records whose handle has it.
    uint32_t record_hi;
    // For an event without decoded fields: the raw copies (output offset,
    // input offset, width), then the slots copied through the reader and
    // the writer (tag slot position, input slot index), each in slot order.
    struct raw_copy {
        uint16_t out_off, in_off;
        uint8_t width;
    };
    std::vector<raw_copy> raw_copies;
    std::vector<std::pair<int, int>> other_copies;
};
struct slot_map_key {
    xyl_handle_t input_type;
    const tag_t *out_tag;
    bool operator==(const slot_map_key &o) const
    {
        return input_type == o.input_type && out_tag == o.out_tag;
    }
};
struct slot_map_hash {
    size_t operator()(const slot_map_key &k) const
    {
        return std::hash<xyl_handle_t>()(k.input_type) ^
               (std::hash<const void *>()(k.out_tag) * 0x9e3779b97f4a7c15ull);
    }
};
// A deque: a map stays where it is while others are added (by the threads
// that write the events in parts).
static std::deque<slot_map> s_slot_maps;
// The map of the events of a probe read from a file, by probe index (null: not
// made yet); such a probe's events all have its input type and output tag.
static std::vector<const slot_map *> s_map_by_probe;
static std::unordered_map<slot_map_key, const slot_map *, slot_map_hash> s_slot_map_index;
static std::mutex s_slot_maps_lock;
// The maps are those of one merged file: they are made anew for each, and
// what a thread remembers of earlier ones is known by this number.
static uint32_t s_slot_maps_generation;

// The descriptor of the output being written (unit outfile).
static int s_out_fd = -1;
// Bytes of the output from its start that were handed to writeback while it
// was written, so that the closing fsync has little left to wait for.
static uint64_t s_out_synced = 0;
const uint64_t WRITEBACK_STEP = 32u << 20;

// Dump state: the time of the first event, from which the elapsed times
// are counted.
static int64_t s_base_time;
// The state below is by thread: the dump of a large table is formatted in
// parts on several threads. The time of the event before, from which the
// delta is counted.
static thread_local int64_t s_last_time;

// The dump buffer: lines are formatted here and sent to standard output in
// large writes; whatever is printed through stdio in between first sends
// what the buffer holds.
static thread_local char s_dump_buf[1 << 16];
static thread_local size_t s_dump_len;
// Where a part's text goes (null: standard output), and the printer of the
// values the buffer does not take.
static thread_local std::string *s_dump_sink;
static void s_print_fail(const char *reason);
static const value_printer s_stdout_printer = {stdout, s_print_fail};
static thread_local const value_printer *s_dump_printer = &s_stdout_printer;

// What the dump shows of a thread's input schedule record, known by the
// event's reader and the file offset its tag word leads to (as for the cpu
// of the merged file's schedule records).
struct dump_sched {
    uint32_t hi;
    uint32_t target;
    int32_t cpu;
    bool kernel;
    int32_t pad;
};
static thread_local std::vector<dump_sched> s_dump_sched;  // by thread index

// For the events of one probe from records of one type: which data fields
// are plain scalars read from the record as they are (kind, 0 when not,
// and offset in the record), so that they are formatted without the
// reader's getters.
struct dump_plan {
    std::vector<uint8_t> kind;
    std::vector<int> off;
};
static thread_local std::unordered_map<uint64_t, dump_plan> s_dump_plans;
static thread_local uint64_t s_last_plan_key;
// The plan last used for each probe, by probe index.
static thread_local std::vector<std::pair<uint64_t, const dump_plan *>> s_plan_by_probe;
static thread_local const dump_plan *s_last_plan;
static thread_local bool s_in_events;  // print_events sends the buffer at its end

// The events are written in time order, which takes the input records of
// many files in turn: each is a cache miss unless brought in ahead. This
// many events ahead, the record of event i (and the line after its start,
// which holds the rest of most records) is asked for.
enum { INPUT_AHEAD = 12 };
static void s_prefetch_input(int i, int n);
static void s_prefetch_plan(int i, int n);
// The " name: " labels of the fields of each probe, by probe index, made
// on first use.
static std::vector<std::vector<std::string>> s_labels;
static std::vector<bool> s_labels_made;
static void s_prefetch_first(int n);
static const uint8_t *s_raw_of(xyl_handle_t record);
// The records asked for, by event index modulo 16: the event being written
// finds its record's address here rather than asking the reader again.
struct input_ahead {
    xyl_handle_t record;
    const uint8_t *raw;
};
static thread_local input_ahead s_ahead[16];
static thread_local const input_ahead *s_current;
static void s_discard_output();
static void s_writer_failed(const char *message);
// A failure met on a thread of the parallel writing, which the writing
// thread reports; null elsewhere.
struct failure_note {
    bool failed = false;
    std::string message;
};
static thread_local failure_note *s_failure_sink;
static tag_t *s_output_tag_of(xyl_handle_t type, const char *what);
static tag_t *s_sched_copy(xyl_handle_t type);
static sched_layout s_layout_of(tag_t *tag);
static void s_set_integer(xylw_t *writer, xylw_rec_t *rec, const tag_slot *slot, int64_t v);
static int32_t s_input_cpu(const event_rec *event);
// raw: the event's input record.
static bool s_input_sched_key(const event_rec *event, const uint8_t *raw, uint32_t &hi,
                              uint32_t &target);
static int32_t s_prepared_cpu(const event_rec *event, const uint8_t *raw);
static int32_t s_read_cpu(xyl_handle_t sched);
static const slot_map &s_slot_map_for(const event_rec *event, const tag_t *out_tag);
static void s_copy_slot(xylw_t *writer, xylw_rec_t *rec, const tag_slot &slot,
                        const event_rec *event, int input_index);
static sched_extra &s_extra_of(const thread_rec *thread);
static xyl_handle_t s_input_slot(const event_rec *event, const slot_rec &field);
static bool s_is_kernel_sched(xyl_handle_t sched);
static const std::vector<std::string> &s_slot_labels(const probe_rec *probe);
static char *s_put_int(char *p, int width, int64_t v);
static char *s_put_uint(char *p, int width, uint64_t v);
static char *s_put_hex_left(char *p, int width, uint32_t v);
static char *s_put_str(char *p, const char *s);
static char *s_put_hex64(char *p, uint64_t v);
static void s_dump_flush();
static char *s_dump_room(char *p, size_t need);
static char *s_dump_bytes(char *p, const char *bytes, size_t n);
static const dump_sched &s_dump_sched_of(const event_rec *event);
static const dump_plan *s_dump_plan_for(const event_rec *event);
static char *s_put_raw_scalar(char *p, const uint8_t *v, int kind);
static char *s_put_value(char *p, xyl_handle_t value);

// What writing an event in a part takes from its input records: the slot
// map of its output tag, the cpu of its input schedule record, and the
// record image with the slots copied as raw bytes filled in (zeros
// elsewhere).
// Beside it, what is left to set, in slot order: the slots copied through
// the reader and the writer and the decoded fields, so that the writing
// need not look at the probe or the map again.
struct prepared_op {
    enum kind_t : uint8_t { COPY, FIELD1, FIELD2, STACK };
    uint8_t kind;
    uint8_t slot;     // tag slot position
    int16_t index;    // COPY: the input slot index
};
struct prepared_event {
    static constexpr uint8_t OPS_MAX = 14;
    static constexpr uint8_t OPS_OVER = 255;  // more than OPS_MAX: the slot loop
    const event_rec *event;
    const slot_map *map;
    const tag_t *tag;         // the output tag
    bool raw;                 // the map's raw copies were made
    uint8_t op_count;
    int32_t cpu;
    prepared_op ops[OPS_MAX];
    uint8_t image[MAXALLOC];
};
// What preparing an event makes beside its map, tag and slot work: the cpu
// of its input schedule record (for the layout), the record image with the
// raw copies (for the writing).
enum { PREPARE_CPU = 1, PREPARE_IMAGE = 2 };
// raw_found: the event's input record bytes when found already (else they
// are looked up).
static void s_prepare_event(const event_rec *event, prepared_event &p, int what,
                            const uint8_t *const *raw_found = nullptr);
static void s_gen_event(event_rec *event, xylw_t *writer);
static const tag_t *s_output_tag(const event_rec *event);
static void s_event_slots(event_rec *event, xylw_t *writer, xylw_rec_t *rec,
                          const prepared_event *p);
static void s_commit_now_and_then(xylw_t *writer);
static void s_write_events(xylw_t *writer, int n);
// Stops before anything is written when the event records alone, laid out
// as they will be, already take the file past the format's limit.
static void s_stop_when_too_large(int n);
// Ends the threads of the parallel writing, when there are (also when the
// writing fails: they read the tables).
static void s_stop_layout_threads();
// Prints the lines of events 0 to n-1 in parts on several threads, when the
// table is large enough and there are processors for them; false otherwise.
static bool s_print_events_in_parts(int n);
// The event being measured or written in a part, as prepared; else null.
static thread_local const prepared_event *s_prepared;


// ===========================================================================
// Merged-file generation
// ===========================================================================

void print_merged_output()
{
    generate_output_file();
    if (g_print)
        print_dump();
}

void print_dump()
{
    printf("\nPROBES:\n");
    walk_probe_table(print_probe, nullptr);
    printf("THREADS:\n");
    walk_thread_table(print_thread, nullptr);
    printf("\nEVENTS:\n");
    print_header();
    print_events();
    if (fflush(stdout) != 0 || ferror(stdout))
        fail(1, "%s", gettext("error writing the dump to standard output"));
}

void remove_loaded_tracefiles()
{
    for (const std::string &path : g_loaded_tracefiles) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            unlink(path.c_str());
    }
    g_loaded_tracefiles.clear();
}

void generate_output_file()
{
    s_out_synced = 0;
    s_out_fd = outfile_open(g_outfilename);
    static bool cleanup_registered = false;
    if (!cleanup_registered) {
        // A run that ends on the way stops the writing threads first.
        atexit(s_discard_output);
        cleanup_registered = true;
    }
    xylw_set_fail_hook(s_writer_failed);

    tag_boot();
    gen_misc_tags();
    walk_probe_table(gen_probe_tags, nullptr);
    s_stop_when_too_large(get_table_size(TABLE_EVENTS));

    xylw_t *writer = xylw_create(s_out_fd, tagdir_peek(), tag_word(&g_file_header_tag),
                                 tag_word(&g_block_header_tag));
    put_merge_data(writer);
    tag_put_tags(writer);
    tag_put_dir(writer);

    int n = get_table_size(TABLE_EVENTS);
    if (g_verbose) {
        printf("Writing %d events to output file...\n", n);
        fflush(stdout);
    }
    s_sched_extra.assign((size_t)get_table_size(TABLE_THREADS), sched_extra{0, 0, 0, 0, 0});
    s_thread_base = get_thread_by_index(0);
    s_map_by_probe.assign((size_t)get_table_size(TABLE_PROBES), nullptr);
    s_slot_map_index.clear();
    s_slot_maps.clear();
    s_slot_maps_generation++;
    s_write_events(writer, n);
    xylw_close(writer);
    xylw_free(writer);

    s_out_fd = -1;
    outfile_commit();
    xylw_set_fail_hook(nullptr);
}

void gen_misc_tags()
{
    if (!g_time_delta_type)
        fail(0, "%s", gettext("internal error: no time_delta type"));
    s_time_delta_tag = s_output_tag_of(g_time_delta_type, "time_delta");

    s_vid_tag = init_derived_tag(tag_alloc(), "xyl_vid", &g_int32_tag);
    tagdir_put(s_vid_tag);
    tag_realize(s_vid_tag);

    s_k_sched_tag = g_k_sched_type ? s_sched_copy(g_k_sched_type) : nullptr;
    s_u_sched_tag = g_u_sched_type ? s_sched_copy(g_u_sched_type) : nullptr;
    s_k_sched = s_layout_of(s_k_sched_tag);
    s_u_sched = s_layout_of(s_u_sched_tag);

    s_trace_attrs_tag = init_derived_tag(tag_alloc(), "xyl_trace_attrs", &g_string_tag);
    tagdir_put(s_trace_attrs_tag);
    tag_realize(s_trace_attrs_tag);

    s_merge_info_tag = init_struct_tag(tag_alloc(), "xyl_merge_info");
    tag_add_slot(s_merge_info_tag, &g_uint32_tag, "total_probes");
    tag_add_slot(s_merge_info_tag, &g_uint32_tag, "total_threads");
    tag_add_slot(s_merge_info_tag, &g_uint32_tag, "total_events");
    tagdir_put(s_merge_info_tag);
    tag_realize(s_merge_info_tag);
}

bool is_output_probe(const probe_rec *probe)
{
    return probe->name.has_value() && !probe->replaced_by;
}

int gen_probe_tags(probe_rec *probe, void *)
{
    if (!is_output_probe(probe))
        return 0;
    tag_t *t;
    if (probe->type_record) {
        t = tag_copy_type(probe->type_record);
        if (!t)
            fail(0, gettext("cannot write probe %s to %s: %s"), probe->name->c_str(),
                 g_outfilename, xylw_error());
    } else {
        t = init_probe_tag(tag_alloc(), probe->name->c_str(), probe->attributes);
        tagdir_put(t);
        tag_add_slot(t, s_time_delta_tag, "time_delta");
        for (const slot_rec &s : probe->slots)
            tag_add_slot(t, s_output_tag_of(s.type, s.name.c_str()), s.name.c_str());
    }
    tag_realize(t);
    if (t->tag_size > MAXALLOC)
        fail(0, gettext("cannot write probe %s to %s: its events of %u bytes exceed the "
                        "record limit of %u bytes"),
             probe->name->c_str(), g_outfilename, t->tag_size, MAXALLOC);
    probe->output_tag = t;
    return 0;
}

int count_probes(probe_rec *probe, void *counter)
{
    if (is_output_probe(probe))
        ++*(int *)counter;
    return 0;
}

int32_t merge_time_now()
{
    return (int32_t)time(nullptr);
}

void put_merge_data(xylw_t *writer)
{
    char attrs[64];
    snprintf(attrs, sizeof attrs, "merge; merge_time %d", (int)merge_time_now());
    xyl_put_string(writer, s_trace_attrs_tag, attrs, nullptr);

    int probes = 0;
    walk_probe_table(count_probes, &probes);
    int threads = get_table_size(TABLE_THREADS);
    for (int i = 0; i < get_table_size(TABLE_THREADS); i++)
        if (get_thread_by_index(i)->vid > threads)
            threads = get_thread_by_index(i)->vid;
    int events = get_table_size(TABLE_EVENTS);

    xylw_rec_t rec;
    xylw_alloc(writer, s_merge_info_tag->tag_size, &rec);
    xyl_set_ref32(&rec, 0, tag_word(s_merge_info_tag));
    for (size_t i = 1; i < s_merge_info_tag->slots.size(); i++) {
        const tag_slot &s = s_merge_info_tag->slots[i];
        uint32_t v = 0;
        if (strcmp(s.name, "total_probes") == 0)
            v = (uint32_t)probes;
        else if (strcmp(s.name, "total_threads") == 0)
            v = (uint32_t)threads;
        else if (strcmp(s.name, "total_events") == 0)
            v = (uint32_t)events;
        xyl_set_scalar(writer, &rec, s.slot_off, s.slot_tag, &v);
    }
    xylw_commit(writer);
}

uint32_t event_tag_word(uint16_t tag_id, int32_t sched_offset)
{
    return ((uint32_t)(tag_id | 1) << 16) | ((uint32_t)sched_offset & 0xfffc) | 1;
}

void gen_event(event_rec *event, xylw_t *writer)
{
    s_gen_event(event, writer);
}

// A slot's value copied as raw bytes: scalars of 1 to 8 bytes mostly,
// copied as one move of their width.
static inline void s_copy_raw(uint8_t *to, const uint8_t *from, uint8_t width)
{
    switch (width) {
    case 1: *to = *from; break;
    case 2: memcpy(to, from, 2); break;
    case 4: memcpy(to, from, 4); break;
    case 8: memcpy(to, from, 8); break;
    default: memcpy(to, from, width); break;
    }
}

// One event record with its schedule record (or a reused one) and the
// records its slots add.
static void s_gen_event(event_rec *event, xylw_t *writer)
{
    const tag_t *t = s_output_tag(event);
    assert(t && t->slots.size() >= 2 && t->slots[0].slot_tag == &g_probe_event_tag);

    xylw_rec_t rec;
    xylw_alloc(writer, t->tag_size, &rec);
    uint32_t delta = 0;
    int32_t sched_offset = get_sched_ptr(writer, event, &rec, &delta);
    assert(sched_offset >= -32767 && sched_offset <= 32766 && (sched_offset & 3) == 0);
    xyl_set_ref32(&rec, 0, event_tag_word(t->tag_id, sched_offset));
    s_set_integer(writer, &rec, &t->slots[1], delta);
    s_event_slots(event, writer, &rec, nullptr);
    s_commit_now_and_then(writer);
}

static const tag_t *s_output_tag(const event_rec *event)
{
    const probe_rec *pr = event->probe->replaced_by ? event->probe->replaced_by : event->probe;
    return pr->output_tag;
}

uint64_t records_last_block(uint64_t first, size_t n, uint32_t (*size_of)(size_t, const void *),
                            const void *arg)
{
    uint64_t block = first;
    uint32_t valid = XYL_BLOCK_HEADER_SIZE;
    for (size_t i = 0; i < n; i++) {
        uint32_t size = size_of(i, arg);
        if (valid + size > XYL_BLOCK_SIZE) {
            block++;
            valid = XYL_BLOCK_HEADER_SIZE;
        }
        valid += size;
    }
    return block;
}

static void s_stop_when_too_large(int n)
{
    // The header and directory take the first blocks. Only a table that
    // could pass the limit is walked: a record takes one block at worst.
    uint64_t dir_blocks = ((uint64_t)tagdir_peek() + XYL_BLOCK_SIZE - 1) / XYL_BLOCK_SIZE;
    if (n <= 0 || (dir_blocks + (uint64_t)n + 1) * XYL_BLOCK_SIZE <= XYL_FILE_LIMIT)
        return;
    // The schedule records and the values of the events come on top: the
    // event records alone give the least the file can take.
    auto size_of = [](size_t i, const void *) -> uint32_t {
        return s_output_tag(get_event_by_index((int)i))->tag_size;
    };
    uint64_t last = records_last_block(dir_blocks, (size_t)n, size_of, nullptr);
    if ((last + 1) * XYL_BLOCK_SIZE > XYL_FILE_LIMIT)
        s_writer_failed("output file would exceed the XYL format's limit of 4 GiB "
                        "(32-bit file offsets)");
}

// The slots of an event record from the third on; with p, as prepared.
static void s_event_slots(event_rec *event, xylw_t *writer, xylw_rec_t *rec,
                          const prepared_event *p)
{
    if (p && p->op_count != prepared_event::OPS_OVER) {
        // What is left to set, listed: what the slot loop below would do.
        const tag_t *t = p->tag;
        for (uint8_t k = 0; k < p->op_count; k++) {
            const prepared_op &op = p->ops[k];
            const tag_slot &slot = t->slots[op.slot];
            switch (op.kind) {
            case prepared_op::COPY:
                s_copy_slot(writer, rec, slot, event, op.index);
                break;
            case prepared_op::FIELD1:
            case prepared_op::FIELD2:
                if (const char *text = op.kind == prepared_op::FIELD1 ? event->field1
                                                                      : event->field2)
                    xyl_set_string(writer, rec, slot.slot_off, slot.slot_tag, text);
                break;
            case prepared_op::STACK:
                if (event->stack_symbols)
                    set_symbol_array(writer, rec, slot.slot_off, slot.slot_tag,
                                     event->stack_symbols);
                break;
            }
        }
        return;
    }
    probe_rec *pr = event->probe->replaced_by ? event->probe->replaced_by : event->probe;
    tag_t *t = pr->output_tag;
    const slot_map &map = p ? *p->map : s_slot_map_for(event, t);
    const uint8_t *raw = nullptr;
    if (p ? p->raw : (uint32_t)(event->record >> 32) == map.record_hi)
        raw = p ? nullptr : s_raw_of(event->record);
    bool raw_done = p && p->raw;
    if (!event->filtered && (raw_done || raw)) {
        // The plain case: the raw copies (made already when prepared), then
        // the others in slot order, as the loop below would.
        if (raw)
            for (const slot_map::raw_copy &c : map.raw_copies)
                s_copy_raw(rec->r_ptr + c.out_off, raw + c.in_off, c.width);
        for (const auto &[i, index] : map.other_copies)
            s_copy_slot(writer, rec, t->slots[(size_t)i], event, index);
        return;
    }
    for (size_t i = 2; i < t->slots.size(); i++) {
        const tag_slot &slot = t->slots[i];
        if (event->filtered && i - 2 < pr->slots.size()) {
            const slot_rec &sr = pr->slots[i - 2];
            if (sr.source == -1 || sr.source == -2) {
                const char *text = sr.source == -1 ? event->field1 : event->field2;
                if (text)
                    xyl_set_string(writer, rec, slot.slot_off, slot.slot_tag, text);
                continue;
            }
            if (sr.source == -3) {
                if (event->stack_symbols)
                    set_symbol_array(writer, rec, slot.slot_off, slot.slot_tag,
                                     event->stack_symbols);
                continue;
            }
        }
        if (map.raw_off[i - 2] >= 0 && (raw_done || raw)) {
            if (raw)
                s_copy_raw(rec->r_ptr + slot.slot_off, raw + map.raw_off[i - 2],
                           map.raw_width[i - 2]);
            continue;
        }
        s_copy_slot(writer, rec, slot, event, map.input_index[i - 2]);
    }
}

// Committing after a run of events rather than after each lets the writer
// send the finished blocks out together in one write; the blocks of a run
// are all that stays in memory.
static void s_commit_now_and_then(xylw_t *writer)
{
    static int uncommitted = 0;
    if (++uncommitted == EVENTS_PER_COMMIT) {
        xylw_commit(writer);
        uncommitted = 0;
        uint64_t written = (uint64_t)writer->committed_block * XYL_BLOCK_SIZE;
        if (written >= s_out_synced + WRITEBACK_STEP && s_out_fd >= 0) {
            // A hint: the disk starts on what is written while the rest is.
            sync_file_range(s_out_fd, (off_t)s_out_synced, (off_t)(written - s_out_synced),
                            SYNC_FILE_RANGE_WRITE);
            s_out_synced = written;
        }
    }
}

// Whether the thread's last schedule record serves the event whose record
// lies at offset: the same vid, lwpid and cpu, near enough for the 16-bit
// offset and recent enough for the 32-bit time delta (set in delta).
static bool s_sched_serves(const thread_rec *t, const sched_extra &extra, const event_rec *event,
                           int32_t cpu, uint32_t offset, uint32_t *delta)
{
    if (t->last_sched_vid != event->vid || extra.lwpid != event->lwpid || extra.cpu != cpu)
        return false;
    int64_t back = (int64_t)t->last_sched_rec.r_off - (int64_t)offset;
    int64_t since;
    if (__builtin_sub_overflow(event->time, t->last_sched_time_base, &since))
        return false;
    if (back < -32767 || back > 32766 || since < 0 || since > (int64_t)UINT32_MAX)
        return false;
    *delta = (uint32_t)since;
    return true;
}

// The thread's last schedule record is now sched, written for the event.
static void s_sched_written(thread_rec *t, sched_extra &extra, const event_rec *event,
                            int32_t cpu, const xylw_rec_t &sched)
{
    t->last_sched_vid = event->vid;
    t->last_sched_rec = sched;
    t->last_sched_time_base = event->time;
    extra.lwpid = event->lwpid;
    extra.cpu = cpu;
}

int32_t get_sched_ptr(xylw_t *writer, event_rec *event, const xylw_rec_t *record,
                      uint32_t *delta)
{
    thread_rec *t = event->thread;
    sched_extra &extra = s_extra_of(t);
    // Only a schedule type with a "cpuid" slot shows the cpu.
    const sched_layout &l = t->kernel ? s_k_sched : s_u_sched;
    int32_t cpu = l.cpuid ? s_input_cpu(event) : 0;
    if (s_sched_serves(t, extra, event, cpu, record->r_off, delta))
        return (int32_t)((int64_t)t->last_sched_rec.r_off - (int64_t)record->r_off);
    xylw_rec_t sched;
    schedule_write(writer, event, &sched);
    s_sched_written(t, extra, event, cpu, sched);
    *delta = 0;
    return (int32_t)((int64_t)sched.r_off - (int64_t)record->r_off);
}

void schedule_write(xylw_t *writer, event_rec *event, xylw_rec_t *record)
{
    const thread_rec *t = event->thread;
    const sched_layout &l = t->kernel ? s_k_sched : s_u_sched;
    if (!l.tag) {
        fail(0, "%s", gettext("internal error: no schedule type for a thread"));
    }
    xylw_alloc(writer, l.tag->tag_size, record);
    xyl_set_ref32(record, 0, tag_word(l.tag));
    s_set_integer(writer, record, l.tid, t->kernel ? t->ktid : t->tid);
    s_set_integer(writer, record, l.lwpid, event->lwpid);
    s_set_integer(writer, record, l.pid, t->pid);
    s_set_integer(writer, record, l.time_base, event->time);
    if (l.cpuid)
        s_set_integer(writer, record, l.cpuid, s_input_cpu(event));
    s_set_integer(writer, record, l.vid, event->vid);
}

void put_symbol_array(xylw_t *writer, tag_t *array_tag, pc_entry *const *symbols,
                      xylw_rec_t *record)
{
    tag_t *base = tag_get_base(array_tag);
    tag_t *element = base->base;
    assert(element);
    uint32_t width = tag_get_refsize(element);
    int n = 0;
    while (symbols[n])
        n++;
    if (n > STACK_SYMBOLS_MAX)
        n = STACK_SYMBOLS_MAX;
    uint32_t payload = xyl_alloc_array(writer, base, (uint32_t)n * width, record);
    for (int i = 0; i < n; i++) {
        const pc_entry *pc = symbols[i];
        char text[96];
        snprintf(text, sizeof text, "%.70s+0x%lx", pc->symbol ? pc->symbol->name.c_str() : "",
                 (unsigned long)pc->offset);
        xylw_rec_t str;
        xyl_put_string(writer, element, text, &str);
        xyl_set_ref(writer, record, payload + (uint32_t)i * width, &str);
    }
}

void set_symbol_array(xylw_t *writer, xylw_rec_t *record, uint32_t slot_off,
                      tag_t *array_tag, pc_entry *const *symbols)
{
    xylw_rec_t array;
    put_symbol_array(writer, array_tag, symbols, &array);
    xyl_set_ref(writer, record, slot_off, &array);
}

// ===========================================================================
// Text dump
// ===========================================================================

int print_probe(probe_rec *probe, void *)
{
    if (!is_output_probe(probe))
        return 0;
    printf("probe\t");
    printf("%s: ", "xyl_name");
    printf("%s ", probe->name->c_str());
    printf("%s: ", "xyl_string");
    printf("%s ", probe->attributes ? probe->attributes : "(null)");
    printf("\n");
    print_probe_data(probe);
    return 0;
}

void print_probe_data(const probe_rec *probe)
{
    printf("%20s %20s %20s\n", "---------", "---------", "----------");
    printf("%20s %20s %20s\n", "data name", "data type", "data index");
    printf("%20s %20s %20s\n", "---------", "---------", "----------");
    for (const slot_rec &s : probe->slots)
        printf("%20s %20s %20d\n", s.name.c_str(), s.type_name.c_str(), (int)s.source);
    printf("\n");
}

int print_thread(thread_rec *thread, void *)
{
    printf("thread:\t");
    printf("vid: %4d tid: %5lu ktid: 0x%-8x pid: %8ld ", (int)thread->vid,
           (unsigned long)(uint32_t)thread->tid, (unsigned)thread->ktid, (long)thread->pid);
    printf("start_time: %20.6f end_time: %20.6f context: %s\n", (double)thread->start / 1e6,
           (double)thread->end / 1e6, thread->kernel ? "KERNEL_THREAD" : "USER_THREAD");
    return 0;
}

void print_header()
{
    const char *fmt = "%8s %16s %16s %5s %5s %10s %4s %3s %-25s %s\n";
    std::string d[10];
    const int widths[10] = {8, 16, 16, 5, 5, 10, 4, 3, 25, 40};
    for (int i = 0; i < 10; i++)
        d[i].assign((size_t)widths[i], '-');
    printf(fmt, d[0].c_str(), d[1].c_str(), d[2].c_str(), d[3].c_str(), d[4].c_str(),
           d[5].c_str(), d[6].c_str(), d[7].c_str(), d[8].c_str(), d[9].c_str());
    printf(fmt, "Index", "Elapsed (ms)", "Delta (ms)", "PID", "LWPID", "TID", "VID", "CPU",
           "Event", "Data / Description");
    printf(fmt, d[0].c_str(), d[1].c_str(), d[2].c_str(), d[3].c_str(), d[4].c_str(),
           d[5].c_str(), d[6].c_str(), d[7].c_str(), d[8].c_str(), d[9].c_str());
}

void print_events()
{
    int n = get_table_size(TABLE_EVENTS);
    if (n == 0)
        return;
    s_base_time = get_event_by_index(0)->time;
    s_last_time = s_base_time;
    // Handles of an earlier run's readers may come back for other files.
    s_dump_sched.assign((size_t)get_table_size(TABLE_THREADS), dump_sched{0, 0, 0, false, 0});
    s_thread_base = get_thread_by_index(0);
    s_dump_plans.clear();
    s_last_plan = nullptr;
    s_plan_by_probe.clear();
    flockfile(stdout);
    if (s_print_events_in_parts(n)) {
        funlockfile(stdout);
        return;
    }
    s_in_events = true;
    s_prefetch_first(n);
    for (int i = 0; i < n; i++) {
        s_prefetch_input(i + INPUT_AHEAD, n);
        s_prefetch_plan(i + INPUT_AHEAD / 2, n);
        s_current = &s_ahead[i & 15];
        print_event(get_event_by_index(i));
    }
    s_current = nullptr;
    s_in_events = false;
    s_dump_flush();
    funlockfile(stdout);
}

void print_event(const event_rec *event)
{
    // The line is formatted into the dump buffer rather than by printf: the
    // dump of a large job has one line per event. Values that are no plain
    // scalar go through the value printers on standard output, after what
    // the buffer holds.
    char *p = s_dump_room(nullptr, 2048);
    char *line = p;
    const thread_rec *t = event->thread;
    const dump_sched &ds = s_dump_sched_of(event);

    p = s_put_int(p, 8, event->index);
    *p++ = ' ';
    // Differences of two times may need all 64 bits and a sign.
    p += print_format_ms_between(p, 16, event->time, s_base_time);
    *p++ = ' ';
    p += print_format_ms_between(p, 16, event->time, s_last_time);
    *p++ = ' ';
    p = s_put_uint(p, 5, (uint32_t)t->pid);
    *p++ = ' ';
    p = s_put_uint(p, 5, (uint32_t)event->lwpid);
    *p++ = ' ';
    if (ds.kernel) {
        *p++ = '0';
        *p++ = 'x';
        p = s_put_hex_left(p, 8, (uint32_t)t->ktid);
        *p++ = ' ';
        p = s_put_int(p, 4, event->vid);
        *p++ = ' ';
        p = s_put_int(p, 3, ds.cpu);
    } else {
        p = s_put_uint(p, 10, (uint32_t)t->tid);
        *p++ = ' ';
        p = s_put_int(p, 4, event->vid);
        p = s_put_str(p, "   -");
    }
    *p++ = ' ';
    if (event->probe->name) {
        // The name is cut to what a line of 1024 bytes leaves for it.
        const std::string &name = *event->probe->name;
        size_t room = 1024 - (size_t)(p - line) - 32;
        size_t n = name.size() < room ? name.size() : room;
        memcpy(p, name.data(), n);
        p += n;
        for (size_t i = n; i < 25; i++)
            *p++ = ' ';
    } else {
        memset(p, ' ', 25);
        p += 25;
    }

    const std::vector<std::string> &labels = s_slot_labels(event->probe);
    const dump_plan *plan = s_dump_plan_for(event);
    const uint8_t *raw = plan ? s_raw_of(event->record) : nullptr;
    for (size_t i = 0; i < event->probe->slots.size(); i++) {
        p = s_dump_bytes(p, labels[i].data(), labels[i].size());
        if (raw && plan->kind[i]) {
            p = s_dump_room(p, 32);
            p = s_put_raw_scalar(p, raw + plan->off[i], plan->kind[i]);
            continue;
        }
        xyl_handle_t value = s_input_slot(event, event->probe->slots[i]);
        if (char *q = s_put_value(p, value)) {
            p = q;
            continue;
        }
        s_dump_len = (size_t)(p - s_dump_buf);
        s_dump_flush();
        print_target(*s_dump_printer, value);
        if (s_dump_sink)
            fflush(s_dump_printer->out);
        p = s_dump_buf;
    }
    if (event->filtered) {
        if (event->field1) {
            p = s_dump_bytes(p, " field1: ", 9);
            p = s_dump_bytes(p, event->field1, strlen(event->field1));
        }
        if (event->field2) {
            p = s_dump_bytes(p, " field2: ", 9);
            p = s_dump_bytes(p, event->field2, strlen(event->field2));
        }
        if (event->stack_symbols) {
            p = s_dump_bytes(p, " stack_symbols: ", 16);
            for (int i = 0; event->stack_symbols[i]; i++) {
                const pc_entry *pc = event->stack_symbols[i];
                if (i > 0)
                    p = s_dump_bytes(p, ",", 1);
                const char *sym = pc->symbol ? pc->symbol->name.c_str() : "";
                p = s_dump_bytes(p, sym, strlen(sym));
                p = s_dump_room(p, 24);
                p = s_put_str(p, "+0x");
                p = s_put_hex64(p, (uint64_t)(unsigned long)pc->offset);
            }
        }
        p = s_dump_bytes(p, " <FILTERED>", 11);
    }
    p = s_dump_room(p, 48);
    if (event->other_ktid != 0)
        p = s_put_str(p, " <SYNTHETIC EVENT>");
    if (event->vid != t->vid)
        p = s_put_str(p, " <MERGED EVENT>");
    *p++ = '\n';
    s_dump_len = (size_t)(p - s_dump_buf);
    s_last_time = event->time;
    if (!s_in_events)
        s_dump_flush();
}

// ===========================================================================
// File-local helpers
// ===========================================================================

// Removes the temporary output when one is open (a failed run).
static void s_prefetch_input(int i, int n)
{
    if (i >= n)
        return;
    const event_rec *e = get_event_by_index(i);
    xyl_handle_t record = e->record;
    const uint8_t *raw = static_cast<const uint8_t *>(xyl_get_raw(record));
    s_ahead[i & 15] = input_ahead{record, raw};
    if (raw) {
        __builtin_prefetch(raw);
        __builtin_prefetch(raw + 60);
    }
    // The event's probe and thread, which its line or record shows.
    __builtin_prefetch(e->probe);
    __builtin_prefetch(reinterpret_cast<const char *>(e->probe) + 64);
    __builtin_prefetch(e->thread);
}

// For the dump, half-way to an event: what its probe leads to, the plan of
// its values and the labels of its fields.
static void s_prefetch_plan(int i, int n)
{
    if (i >= n)
        return;
    size_t pi = (size_t)get_event_by_index(i)->probe->index;
    if (pi < s_plan_by_probe.size())
        __builtin_prefetch(&s_plan_by_probe[pi]);
    if (pi < s_labels.size())
        __builtin_prefetch(&s_labels[pi]);
    // And, for the event half-way again, what those lead to.
    int j = i - INPUT_AHEAD / 4;
    if (j < 0)
        return;
    pi = (size_t)get_event_by_index(j)->probe->index;
    if (pi < s_plan_by_probe.size())
        if (const dump_plan *plan = s_plan_by_probe[pi].second) {
            __builtin_prefetch(plan->kind.data());
            __builtin_prefetch(plan->off.data());
        }
    if (pi < s_labels.size())
        __builtin_prefetch(s_labels[pi].data());
}

static void s_prefetch_first(int n)
{
    for (int i = 0; i < INPUT_AHEAD && i < n; i++)
        s_prefetch_input(i, n);
}

// An input record's bytes: those of the event being written as found ahead.
static const uint8_t *s_raw_of(xyl_handle_t record)
{
    if (s_current && s_current->record == record && record)
        return s_current->raw;
    return static_cast<const uint8_t *>(xyl_get_raw(record));
}

static void s_discard_output()
{
    s_stop_layout_threads();
    s_out_fd = -1;
    outfile_discard();
}

// ---------------------------------------------------------------------------
// The events' input side, prepared for the threads that write in parts
// ---------------------------------------------------------------------------

// What writing an event takes from its input: its output tag and slot map,
// the cpu of its input schedule record, the record image with the raw
// copies made, and the list of the slot work left.
static void s_prepare_event(const event_rec *event, prepared_event &p, int what,
                            const uint8_t *const *raw_found)
{
    probe_rec *pr = event->probe->replaced_by ? event->probe->replaced_by : event->probe;
    tag_t *t = pr->output_tag;
    const slot_map &map = s_slot_map_for(event, t);
    p.event = event;
    p.map = &map;
    const uint8_t *raw = raw_found ? *raw_found
                                   : static_cast<const uint8_t *>(xyl_get_raw(event->record));
    p.cpu = 0;
    if (what & PREPARE_CPU) {
        const sched_layout &l = event->thread->kernel ? s_k_sched : s_u_sched;
        if (l.cpuid)
            p.cpu = s_prepared_cpu(event, raw);
    }
    if ((uint32_t)(event->record >> 32) != map.record_hi)
        raw = nullptr;
    p.raw = raw != nullptr;
    p.tag = t;
    p.op_count = 0;
    bool image = what & PREPARE_IMAGE;
    if (image)
        memset(p.image, 0, t->tag_size);
    // What the writing does for each slot from the third on, as the slot
    // loop of s_gen_event would: a decoded field from the event, a raw copy
    // (made here), or a copy through the reader and the writer.
    auto add = [&p](uint8_t kind, size_t slot, int index) {
        if (p.op_count == prepared_event::OPS_OVER)
            return;
        if (p.op_count == prepared_event::OPS_MAX || slot > UINT8_MAX || index > INT16_MAX) {
            p.op_count = prepared_event::OPS_OVER;
            return;
        }
        p.ops[p.op_count++] = prepared_op{kind, (uint8_t)slot, (int16_t)index};
    };
    for (size_t i = 2; i < t->slots.size(); i++) {
        if (event->filtered && i - 2 < pr->slots.size()) {
            int source = pr->slots[i - 2].source;
            if (source == -1 || source == -2 || source == -3) {
                add(source == -1 ? prepared_op::FIELD1
                                 : source == -2 ? prepared_op::FIELD2 : prepared_op::STACK,
                    i, 0);
                continue;
            }
        }
        if (raw && map.raw_off[i - 2] >= 0) {
            if (image)
                s_copy_raw(p.image + t->slots[i].slot_off, raw + map.raw_off[i - 2],
                           map.raw_width[i - 2]);
            continue;
        }
        if (map.input_index[i - 2] >= 0)
            add(prepared_op::COPY, i, map.input_index[i - 2]);
    }
    // What follows the record (its strings and arrays) is read when written.
    if (raw && image)
        __builtin_prefetch(raw + 128);
}

// ---------------------------------------------------------------------------
// The events written on several threads, laid out as one thread lays them
// ---------------------------------------------------------------------------

// The layout of the data pass follows from the sizes of the records in
// the order they are asked for, and which schedule records are written
// follows from the layout. A large table is written window by window:
//   1. on several threads, in parts, each event is measured: the cpu of
//      its input schedule record, and the sizes of the records its slots
//      add (strings, arrays), found by writing it to a measuring writer;
//   2. on this thread, in event order, the events are laid out from the
//      sizes alone, and each is given its schedule record, written anew or
//      reused by the same rules as get_sched_ptr;
//   3. on the threads again, the parts are written at the offsets given;
//      the blocks a part shares with the parts beside are merged here.
// The file is the one that writing the events in turn gives, byte for byte.
namespace {

struct layout_event {
    int32_t cpu;          // as measured
    uint32_t tag_size;    // of the event record
    uint32_t sizes;       // of the records its slots add
    uint32_t offset;      // of the event record, as laid out
    uint32_t sched;       // of its schedule record
    uint32_t delta;       // its time since that record's time base
    bool new_sched;       // the schedule record is written with it
};

struct layout_window;
struct layout_part {
    layout_window *win = nullptr;
    int64_t from = 0, to = 0;    // events
    std::vector<uint32_t> sizes;  // of the records the slots add, in order
    int64_t failed_at = -1;       // measuring: the event that failed
    failure_note failure;
    uint32_t end = 0;             // as laid out: the offset after the last record
    int write_error = 0;
    xylw_block first{}, last{};   // written: the blocks shared with others
};

// A window of events: measured, laid out, then written.
struct layout_window {
    int64_t base = 0;                    // its first event
    std::vector<layout_event> events;
    std::vector<layout_part> parts;
    uint32_t end_block = 0;              // as laid out: the block it ends in
    layout_event &at(int64_t i) { return events[(size_t)(i - base)]; }
};

// A part of the dump: its lines, formatted on one of the threads, and the
// failure of a value printer that stopped it (at that point of its text).
struct dump_part {
    static constexpr int64_t EVENTS = 4096;
    int64_t from = 0, to = 0;
    std::string text;
    failure_note failure;
    size_t failed_at = 0;
};

struct layout_task {
    layout_part *part;
    bool writing;     // else measuring
    dump_part *dump = nullptr;   // else a part of the writing
};

// While window w is written, window w + 1 is measured and laid out: the
// tasks of a phase are the parts of w + 1 to measure (first), then those
// of w to write.
struct layout_run {
    static constexpr int64_t WINDOW = int64_t(1) << 18;
    static constexpr int64_t PART = 8192;
    static constexpr unsigned THREADS_MAX = 8;
    xylw_t *file = nullptr;
    event_rec *events = nullptr;
    layout_window windows[2];
    std::vector<layout_task> tasks;
    size_t measures = 0;                 // the tasks that measure
    std::atomic<size_t> next{0};         // the next task to take
    std::atomic<size_t> measured{0};     // measuring tasks done
};
layout_run s_layout;

// The sizes of the records that the listed slot work of an event adds,
// where they follow from the event alone: scalar copies add none, a
// decoded field its string. False when some work must be measured as done.
bool s_measure_listed(const event_rec *e, const prepared_event &p, std::vector<uint32_t> &sizes)
{
    for (uint8_t k = 0; k < p.op_count; k++) {
        const prepared_op &op = p.ops[k];
        switch (op.kind) {
        case prepared_op::COPY:
            if (!xyl_datum_is_scalar(p.tag->slots[op.slot].slot_tag))
                return false;
            break;
        case prepared_op::FIELD1:
        case prepared_op::FIELD2:
            if (const char *text = op.kind == prepared_op::FIELD1 ? e->field1 : e->field2)
                sizes.push_back(xyl_string_record_size(text));
            break;
        default:
            return false;
        }
    }
    return true;
}

// The events of a part a little ahead of the one at hand: their entries,
// then their threads and input records, asked for before they are wanted;
// the input records' places are kept for when their turn comes.
struct fetch_ahead {
    static constexpr int64_t AHEAD = 8;
    const event_rec *events;
    int64_t to;
    bool input;
    const uint8_t *raw[2 * AHEAD];
    fetch_ahead(const event_rec *ev, int64_t from, int64_t end, bool in)
        : events(ev), to(end), input(in)
    {
        for (int64_t j = from; j < from + AHEAD && j < to; j++)
            fetch(j);
    }
    void fetch(int64_t j)
    {
        const event_rec &e = events[j];
        __builtin_prefetch(&e.thread->kernel);
        if (!input)
            return;
        __builtin_prefetch(e.probe);
        __builtin_prefetch(reinterpret_cast<const char *>(e.probe) + 64);
        const uint8_t *r = static_cast<const uint8_t *>(xyl_get_raw(e.record));
        raw[j % (2 * AHEAD)] = r;
        if (r) {
            __builtin_prefetch(r);
            __builtin_prefetch(r + 60);
        }
    }
    // Half-way, what the probe leads to: its output tag and the slot map of
    // its events, then, a quarter of the way, the map's tables.
    void follow(int64_t j, bool tables)
    {
        const probe_rec *pr = events[j].probe;
        if (!tables) {
            if (pr->replaced_by)
                __builtin_prefetch(pr->replaced_by);
            if (pr->type_record && (size_t)pr->index < s_map_by_probe.size())
                __builtin_prefetch(&s_map_by_probe[(size_t)pr->index]);
            return;
        }
        if (!pr->type_record || (size_t)pr->index >= s_map_by_probe.size())
            return;
        if (const slot_map *m = __atomic_load_n(&s_map_by_probe[(size_t)pr->index],
                                                __ATOMIC_RELAXED)) {
            __builtin_prefetch(m->raw_off.data());
            __builtin_prefetch(m->raw_width.data());
            __builtin_prefetch(m->input_index.data());
        }
    }
    // At event i: the input record of i.
    const uint8_t *const *at(int64_t i)
    {
        if (i + 2 * AHEAD < to)
            __builtin_prefetch(events + i + 2 * AHEAD);
        if (i + AHEAD < to)
            fetch(i + AHEAD);
        if (input && i + AHEAD / 2 < to)
            follow(i + AHEAD / 2, false);
        if (input && i + AHEAD / 4 < to)
            follow(i + AHEAD / 4, true);
        return &raw[i % (2 * AHEAD)];
    }
};

void s_measure_part(layout_part &part, xylw_t *measuring, prepared_event &p)
{
    layout_run &L = s_layout;
    part.sizes.clear();
    part.failed_at = -1;
    part.failure = failure_note{};
    measuring->measured = &part.sizes;
    s_failure_sink = &part.failure;
    fetch_ahead ahead(L.events, part.from, part.to, true);
    for (int64_t i = part.from; i < part.to; i++) {
        const uint8_t *const *raw = ahead.at(i);
        event_rec *e = L.events + i;
        s_prepare_event(e, p, PREPARE_CPU, raw);
        layout_event &le = part.win->at(i);
        le.cpu = p.cpu;
        le.tag_size = p.tag->tag_size;
        size_t before = part.sizes.size();
        if (p.op_count != prepared_event::OPS_OVER && s_measure_listed(e, p, part.sizes)) {
            le.sizes = (uint32_t)(part.sizes.size() - before);
            continue;
        }
        // The slots as written, to a writer that notes the sizes.
        part.sizes.resize(before);
        xylw_rec_t rec;
        xylw_alloc(measuring, p.tag->tag_size, &rec);
        part.sizes.pop_back();  // the event record itself
        s_prepared = &p;
        s_event_slots(e, measuring, &rec, &p);
        s_prepared = nullptr;
        if (part.failure.failed) {
            part.failed_at = i;
            break;
        }
        le.sizes = (uint32_t)(part.sizes.size() - before);
    }
    s_failure_sink = nullptr;
    measuring->measured = nullptr;
}

void s_write_part(layout_part &part, xylw_t *writer, prepared_event &p)
{
    layout_run &L = s_layout;
    s_failure_sink = &part.failure;
    xylw_part_start(writer, part.win->at(part.from).offset);
    bool placed = true;
    fetch_ahead ahead(L.events, part.from, part.to, true);
    for (int64_t i = part.from; i < part.to; i++) {
        const uint8_t *const *raw = ahead.at(i);
        event_rec *e = L.events + i;
        const layout_event &le = part.win->at(i);
        s_prepare_event(e, p, PREPARE_IMAGE, raw);
        p.cpu = le.cpu;
        s_prepared = &p;
        const tag_t *t = p.tag;
        xylw_rec_t rec;
        xylw_alloc(writer, t->tag_size, &rec);
        placed &= rec.r_off == le.offset;
        memcpy(rec.r_ptr, p.image, t->tag_size);
        if (le.new_sched) {
            xylw_rec_t sched;
            schedule_write(writer, e, &sched);
            placed &= sched.r_off == le.sched;
        }
        int32_t sched_offset = (int32_t)((int64_t)le.sched - (int64_t)le.offset);
        xyl_set_ref32(&rec, 0, event_tag_word(t->tag_id, sched_offset));
        s_set_integer(writer, &rec, &t->slots[1], le.delta);
        s_event_slots(e, writer, &rec, &p);
        s_prepared = nullptr;
    }
    placed &= writer->chain->number * XYL_BLOCK_SIZE + writer->chain->bytes_valid == part.end;
    if (!placed && !part.failure.failed)
        part.failure = failure_note{true, "internal error: an event is not where it was laid out"};
    s_failure_sink = nullptr;
    part.write_error = xylw_part_finish(writer, &part.first, &part.last);
}

// The threads of the writing: they wait for a phase, take parts until
// none is left, and wait again. Each keeps its writers (and their block
// images) from phase to phase.
struct layout_pool {
    std::mutex lock;
    std::condition_variable start, done;
    unsigned phase = 0;      // phases started
    unsigned busy = 0;       // threads still in the phase
    bool quit = false;
    std::vector<pthread_t> threads;
};
layout_pool s_pool;

// What a thread works with, made at its first task of each kind.
struct layout_writers {
    xylw_t *measuring = nullptr;
    xylw_t *part = nullptr;
    prepared_event *p = nullptr;
    FILE *values = nullptr;     // the dump's value printer's stream
    value_printer printer{};
    layout_writers() = default;
    layout_writers(const layout_writers &) = delete;
    layout_writers &operator=(const layout_writers &) = delete;
    void make_writers()
    {
        if (!p) {
            measuring = xylw_create_measuring(nullptr);
            part = xylw_create_part(s_layout.file);
            p = new prepared_event;
        }
    }
    ~layout_writers()
    {
        xylw_free(measuring);
        xylw_free(part);
        delete p;
        if (values)
            fclose(values);
    }
};

void s_dump_part(dump_part &part, layout_writers &w);

// Runs tasks until none is left, or, with measures_only, until no
// measuring task is left to take.
void s_take_tasks(layout_writers &w, bool measures_only)
{
    layout_run &L = s_layout;
    for (;;) {
        size_t k = L.next.load(std::memory_order_relaxed);
        size_t limit = measures_only ? L.measures : L.tasks.size();
        if (k >= limit)
            return;
        if (!L.next.compare_exchange_weak(k, k + 1, std::memory_order_relaxed))
            continue;
        const layout_task &t = L.tasks[k];
        if (t.dump) {
            s_dump_part(*t.dump, w);
            continue;
        }
        w.make_writers();
        if (t.writing) {
            s_write_part(*t.part, w.part, *w.p);
        } else {
            s_measure_part(*t.part, w.measuring, *w.p);
            L.measured.fetch_add(1, std::memory_order_release);
        }
    }
}

void *s_layout_main(void *)
{
    layout_pool &P = s_pool;
    layout_writers w;
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(P.lock);
            P.start.wait(hold, [&] { return P.quit || P.phase != seen; });
            if (P.quit)
                break;
            seen = P.phase;
        }
        s_take_tasks(w, false);
        std::lock_guard<std::mutex> hold(P.lock);
        if (--P.busy == 0)
            P.done.notify_one();
    }
    return nullptr;
}

// Starts up to threads - 1 threads beside this one.
void s_pool_start(unsigned threads)
{
    layout_pool &P = s_pool;
    P.phase = 0;
    P.busy = 0;
    P.quit = false;
    for (unsigned k = 1; k < threads; k++) {
        pthread_t t;
        if (pthread_create(&t, nullptr, s_layout_main, nullptr) != 0)
            break;
        P.threads.push_back(t);
    }
}

void s_pool_stop()
{
    layout_pool &P = s_pool;
    if (P.threads.empty())
        return;
    {
        std::lock_guard<std::mutex> hold(P.lock);
        P.quit = true;
    }
    P.start.notify_all();
    for (pthread_t t : P.threads)
        pthread_join(t, nullptr);
    P.threads.clear();
}

// Starts the tasks on the threads.
void s_phase_begin()
{
    layout_run &L = s_layout;
    layout_pool &P = s_pool;
    L.next = 0;
    L.measured = 0;
    {
        std::lock_guard<std::mutex> hold(P.lock);
        P.busy = (unsigned)P.threads.size();
        P.phase++;
    }
    P.start.notify_all();
}

// Takes the measuring tasks left, then waits until all are done.
void s_phase_measured(layout_writers &own)
{
    layout_run &L = s_layout;
    s_take_tasks(own, true);
    for (unsigned spin = 1; L.measured.load(std::memory_order_acquire) < L.measures; spin++) {
        if (spin % 64 == 0)
            sched_yield();
        else
            __builtin_ia32_pause();
    }
}

// Takes the tasks left, then waits until the threads are done.
void s_phase_end(layout_writers &own)
{
    layout_pool &P = s_pool;
    s_take_tasks(own, false);
    std::unique_lock<std::mutex> hold(P.lock);
    P.done.wait(hold, [&] { return P.busy == 0; });
}

// Where the records go: the block being filled and the bytes used in it.
struct layout_cursor {
    bool open;         // a block is being filled
    uint32_t block;    // its number, or the last block when none is
    uint32_t valid;
    uint32_t place(uint32_t size)
    {
        if (!open || valid + size > XYL_BLOCK_SIZE) {
            block = xylw_next_block(block);
            valid = XYL_BLOCK_HEADER_SIZE;
            open = true;
        }
        uint32_t at = block * XYL_BLOCK_SIZE + valid;
        valid += size;
        return at;
    }
};

// Lays out the events of a window up to to (its end, or the event that
// failed to be measured) in event order, as s_gen_event would write them.
void s_lay_out(layout_cursor &c, layout_window &W, int64_t to)
{
    layout_run &L = s_layout;
    for (layout_part &part : W.parts) {
        const uint32_t *size = part.sizes.data();
        fetch_ahead ahead(L.events, part.from, std::min(part.to, to), false);
        for (int64_t i = part.from; i < part.to && i < to; i++) {
            ahead.at(i);
            event_rec *e = L.events + i;
            layout_event &le = W.at(i);
            thread_rec *t = e->thread;
            sched_extra &extra = s_extra_of(t);
            const sched_layout &l = t->kernel ? s_k_sched : s_u_sched;
            le.offset = c.place(le.tag_size);
            le.new_sched = !s_sched_serves(t, extra, e, le.cpu, le.offset, &le.delta);
            if (!le.new_sched) {
                le.sched = t->last_sched_rec.r_off;
            } else {
                if (!l.tag)
                    fail(0, "%s", gettext("internal error: no schedule type for a thread"));
                le.sched = c.place(l.tag->tag_size);
                le.delta = 0;
                s_sched_written(t, extra, e, le.cpu, xylw_rec_t{nullptr, le.sched, l.tag->tag_size});
            }
            for (uint32_t k = 0; k < le.sizes; k++)
                c.place(*size++);
        }
        part.end = c.block * XYL_BLOCK_SIZE + c.valid;
    }
    W.end_block = c.block;
}

// The parts of the window from base on (at most a window's events of n).
void s_window_parts(layout_window &W, int64_t base, int64_t n)
{
    int64_t end = std::min(n, base + layout_run::WINDOW);
    W.base = base;
    W.events.resize((size_t)(end - base));
    W.parts.resize((size_t)((end - base + layout_run::PART - 1) / layout_run::PART));
    for (size_t k = 0; k < W.parts.size(); k++) {
        layout_part &part = W.parts[k];
        part.win = &W;
        part.from = base + (int64_t)k * layout_run::PART;
        part.to = std::min(end, part.from + layout_run::PART);
    }
}

// Lays out a window that is measured, or stops at the first event that
// could not be: what one thread would meet first, a file past the format's
// limit before that event, or the event's failure.
void s_lay_out_measured(layout_cursor &c, layout_window &W)
{
    int64_t failed_at = INT64_MAX;
    const failure_note *failure = nullptr;
    for (const layout_part &part : W.parts)
        if (part.failed_at >= 0 && part.failed_at < failed_at) {
            failed_at = part.failed_at;
            failure = &part.failure;
        }
    s_lay_out(c, W, failed_at);
    if (failure)
        s_writer_failed(failure->message.c_str());
}

// Writes events 0 to n-1 on threads threads, laid out as s_gen_event lays
// them out one after the other.
void s_write_events_parallel(xylw_t *writer, int64_t n, unsigned threads)
{
    layout_run &L = s_layout;
    L.file = writer;
    L.events = get_event_by_index(0);
    layout_writers own;
    s_pool_start(threads);
    // The block the records before the events were put in is shared with
    // the first part; each window's last one with the next window.
    std::vector<xylw_block> pending;
    xylw_block head;
    layout_cursor c{false, writer->cur_block, XYL_BLOCK_HEADER_SIZE};
    if (xylw_take_head(writer, &head)) {
        c = layout_cursor{true, head.number, head.bytes_valid};
        pending.push_back(head);
    }
    auto merge = [&](const xylw_block &b) {
        for (xylw_block &q : pending)
            if (q.number == b.number) {
                xylw_block_merge(&q, &b);
                return;
            }
        pending.push_back(b);
    };
    auto add_tasks = [&](layout_window &W, bool writing) {
        for (layout_part &part : W.parts)
            L.tasks.push_back(layout_task{&part, writing});
    };

    int64_t windows = (n + layout_run::WINDOW - 1) / layout_run::WINDOW;
    s_window_parts(L.windows[0], 0, n);
    L.tasks.clear();
    add_tasks(L.windows[0], false);
    L.measures = L.tasks.size();
    s_phase_begin();
    s_phase_end(own);
    s_lay_out_measured(c, L.windows[0]);
    for (int64_t w = 0; w < windows; w++) {
        layout_window &cur = L.windows[w % 2], &next = L.windows[(w + 1) % 2];
        bool more = w + 1 < windows;
        L.tasks.clear();
        if (more) {
            s_window_parts(next, (w + 1) * layout_run::WINDOW, n);
            add_tasks(next, false);
        }
        L.measures = L.tasks.size();
        add_tasks(cur, true);
        s_phase_begin();
        if (more) {
            // The next window is laid out while this one is written: the
            // writing reads of the threads only what the layout leaves.
            s_phase_measured(own);
            s_lay_out_measured(c, next);
        }
        s_phase_end(own);
        for (layout_part &part : cur.parts) {
            if (part.write_error)
                xylw_write_failed(part.write_error);
            if (part.failure.failed) {
                s_discard_output();
                fail(0, "%s", gettext(part.failure.message.c_str()));
            }
            merge(part.first);
            merge(part.last);
        }
        // The blocks before the one the window ends in are whole.
        for (size_t k = 0; k < pending.size();) {
            if (pending[k].number < cur.end_block) {
                xylw_write_block(writer, &pending[k]);
                pending[k] = pending.back();
                pending.pop_back();
            } else {
                k++;
            }
        }
        uint64_t written = (uint64_t)cur.end_block * XYL_BLOCK_SIZE;
        if (written >= s_out_synced + WRITEBACK_STEP && s_out_fd >= 0) {
            sync_file_range(s_out_fd, (off_t)s_out_synced, (off_t)(written - s_out_synced),
                            SYNC_FILE_RANGE_WRITE);
            s_out_synced = written;
        }
    }
    s_stop_layout_threads();
    assert(pending.size() <= 1);
    xylw_resume(writer, pending.empty() ? nullptr : &pending[0], c.block);
    for (layout_window &W : L.windows) {
        std::vector<layout_event>().swap(W.events);
        std::vector<layout_part>().swap(W.parts);
    }
    std::vector<layout_task>().swap(L.tasks);
}

// The value printer of a thread's dump parts: its stream appends to the
// part's text; a failure is kept for the dumping thread to report, with
// the point of the text it came at.
thread_local dump_part *s_dumping;

ssize_t s_values_write(void *, const char *buf, size_t n)
{
    if (s_dump_sink)
        s_dump_sink->append(buf, n);
    return (ssize_t)n;
}

void s_part_print_fail(const char *reason)
{
    dump_part *part = s_dumping;
    if (!part || part->failure.failed)
        return;
    fflush(s_dump_printer->out);
    part->failure = failure_note{true, reason ? reason : ""};
    part->failed_at = part->text.size();
}

void s_dump_part(dump_part &part, layout_writers &w)
{
    if (!w.values) {
        cookie_io_functions_t io{nullptr, s_values_write, nullptr, nullptr};
        w.values = fopencookie(nullptr, "w", io);
        if (!w.values) {
            part.failure = failure_note{true, "cannot make a stream for the dump"};
            return;
        }
        w.printer = value_printer{w.values, s_part_print_fail};
    }
    part.text.clear();
    part.failure = failure_note{};
    part.failed_at = 0;
    s_dumping = &part;
    s_dump_sink = &part.text;
    s_dump_printer = &w.printer;
    s_in_events = true;
    s_dump_len = 0;
    s_last_time = part.from > 0 ? get_event_by_index((int)part.from - 1)->time : s_base_time;
    int to = (int)part.to;
    for (int i = (int)part.from; i < part.from + INPUT_AHEAD && i < to; i++)
        s_prefetch_input(i, to);
    for (int i = (int)part.from; i < to && !part.failure.failed; i++) {
        s_prefetch_input(i + INPUT_AHEAD, to);
        s_prefetch_plan(i + INPUT_AHEAD / 2, to);
        s_current = &s_ahead[i & 15];
        print_event(get_event_by_index(i));
    }
    s_dump_flush();
    s_current = nullptr;
    s_in_events = false;
    s_dump_printer = &s_stdout_printer;
    s_dump_sink = nullptr;
    s_dumping = nullptr;
}

// The lines of events 0 to n-1 formatted in parts on threads threads, in
// rounds of a few parts a thread; a round's text goes to standard output
// while the next is formatted.
void s_print_events_parallel(int n, unsigned threads)
{
    layout_run &L = s_layout;
    // The labels are made here, once: the threads only read them.
    int probes = get_table_size(TABLE_PROBES);
    for (int i = 0; i < probes; i++)
        s_slot_labels(get_probe_by_index(i));
    const size_t ROUND = 4 * (size_t)threads;
    std::vector<dump_part> rounds[2];
    int64_t next = 0;
    auto start_round = [&](std::vector<dump_part> &r) {
        r.resize(ROUND);
        size_t k = 0;
        for (; k < ROUND && next < n; k++) {
            r[k].from = next;
            r[k].to = std::min<int64_t>(n, next + dump_part::EVENTS);
            next = r[k].to;
        }
        r.resize(k);
        L.tasks.clear();
        for (dump_part &part : r)
            L.tasks.push_back(layout_task{nullptr, false, &part});
        L.measures = 0;
        s_phase_begin();
    };
    layout_writers own;
    L.file = nullptr;
    s_pool_start(threads);
    start_round(rounds[0]);
    s_phase_end(own);
    for (int round = 0;; round++) {
        std::vector<dump_part> &cur = rounds[round % 2];
        bool more = next < n;
        if (more)
            start_round(rounds[(round + 1) % 2]);
        for (dump_part &part : cur) {
            if (part.failure.failed) {
                fwrite_unlocked(part.text.data(), 1, part.failed_at, stdout);
                if (more)
                    s_phase_end(own);
                s_stop_layout_threads();
                s_print_fail(part.failure.message.c_str());
            }
            fwrite_unlocked(part.text.data(), 1, part.text.size(), stdout);
        }
        if (!more)
            break;
        s_phase_end(own);
    }
    s_stop_layout_threads();
}

}  // namespace

static bool s_print_events_in_parts(int n)
{
    unsigned threads = std::min(layout_run::THREADS_MAX, processor_count());
    if (n < 2 * (int)dump_part::EVENTS || threads < 2)
        return false;
    s_print_events_parallel(n, threads);
    return true;
}

static void s_stop_layout_threads()
{
    s_pool_stop();
}

// Writes events 0 to n-1: a large table on several threads, else each
// event as it is written, its input record asked for a few events ahead.
static void s_write_events(xylw_t *writer, int n)
{
    const int PARALLEL_FROM = 2 * (int)layout_run::PART;
    unsigned threads = std::min(layout_run::THREADS_MAX, processor_count());
    if (n >= PARALLEL_FROM && threads > 1) {
        s_write_events_parallel(writer, n, threads);
        return;
    }
    s_prefetch_first(n);
    for (int i = 0; i < n; i++) {
        s_prefetch_input(i + INPUT_AHEAD, n);
        s_current = &s_ahead[i & 15];
        gen_event(get_event_by_index(i), writer);
    }
    s_current = nullptr;
}

// The writer's orderly stops (a failed write, the 4 GiB limit).
static void s_writer_failed(const char *message)
{
    if (s_failure_sink) {
        // On a thread that measures or writes a part: the first failure is
        // kept for the writing thread to report.
        if (!s_failure_sink->failed)
            *s_failure_sink = failure_note{true, message ? message : ""};
        return;
    }
    s_discard_output();
    fail(0, gettext("cannot write %s: %s"), g_outfilename, message);
}

// The output tag of an input type, found or copied, realized.
static tag_t *s_output_tag_of(xyl_handle_t type, const char *what)
{
    tag_t *t = tag_find_or_copy(type);
    if (!t)
        fail(0, gettext("cannot write the type of %s to %s: %s"), what, g_outfilename,
             xylw_error());
    return tag_realize(t);
}

// A copy of an input schedule type with the slot "vid" added.
static tag_t *s_sched_copy(xyl_handle_t type)
{
    tag_t *t = tag_copy_type(type);
    if (!t)
        fail(0, gettext("cannot write the schedule type to %s: %s"), g_outfilename,
             xylw_error());
    tag_add_slot(t, s_vid_tag, "vid");
    tag_realize(t);
    if (t->tag_size > MAXALLOC)
        fail(0, gettext("cannot write the schedule type to %s: %s"), g_outfilename,
             "record too large");
    return t;
}

static sched_layout s_layout_of(tag_t *t)
{
    sched_layout l = {};
    l.tag = t;
    if (!t)
        return l;
    for (size_t i = 1; i < t->slots.size(); i++) {
        tag_slot *s = &t->slots[i];
        const char *n = s->name ? s->name : "";
        tag_slot **field = strcmp(n, "tid") == 0         ? &l.tid
                           : strcmp(n, "lwpid") == 0     ? &l.lwpid
                           : strcmp(n, "pid") == 0       ? &l.pid
                           : strcmp(n, "time_base") == 0 ? &l.time_base
                           : strcmp(n, "cpuid") == 0     ? &l.cpuid
                           : strcmp(n, "vid") == 0       ? &l.vid
                                                         : nullptr;
        if (field && !*field)
            *field = s;
    }
    return l;
}

// Stores an integer in the width of the slot's kind; nothing for a null slot.
static void s_set_integer(xylw_t *writer, xylw_rec_t *rec, const tag_slot *slot, int64_t v)
{
    if (!slot)
        return;
    // Most such slots (the events' time deltas among them) are 32-bit
    // integers of a realized tag: stored as xyl_set_scalar would.
    tag_t *st = slot->slot_tag;
    if ((st->kind == KIND_INT32 || st->kind == KIND_UINT32) && (st->flags & IS_REALIZED_FLAG)) {
        xyl_set_uint32(rec, slot->slot_off, (uint32_t)v);
        return;
    }
    int8_t v8 = (int8_t)v;
    int16_t v16 = (int16_t)v;
    int32_t v32 = (int32_t)v;
    float f32 = (float)v;
    double f64 = (double)v;
    const void *p;
    switch (slot->slot_tag->kind) {
    case KIND_CHAR:
    case KIND_INT8:
    case KIND_UINT8:
        p = &v8;
        break;
    case KIND_INT16:
    case KIND_UINT16:
        p = &v16;
        break;
    case KIND_INT32:
    case KIND_UINT32:
        p = &v32;
        break;
    case KIND_INT64:
    case KIND_UINT64:
        p = &v;
        break;
    case KIND_FLOAT32:
        p = &f32;
        break;
    case KIND_FLOAT64:
        p = &f64;
        break;
    default:
        return;
    }
    xyl_set_scalar(writer, rec, slot->slot_off, slot->slot_tag, p);
}

// The CPU of an event: the "cpuid" of its input schedule record (0 when the
// schedule type has none).
static int32_t s_input_cpu(const event_rec *event)
{
    if (s_prepared && s_prepared->event == event)
        return s_prepared->cpu;
    sched_extra &extra = s_extra_of(event->thread);
    uint32_t hi, target;
    const uint8_t *raw = s_raw_of(event->record);
    if (raw && s_input_sched_key(event, raw, hi, target)) {
        if (extra.input_hi == hi && extra.input_target == target)
            return extra.input_cpu;
        extra.input_hi = hi;
        extra.input_target = target;
        extra.input_cpu = s_read_cpu(xyl_get_tag_arg(event->record));
        return extra.input_cpu;
    }
    extra.input_hi = 0;
    extra.input_target = 0;
    return s_read_cpu(xyl_get_tag_arg(event->record));
}

// The cpu of an event's input schedule record, for a thread that writes
// events in parts: the threads share no record of a thread's last one, so
// each remembers the schedule records it read lately, by reader and offset.
static int32_t s_prepared_cpu(const event_rec *event, const uint8_t *raw)
{
    struct seen_cpu {
        uint32_t hi, target;
        int32_t cpu;
    };
    static thread_local seen_cpu seen[8192];
    uint32_t hi, target;
    if (!raw || !s_input_sched_key(event, raw, hi, target))
        return s_read_cpu(xyl_get_tag_arg(event->record));
    seen_cpu &c = seen[((hi ^ target) * 0x9E3779B1u) >> 19];
    if (c.hi != hi || c.target != target) {
        c.hi = hi;
        c.target = target;
        c.cpu = s_read_cpu(xyl_get_tag_arg(event->record));
    }
    return c.cpu;
}

// Names the input schedule record of an event without asking the reader:
// the tag word of an event record holds the 16-bit offset of its schedule
// record, and the same offset in the same reader's file is the same
// schedule record. hi names the event's reader (the reader slot and
// generation bits of its handle, without the type bits: events of any type
// share a schedule record), target the schedule record's file offset.
// false when the tag word is not of that form.
static bool s_input_sched_key(const event_rec *event, const uint8_t *raw, uint32_t &hi,
                              uint32_t &target)
{
    uint32_t w = (uint32_t)raw[0] << 24 | (uint32_t)raw[1] << 16 | (uint32_t)raw[2] << 8 | raw[3];
    int64_t t = (int64_t)(uint32_t)event->record + (int16_t)(uint16_t)(w & 0xfffc);
    if (!(w & 1) || t <= 0 || t > (int64_t)UINT32_MAX)
        return false;
    hi = (uint32_t)(event->record >> 32) & 0xFFFC0000u;
    target = (uint32_t)t;
    return true;
}

// The slot "cpuid" of an input schedule record, 0 when its type has none.
static int32_t s_read_cpu(xyl_handle_t sched)
{
    // The slot's position by input schedule type, found once per type and
    // merged file (the handles of a later file's types may be those of an
    // earlier file's).
    static thread_local xyl_handle_t last_type = 0;
    static thread_local int last_index = -1;
    static thread_local std::unordered_map<xyl_handle_t, int> index_of;
    static thread_local uint32_t generation = 0;
    if (generation != s_slot_maps_generation) {
        generation = s_slot_maps_generation;
        index_of.clear();
        last_type = 0;
    }
    xyl_handle_t type = xyl_get_type(sched);
    if (type != last_type || !type) {
        auto it = index_of.find(type);
        if (it == index_of.end())
            it = index_of.emplace(type, xyl_get_slot_index(sched, "cpuid")).first;
        last_type = type;
        last_index = it->second;
    }
    if (last_index < 0)
        return 0;
    return xyl_get_int32(xyl_get_slot_indexed(sched, last_index));
}

static const slot_map &s_slot_map_for(const event_rec *event, const tag_t *out_tag)
{
    // The threads that write events in parts find maps here at once: the
    // lookups read maps that stay where they are, and a map is made and
    // entered under a lock.
    const probe_rec *own = event->probe;
    if (own->type_record) {
        const slot_map *m = __atomic_load_n(&s_map_by_probe[(size_t)own->index], __ATOMIC_ACQUIRE);
        if (m)
            return *m;
    }
    // The others (synthetic probes, whose events come from records of
    // several types) by the upper half of the record's handle, which names
    // its reader and type, and the output tag: a few recent ones in front of
    // the map by input type. Events of one input type alternate between few
    // output tags (a thread_state record serves thread_state and
    // thread_runnable events), so the last map found is tried next.
    struct recent {
        uint32_t hi;
        uint32_t generation;
        const tag_t *out_tag;
        const slot_map *map;
    };
    static thread_local recent seen[256];
    static thread_local recent last;
    const uint32_t generation = s_slot_maps_generation;
    uint32_t hi = (uint32_t)(event->record >> 32);
    recent &r = seen[(hi * 0x9E3779B1u ^ (uint32_t)(uintptr_t)out_tag) >> 24];
    if (r.hi == hi && hi && r.out_tag == out_tag && r.generation == generation)
        return *r.map;
    xyl_handle_t type = xyl_get_type(event->record);
    if (last.map && last.generation == generation && last.map->input_type == type &&
        last.out_tag == out_tag) {
        r = recent{hi, generation, out_tag, last.map};
        return *last.map;
    }
    std::lock_guard<std::mutex> lock(s_slot_maps_lock);
    slot_map_key key{type, out_tag};
    auto it = s_slot_map_index.find(key);
    const slot_map *found;
    if (it != s_slot_map_index.end()) {
        found = it->second;
    } else {
        slot_map m;
        m.input_type = type;
        m.out_tag = out_tag;
        m.record_hi = (uint32_t)(event->record >> 32);
        bool fixed = xyl_get_kind(event->record) == XYL_KIND_STRUCT && xyl_get_raw(event->record);
        for (size_t i = 2; i < out_tag->slots.size(); i++) {
            const tag_slot &slot = out_tag->slots[i];
            int index = slot.name ? xyl_get_slot_index(event->record, slot.name) : -1;
            m.input_index.push_back(index);
            int off = index >= 0 ? xyl_get_slot_offset(event->record, index) : -1;
            int width = 0;
            if (fixed && off >= 0)
                width = tag_raw_width(xyl_get_slot_indexed(event->record, index), slot.slot_tag);
            if (width == 0 || slot.slot_off + (uint32_t)width > out_tag->tag_size)
                off = -1;
            m.raw_off.push_back(width ? off : -1);
            m.raw_width.push_back((uint8_t)width);
            if (width && off >= 0 && off <= UINT16_MAX)
                m.raw_copies.push_back(slot_map::raw_copy{(uint16_t)slot.slot_off,
                                                          (uint16_t)off, (uint8_t)width});
            else
                m.raw_off.back() = -1;
            if (m.raw_off.back() < 0 && index >= 0)
                m.other_copies.emplace_back((int)i, index);
        }
        s_slot_maps.push_back(std::move(m));
        found = &s_slot_maps.back();
        s_slot_map_index[key] = found;
    }
    if (own->type_record)
        __atomic_store_n(&s_map_by_probe[(size_t)own->index], found, __ATOMIC_RELEASE);
    last = recent{hi, generation, out_tag, found};
    r = last;
    return *found;
}

static void s_copy_slot(xylw_t *writer, xylw_rec_t *rec, const tag_slot &slot,
                        const event_rec *event, int input_index)
{
    if (input_index < 0)
        return;
    xyl_handle_t value = xyl_get_slot_indexed(event->record, input_index);
    if (!value)
        return;
    if (!xyl_set_datum(writer, rec, slot.slot_off, slot.slot_tag, value))
        s_writer_failed(xylw_error());
}

// The input value that a data field of the event's probe shows: the slot at
// the field's source position, or, when the record's slot there has another
// name, the slot of the field's name. A synthetic probe's fields name their
// positions in the probe type they were made from (thread_runnable's "tid"
// is position 2 of no record it is shown for).
static xyl_handle_t s_input_slot(const event_rec *event, const slot_rec &field)
{
    if (event->probe->type_record)  // the fields of the record's own type
        return xyl_get_slot_indexed(event->record, field.source);
    const char *at = xyl_get_slot_name(event->record, field.source);
    if (at && field.name == at)
        return xyl_get_slot_indexed(event->record, field.source);
    xyl_handle_t named = xyl_get_slot_named(event->record, field.name.c_str());
    return named ? named : xyl_get_slot_indexed(event->record, field.source);
}

// " name: " of each data field of a probe, made once per probe.
static const std::vector<std::string> &s_slot_labels(const probe_rec *probe)
{
    size_t i = (size_t)probe->index;
    if (i >= s_labels.size()) {
        s_labels.resize(i + 1);
        s_labels_made.resize(i + 1, false);
    }
    if (!s_labels_made[i]) {
        for (const slot_rec &s : probe->slots)
            s_labels[i].push_back(" " + s.name + ": ");
        s_labels_made[i] = true;
    }
    return s_labels[i];
}

// The type name of an input schedule record is exactly "xyl_kernel_schedule".
static bool s_is_kernel_sched(xyl_handle_t sched)
{
    return valprint_type_flag(xyl_get_type(sched), [](xyl_handle_t t) {
        const char *name = xyl_type_get_name(t);
        return name && strcmp(name, "xyl_kernel_schedule") == 0;
    });
}

static sched_extra &s_extra_of(const thread_rec *thread)
{
    size_t i = (size_t)(thread - s_thread_base);
    assert(i < s_sched_extra.size());
    return s_sched_extra[i];
}

static void s_print_fail(const char *reason)
{
    fflush(stdout);
    fail(0, "%s", gettext(reason));
}

static char *s_put_uint(char *p, int width, uint64_t v)
{
    return valprint_put_uint(p, width, v);
}

static char *s_put_int(char *p, int width, int64_t v)
{
    return valprint_put_int(p, width, v);
}

static char *s_put_hex_left(char *p, int width, uint32_t v)
{
    return valprint_put_hex_left(p, width, v);
}

static char *s_put_str(char *p, const char *s)
{
    size_t n = strlen(s);
    memcpy(p, s, n);
    return p + n;
}

static char *s_put_hex64(char *p, uint64_t v)
{
    return valprint_put_hex64(p, v);
}

static void s_dump_flush()
{
    if (s_dump_len) {
        if (s_dump_sink)
            s_dump_sink->append(s_dump_buf, s_dump_len);
        else
            fwrite_unlocked(s_dump_buf, 1, s_dump_len, stdout);
        s_dump_len = 0;
    }
}

// Where to go on formatting with need more bytes: p (null: the end of what
// the buffer holds), or the start of the buffer once it was sent.
static char *s_dump_room(char *p, size_t need)
{
    if (p)
        s_dump_len = (size_t)(p - s_dump_buf);
    if (s_dump_len + need > sizeof s_dump_buf)
        s_dump_flush();
    return s_dump_buf + s_dump_len;
}

// Appends n bytes of any length.
static char *s_dump_bytes(char *p, const char *bytes, size_t n)
{
    if ((size_t)(p - s_dump_buf) + n <= sizeof s_dump_buf) {
        memcpy(p, bytes, n);
        return p + n;
    }
    s_dump_len = (size_t)(p - s_dump_buf);
    s_dump_flush();
    if (s_dump_sink)
        s_dump_sink->append(bytes, n);
    else
        fwrite_unlocked(bytes, 1, n, stdout);
    return s_dump_buf;
}

static const dump_sched &s_dump_sched_of(const event_rec *event)
{
    size_t i = (size_t)(event->thread - s_thread_base);
    if (i >= s_dump_sched.size())
        s_dump_sched.resize((size_t)get_table_size(TABLE_THREADS) > i ? (size_t)get_table_size(TABLE_THREADS) : i + 1,
                            dump_sched{0, 0, 0, false, 0});
    dump_sched &ds = s_dump_sched[i];
    uint32_t hi, target;
    const uint8_t *raw = s_raw_of(event->record);
    if (raw && s_input_sched_key(event, raw, hi, target)) {
        if (ds.hi == hi && ds.target == target)
            return ds;
        ds.hi = hi;
        ds.target = target;
    } else {
        ds.hi = 0;
    }
    xyl_handle_t sched = xyl_get_tag_arg(event->record);
    ds.kernel = s_is_kernel_sched(sched);
    ds.cpu = ds.kernel ? s_read_cpu(sched) : 0;
    return ds;
}

// The plan of the event's probe for its record's type, made on first use.
static const dump_plan *s_dump_plan_for(const event_rec *event)
{
    const probe_rec *probe = event->probe;
    uint64_t key = (uint64_t)(uint32_t)probe->index << 32 | (uint32_t)(event->record >> 32);
    if (s_last_plan && key == s_last_plan_key)
        return s_last_plan;
    size_t pi = (size_t)probe->index;
    if (pi < s_plan_by_probe.size() && s_plan_by_probe[pi].first == key && s_plan_by_probe[pi].second)
        return s_plan_by_probe[pi].second;
    auto it = s_dump_plans.find(key);
    if (it == s_dump_plans.end()) {
        dump_plan plan;
        bool fixed = xyl_get_kind(event->record) == XYL_KIND_STRUCT && xyl_get_raw(event->record);
        for (const slot_rec &field : probe->slots) {
            xyl_handle_t value = fixed ? s_input_slot(event, field) : 0;
            int kind = xyl_is_scalar(value) ? xyl_get_kind(value) : 0;
            int off = -1;
            if (kind >= XYL_KIND_CHAR && kind <= XYL_KIND_UINT64 && tag_scalar_width(value)) {
                const uint8_t *at = static_cast<const uint8_t *>(xyl_get_raw(value));
                const uint8_t *rec = static_cast<const uint8_t *>(xyl_get_raw(event->record));
                off = (int)(at - rec);
                if (kind == XYL_KIND_UINT32 && valprint_is_opaque(xyl_get_type(value)))
                    kind = XYL_KIND_UINT32 + 100;  // shown in hexadecimal
            }
            if (off < 0 || off > 496)
                kind = 0;
            plan.kind.push_back((uint8_t)kind);
            plan.off.push_back(off);
        }
        it = s_dump_plans.emplace(key, std::move(plan)).first;
    }
    s_last_plan_key = key;
    s_last_plan = &it->second;
    if (pi >= s_plan_by_probe.size())
        s_plan_by_probe.resize(pi + 1, {0, nullptr});
    s_plan_by_probe[pi] = {key, s_last_plan};
    return s_last_plan;
}

// A value as print_target shows it, put in the dump buffer, for the values
// a line mostly holds beside plain integers: none, a floating-point
// number, a string, an array or a type. Null for the others, which the
// value printers show.
static char *s_put_value(char *p, xyl_handle_t value)
{
    if (!value) {
        p = s_dump_room(p, 32);
        return s_put_str(p, "0x0        <NULL>");
    }
    if (xyl_is_scalar(value)) {
        int kind = xyl_get_kind(value);
        if (kind != XYL_KIND_FLOAT32 && kind != XYL_KIND_FLOAT64)
            return nullptr;
        double v = kind == XYL_KIND_FLOAT32 ? (double)xyl_get_float32(value) : xyl_get_float64(value);
        // "%f" of the largest doubles takes some 320 characters.
        p = s_dump_room(p, 400);
        int n = snprintf(p, 400, "%f", v);
        return n > 0 && n < 400 ? p + n : nullptr;
    }
    if (!xyl_is_record(value))
        return nullptr;
    switch (xyl_get_kind(value)) {
    case XYL_KIND_STRING: {
        const char *chars = xyl_get_chars(value);
        p = s_dump_bytes(p, "\"", 1);
        if (chars)
            p = s_dump_bytes(p, chars, strlen(chars));
        return s_dump_bytes(p, "\"", 1);
    }
    case XYL_KIND_STRUCT:
        return nullptr;
    case XYL_KIND_TYPE: {
        const char *name = xyl_type_get_name(value);
        return s_dump_bytes(p, name ? name : "(null)", strlen(name ? name : "(null)"));
    }
    default: {
        const char *name = xyl_get_type_name(value);
        p = s_dump_bytes(p, "<", 1);
        p = s_dump_bytes(p, name ? name : "(null)", strlen(name ? name : "(null)"));
        return s_dump_bytes(p, ">", 1);
    }
    }
}

// A scalar of the kind (as print_scalar shows it) from its big-endian bytes.
static char *s_put_raw_scalar(char *p, const uint8_t *v, int kind)
{
    uint32_t u16 = (uint32_t)v[0] << 8 | v[1];
    switch (kind) {
    case XYL_KIND_CHAR:
        *p++ = (char)v[0];
        return p;
    case XYL_KIND_INT8:
        return s_put_int(p, 0, (int8_t)v[0]);
    case XYL_KIND_UINT8:
        return s_put_int(p, 0, v[0]);
    case XYL_KIND_INT16:
        return s_put_int(p, 0, (int16_t)(uint16_t)u16);
    case XYL_KIND_UINT16:
        return s_put_int(p, 0, u16);
    default:
        break;
    }
    uint32_t u32 = u16 << 16 | (uint32_t)v[2] << 8 | v[3];
    switch (kind) {
    case XYL_KIND_INT32:
        return s_put_int(p, 0, (int32_t)u32);
    case XYL_KIND_UINT32:
        return s_put_int(p, 0, u32);
    case XYL_KIND_UINT32 + 100:
        *p++ = '0';
        *p++ = 'x';
        return s_put_hex_left(p, 0, u32);
    default:
        break;
    }
    uint64_t u64 = (uint64_t)u32 << 32 | (uint32_t)v[4] << 24 | (uint32_t)v[5] << 16 |
                   (uint32_t)v[6] << 8 | v[7];
    if (kind == XYL_KIND_INT64)
        return s_put_int(p, 0, (int64_t)u64);
    return s_put_uint(p, 0, u64);
}
