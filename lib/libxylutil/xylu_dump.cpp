// The text dump of a loaded trace and the event description (see
// xylu_dump.h).
//
// Event values are printed by the value printers that the merge command's
// dump uses (valprint), with this library's reporter for a value they cannot
// print. A line is formatted piece by piece into a small buffer with the
// same integer and millisecond formatting as that dump, and written to
// standard output in one call; a value that is not a plain integer goes
// through the value printers on the same stream after what the buffer
// holds, so the order of the text is kept.
#include "xylu_dump.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "valprint.h"
#include "xylu_internal.h"

// Sizes of the description buffer (199 characters and the NUL) and of the
// scratch buffer of one formatted scalar (any 64-bit integer fits).
constexpr size_t DESC_SIZE = 200;
constexpr size_t DESC_SCRATCH_SIZE = 32;

// The time of the event printed last, in this process (ms).
static double s_last_time = 0.0;

static void s_printer_fail(const char *reason);
// The value printers on standard output as it is now.
static value_printer s_stdout_printer() { return value_printer{stdout, s_printer_fail}; }

static int print_probe(xylu_probe *p, void *arg);
static void print_probe_data(const xylu_probe *p);
static int print_thread(xylu_thread *t, void *arg);
static void print_header();
static void print_events(xylu_tracefile *tf);

// ---- The dump ---------------------------------------------------------------------

void xylu_print_tracefile(xylu_tracefile *tf)
{
    printf("XYL Tracefile: %s probe_count: %d, thread_count: %d max_vid: %d\n",
           xylu_tracefile_pathname(tf), xylu_tracefile_probe_count(tf),
           xylu_tracefile_thread_count(tf), xylu_tracefile_max_vid(tf));
    fputs("PROBES:\n", stdout);
    xylu_walk_probe_table(tf, print_probe, nullptr);
    fputs("THREADS:\n", stdout);
    xylu_walk_thread_table(tf, print_thread, nullptr);
    print_header();
    print_events(tf);
    fflush(stdout);
}

// The slots of the probe type record that the dump passes over: exactly
// these names.
static bool s_hidden_type_slot(const char *name)
{
    static const char *const hidden[] = {"xyl_tag", "xyl_properties", "xyl_slot_types",
                                         "xyl_type_size", "xyl_slot_names"};
    for (const char *h : hidden)
        if (strcmp(name, h) == 0)
            return true;
    return false;
}

static int print_probe(xylu_probe *p, void *)
{
    fputs("probe\t", stdout);
    xyl_handle_t type = p->type_record;
    int n = xyl_get_slot_count(type);
    for (int i = 0; i < n; i++) {
        const char *name = xyl_get_slot_name(type, i);
        if (!name || s_hidden_type_slot(name))
            continue;
        printf(" %s: ", name);
        print_brief(s_stdout_printer(), xyl_get_slot_indexed(type, i));
    }
    fputs("\n", stdout);
    print_probe_data(p);
    return 0;
}

static void print_probe_data(const xylu_probe *p)
{
    fputs("\tprobe data:\tname\t\t\ttype\t\t\tindex\n", stdout);
    for (int32_t k = 0; k < p->data_count; k++) {
        const xylu_slot_info &f = p->fields[k];
        printf("\t\t\t%s\t\t%s\t\t%d\n", f.name ? f.name : "(null)",
               f.type_name ? f.type_name : "(null)", f.slot);
    }
}

static int print_thread(xylu_thread *t, void *)
{
    // An empty slot of the table is zero-filled: vid 0 and zero times.
    printf("thread:\tvid: %d start_time: %16.6f end_time: %16.6f elapsed real time: %16.6f "
           "elapsed virtual time: %16.6f\n",
           t->vid, t->start_time, t->end_time, t->end_time - t->start_time,
           t->elapsed_virtual_time);
    return 0;
}

static void print_header()
{
    const char *fmt = "%16s %16s %5s %5s %10s %3s %-25s %s\n";
    std::string d25(25, '-'), d40(40, '-');
    printf(fmt, "----------------", "----------------", "-----", "-----", "----------", "---",
           d25.c_str(), d40.c_str());
    printf(fmt, "Elapsed (ms)", "Delta (ms)", "PID", "LWPID", "TID", "VID", "CPU", "Event");
    printf(fmt, "----------------", "----------------", "-----", "-----", "----------", "---",
           d25.c_str(), d40.c_str());
}

// ---- Event lines --------------------------------------------------------------------

// What the dump shows of one schedule record, read once for the events that
// share it.
struct sched_ids {
    xyl_handle_t sched = 0;
    uint32_t pid = 0, lwpid = 0, tid = 0;
    bool kernel = false;
};

// The labels of a probe's event records: " name: " for every slot after
// "time_delta", made from the probe's first event.
struct slot_labels {
    xyl_handle_t type = 0;
    int first = 0;  // index of the first slot after "time_delta"
    std::vector<std::string> labels;
};

// A line buffer: room for the fixed columns and one scalar at a time; what
// does not fit is written first.
struct line_buf {
    char buf[4096];
    size_t len = 0;
    char *room(size_t need)
    {
        if (len + need > sizeof buf)
            flush();
        return buf + len;
    }
    void done(char *p) { len = (size_t)(p - buf); }
    void put(const char *s, size_t n)
    {
        if (n > sizeof buf / 2) {
            flush();
            fwrite_unlocked(s, 1, n, stdout);
            return;
        }
        memcpy(room(n), s, n);
        len += n;
    }
    void flush()
    {
        if (len)
            fwrite_unlocked(buf, 1, len, stdout);
        len = 0;
    }
};

static char *s_put_ms(char *p, int width, double ms);
static bool s_put_scalar(line_buf &b, xyl_handle_t value);
static const slot_labels &s_labels_of(std::vector<slot_labels> &cache, const xylu_event *e);
static const sched_ids &s_ids_of(sched_ids &ids, const xylu_event *e);

static void print_events(xylu_tracefile *tf)
{
    line_buf b;
    sched_ids ids;
    std::vector<slot_labels> labels((size_t)(tf->probe_count > 0 ? tf->probe_count : 0));
    int32_t n = xylu_tracefile_event_count(tf);
    for (int32_t i = 0; i < n; i++) {
        const xylu_event *e = &tf->event_table[i];
        const sched_ids &id = s_ids_of(ids, e);
        char *p = b.room(1000);  // two times of up to 400 characters, the rest
        p = valprint_put_int(p, 0, e->index);
        *p++ = ' ';
        p = s_put_ms(p, 16, e->time);
        *p++ = ' ';
        p = s_put_ms(p, 16, e->time - s_last_time);
        *p++ = ' ';
        p = valprint_put_uint(p, 5, id.pid);
        *p++ = ' ';
        p = valprint_put_uint(p, 5, id.lwpid);
        *p++ = ' ';
        if (id.kernel) {
            *p++ = '0';
            *p++ = 'x';
            p = valprint_put_hex_left(p, 8, id.tid);
        } else {
            p = valprint_put_uint(p, 10, id.tid);
        }
        *p++ = ' ';
        p = valprint_put_int(p, 0, e->thread->vid);
        memcpy(p, "   - ", 5);
        p += 5;
        b.done(p);
        const char *name = e->probe->name ? e->probe->name : "";
        size_t nl = strlen(name);
        b.put(name, nl);
        if (nl < 25) {
            p = b.room(25);
            memset(p, ' ', 25 - nl);
            b.done(p + (25 - nl));
        }
        const slot_labels &sl = s_labels_of(labels, e);
        for (size_t k = 0; k < sl.labels.size(); k++) {
            b.put(sl.labels[k].data(), sl.labels[k].size());
            xyl_handle_t value = xyl_get_slot_indexed(e->record, sl.first + (int)k);
            if (!s_put_scalar(b, value)) {
                b.flush();
                print_target(s_stdout_printer(), value);
            }
        }
        s_last_time = e->time;
        p = b.room(1);
        *p++ = '\n';
        b.done(p);
    }
    b.flush();
}

// The integers of kinds 2 to 10 as print_scalar shows them, into the
// buffer; false for any other value (the value printers show it).
static bool s_put_scalar(line_buf &b, xyl_handle_t value)
{
    if (!value || !xyl_is_scalar(value))
        return false;
    int kind = xyl_get_kind(value);
    char *p = b.room(32);
    switch (kind) {
    case XYL_KIND_CHAR:
        *p++ = xyl_get_char(value);
        break;
    case XYL_KIND_INT8:
        p = valprint_put_int(p, 0, xyl_get_int8(value));
        break;
    case XYL_KIND_INT16:
        p = valprint_put_int(p, 0, xyl_get_int16(value));
        break;
    case XYL_KIND_INT32:
        p = valprint_put_int(p, 0, xyl_get_int32(value));
        break;
    case XYL_KIND_UINT8:
        p = valprint_put_uint(p, 0, (uint8_t)xyl_get_int8(value));
        break;
    case XYL_KIND_UINT16:
        p = valprint_put_uint(p, 0, (uint16_t)xyl_get_int16(value));
        break;
    case XYL_KIND_UINT32: {
        uint32_t v = (uint32_t)xyl_get_int32(value);
        if (valprint_is_opaque(xyl_get_type(value))) {
            *p++ = '0';
            *p++ = 'x';
            p = valprint_put_hex_left(p, 0, v);
        } else {
            p = valprint_put_uint(p, 0, v);
        }
        break;
    }
    case XYL_KIND_INT64:
        p = valprint_put_int(p, 0, xyl_get_int64(value));
        break;
    case XYL_KIND_UINT64:
        p = valprint_put_uint(p, 0, (uint64_t)xyl_get_int64(value));
        break;
    default:
        return false;
    }
    b.done(p);
    return true;
}

// "%*.6f" of ms: by the integer formatting when ms * 1e6 is surely not
// near a half (so rounding it gives what printf gives), else by snprintf.
static char *s_put_ms(char *p, int width, double ms)
{
    double a = std::fabs(ms);
    if (a < 1e12) {
        double s = a * 1e6;
        double fl = std::floor(s);
        double frac = s - fl;
        // The product is off by at most half a unit in its last place.
        double eps = s * 4e-16 + 1e-7;
        if (std::fabs(frac - 0.5) > eps) {
            int64_t r = (int64_t)fl + (frac > 0.5 ? 1 : 0);
            if (!std::signbit(ms))
                return p + print_format_ms(p, width, r);
            if (r > 0)
                return p + print_format_ms(p, width, -r);
        }
    }
    // Other values: huge, not finite, or a negative that prints as -0.000000.
    // At most some 320 characters: the caller's room holds them.
    char tmp[400];
    int n = snprintf(tmp, sizeof tmp, "%*.6f", width, ms);
    if (n < 0)
        n = 0;
    if ((size_t)n >= sizeof tmp)
        n = (int)sizeof tmp - 1;
    memcpy(p, tmp, (size_t)n);
    return p + n;
}

static const slot_labels &s_labels_of(std::vector<slot_labels> &cache, const xylu_event *e)
{
    size_t pi = (size_t)e->probe->index;
    if (pi >= cache.size())
        cache.resize(pi + 1);
    slot_labels &sl = cache[pi];
    // The events of a probe are records of the probe's type.
    xyl_handle_t type = e->probe->type_record;
    if (sl.type == type && type)
        return sl;
    sl.type = type;
    sl.labels.clear();
    int td = xyl_get_slot_index(e->record, "time_delta");
    int n = xyl_get_slot_count(e->record);
    sl.first = td + 1;
    for (int i = td + 1; td >= 0 && i < n; i++) {
        const char *name = xyl_get_slot_name(e->record, i);
        sl.labels.push_back(std::string(" ") + (name ? name : "(null)") + ": ");
    }
    return sl;
}

static const sched_ids &s_ids_of(sched_ids &ids, const xylu_event *e)
{
    xyl_handle_t sched = xyl_get_tag_arg(e->record);
    if (sched == ids.sched && sched)
        return ids;
    ids.sched = sched;
    ids.pid = (uint32_t)xylu_event_pid(e);
    ids.lwpid = (uint32_t)xylu_event_lwpid(e);
    ids.tid = (uint32_t)xylu_event_tid(e);
    ids.kernel = xylui_kernel_thread_schedule(sched);
    return ids;
}

// A value that no printer handles comes only from a damaged file: it is
// reported and left out, and the dump goes on (a trace never ends the
// program that reads it).
static void s_printer_fail(const char *reason)
{
    fflush(stdout);
    xylu::fail(0, 0, "%s", xylu::msg(reason));
}

// ---- The description --------------------------------------------------------------------

// The description being built: the trace's buffer and how much it holds.
struct desc {
    xylu_tracefile *tf;
    size_t len;
};

static void s_append(desc &d, const char *s, size_t n);
static void s_append(desc &d, const char *s) { s_append(d, s, strlen(s)); }
static void describe_target(desc &d, xyl_handle_t value);
static void describe_brief(desc &d, xyl_handle_t value);
static void describe_struct(desc &d, xyl_handle_t value);
static void describe_scalar(desc &d, xyl_handle_t value);

const char *describe_event(xylu_tracefile *tf, const xylu_event *e)
{
    if (!tf->desc_buffer) {
        tf->desc_buffer = static_cast<char *>(xylu::must_calloc(DESC_SIZE, 1, "malloc:"));
        tf->desc_scratch = static_cast<char *>(xylu::must_calloc(DESC_SCRATCH_SIZE, 1, "malloc:"));
    }
    const char *fmt = xylu_kernel_thread_event(e)
                          ? "%d %-25s %9.6f(ms) V%-5u P%-5u T0x%-8x L%-5u C%-5u"
                          : "%d %-25s %9.6f(ms) V%-5u P%-5u T%-10u L%-5u C%-5u";
    int n = snprintf(tf->desc_buffer, DESC_SIZE, fmt, e->index, xylu_event_name(e), e->time,
                     (unsigned)xylu_event_vid(e), (unsigned)xylu_event_pid(e),
                     (unsigned)xylu_event_tid(e), (unsigned)xylu_event_lwpid(e),
                     (unsigned)xylu_event_cpu(e));
    desc d = {tf, n < 0 ? 0 : ((size_t)n < DESC_SIZE ? (size_t)n : DESC_SIZE - 1)};
    int td = xyl_get_slot_index(e->record, "time_delta");
    int count = xyl_get_slot_count(e->record);
    for (int i = td + 1; td >= 0 && i < count && d.len < DESC_SIZE - 1; i++) {
        const char *name = xyl_get_slot_name(e->record, i);
        s_append(d, name ? name : "(null)");
        s_append(d, ": ");
        describe_target(d, xyl_get_slot_indexed(e->record, i));
    }
    return tf->desc_buffer;
}

// Appends what fits of n bytes: the description holds at most 199.
static void s_append(desc &d, const char *s, size_t n)
{
    size_t room = DESC_SIZE - 1 - d.len;
    if (n > room)
        n = room;
    memcpy(d.tf->desc_buffer + d.len, s, n);
    d.len += n;
    d.tf->desc_buffer[d.len] = '\0';
}

static void s_describe_value(desc &d, xyl_handle_t value, bool brief)
{
    if (!value) {
        s_append(d, "<NULL>");
    } else if (xyl_is_scalar(value)) {
        describe_scalar(d, value);
    } else if (xyl_is_record(value)) {
        const char *s;
        switch (xyl_get_kind(value)) {
        case XYL_KIND_STRING:
            s = xyl_get_chars(value);
            break;
        case XYL_KIND_STRUCT:
            if (!brief) {
                s_append(d, "{");
                describe_struct(d, value);
                s_append(d, " }");
                return;
            }
            s = xyl_get_type_name(value);
            break;
        case XYL_KIND_TYPE:
            s = xyl_type_get_name(value);
            break;
        default:
            s = xyl_get_type_name(value);
        }
        s_append(d, s ? s : "");
    } else {
        s_printer_fail("inline aggregate slots/elements unhandled");
    }
}

static void describe_target(desc &d, xyl_handle_t value)
{
    s_describe_value(d, value, false);
}

static void describe_brief(desc &d, xyl_handle_t value)
{
    s_describe_value(d, value, true);
}

static void describe_struct(desc &d, xyl_handle_t value)
{
    s_append(d, " ");
    s_append(d, "type");
    describe_brief(d, xyl_get_slot_named(value, "xyl_tag"));
    int tag = xyl_get_slot_index(value, "xyl_tag");
    int n = xyl_get_slot_count(value);
    for (int i = 0; i < n && d.len < DESC_SIZE - 1; i++) {
        if (i == tag)
            continue;
        const char *name = xyl_get_slot_name(value, i);
        s_append(d, " ");
        s_append(d, name ? name : "(null)");
        describe_target(d, xyl_get_slot_indexed(value, i));
    }
}

// One scalar, formatted whole and then appended: only the description's
// own limit cuts it. A "%f" that does not fit the scratch buffer is
// formatted into a local one.
static void describe_scalar(desc &d, xyl_handle_t value)
{
    char *s = d.tf->desc_scratch;
    const size_t n = DESC_SCRATCH_SIZE;
    char wide[400];
    const char *out = s;
    switch (xyl_get_kind(value)) {
    case XYL_KIND_SCALAR:
        out = " unhandled scalar ";
        break;
    case XYL_KIND_CHAR:
        snprintf(s, n, "%c ", xyl_get_char(value));
        break;
    case XYL_KIND_INT8:
        snprintf(s, n, "%d ", (int)xyl_get_int8(value));
        break;
    case XYL_KIND_INT16:
        snprintf(s, n, "%d ", (int)xyl_get_int16(value));
        break;
    case XYL_KIND_INT32:
        snprintf(s, n, "%d ", xyl_get_int32(value));
        break;
    case XYL_KIND_UINT8:
        snprintf(s, n, "%u ", (unsigned)(uint8_t)xyl_get_int8(value));
        break;
    case XYL_KIND_UINT16:
        snprintf(s, n, "%u ", (unsigned)(uint16_t)xyl_get_int16(value));
        break;
    case XYL_KIND_UINT32:
        snprintf(s, n, valprint_is_opaque(xyl_get_type(value)) ? "0x%x " : "%u ",
                 (uint32_t)xyl_get_int32(value));
        break;
    case XYL_KIND_INT64:
        snprintf(s, n, "%lld ", (long long)xyl_get_int64(value));
        break;
    case XYL_KIND_UINT64:
        snprintf(s, n, "%llu ", (unsigned long long)xyl_get_int64(value));
        break;
    case XYL_KIND_FLOAT32:
        snprintf(wide, sizeof wide, "%f ", (double)xyl_get_float32(value));
        out = wide;
        break;
    case XYL_KIND_FLOAT64:
        snprintf(wide, sizeof wide, "%f ", xyl_get_float64(value));
        out = wide;
        break;
    default:
        s_printer_fail("not a scalar");
        return;
    }
    s_append(d, out);
}
