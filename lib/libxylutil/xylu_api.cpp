// xylu_api: the queries over a loaded trace: its counts, its probes with
// their data fields and attribute strings, its threads and events, the
// identity values of an event (read from the schedule record at each call),
// the decoding of one data field, the words of a value, event copies and
// time comparisons.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xylu_internal.h"

using xylu::fail;
using xylu::msg;

namespace {

// The kernel-thread test's cache: the last type name found to be
// "xyl_kthread_id" and the last found not to be. Type names point into the
// mapping, so a pointer equal to one of them needs no comparison.
const char *g_kthread_name = nullptr;
const char *g_other_name = nullptr;

// A schedule's int32 slot.
int32_t sched_int32(const xylu_event *e, const char *slot)
{
    // The event record's tag argument is its schedule, and the value is found there by slot name.
    // Nothing of it is kept in the event, so every call pays for both reader steps.
    return xyl_get_int32(xyl_get_slot_named(xyl_get_tag_arg(e->record), slot));
}

// The attribute string of a probe's type, or null.
const char *attrs_of(const xylu_probe *p)
{
    // The text belongs to the reader, which is why the functions built on it hand out copies of
    // the parts they cut from it.
    return xyl_get_chars(xyl_get_slot_named(p->type_record, "xyl_string"));
}

// A value whose kind is not the field's comes from a damaged reference (a
// field's values are of the kind its type says): it is left out, and the
// field is reported the first time.
void report_kind_mismatch(xylu_probe *p, int32_t k, int kind)
{
    // k counts from 1 and the array from 0. The caller has already checked k against data_count.
    xylu_slot_info &f = p->fields[k - 1];
    if (f.kind_reported)
        return;
    // The flag sits in the probe's field, not in the event, so a field with thousands of bad
    // values still gives one report for the loaded trace.
    f.kind_reported = 1;
    fail(0, 0, msg("%s: probe %s, field %s: a record of kind %d where the field's type is of kind %d; "
                   "its values are left out"),
         p->tf->path, p->name, f.name, kind, f.kind);
}

char *copy_span(const char *from, size_t len)
{
    // One byte more than the span for the terminator, since the span is usually cut from the
    // middle of a longer string: "keys" has length 4 and takes 5 bytes.
    char *s = static_cast<char *>(xylu::must_malloc(len + 1, "malloc:"));
    memcpy(s, from, len);
    s[len] = '\0';
    return s;
}

uint32_t float_bits(float f)
{
    // Copying the bytes keeps the bit pattern without reading a float through an integer pointer,
    // which the aliasing rules forbid. 1.5f gives 0x3FC00000.
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
}

uint64_t double_bits(double d)
{
    uint64_t u;
    memcpy(&u, &d, sizeof u);
    return u;
}

}  // namespace

// ---- The trace -------------------------------------------------------------

const void *xylu_tracefile_ptr(const xylu_tracefile *tf) { return tf->map; }
const char *xylu_tracefile_pathname(const xylu_tracefile *tf) { return tf->path; }
size_t xylu_tracefile_size(const xylu_tracefile *tf) { return tf->size; }
int32_t xylu_tracefile_probe_count(const xylu_tracefile *tf) { return tf->probe_count; }
int32_t xylu_tracefile_thread_count(const xylu_tracefile *tf) { return tf->thread_count; }
int32_t xylu_tracefile_event_count(const xylu_tracefile *tf) { return tf->event_count; }
int32_t xylu_tracefile_cpu_count(const xylu_tracefile *tf) { return tf->cpu_count; }
int32_t xylu_tracefile_max_events_per_probe(const xylu_tracefile *tf) { return tf->max_events_per_probe; }
int32_t xylu_tracefile_max_events_per_thread(const xylu_tracefile *tf) { return tf->max_events_per_thread; }
int32_t xylu_tracefile_max_vid(const xylu_tracefile *tf) { return tf->max_vid; }
// Lanes are numbered from 1, so the number of lanes is also the highest yid.
int32_t xylu_tracefile_max_yid(const xylu_tracefile *tf) { return tf->lane_count; }
double xylu_tracefile_elapsed_time(const xylu_tracefile *tf) { return tf->elapsed_time; }

int32_t xylu_probe_count(const xylu_tracefile *tf) { return (int32_t)tf->tables[XYLU_TAB_PROBES].count; }
// Capacity, not count: the table is indexed by vid, and a loop bounded by the number of occupied
// slots would miss the highest vids when some are absent.
int32_t xylu_thread_count(const xylu_tracefile *tf) { return (int32_t)tf->tables[XYLU_TAB_THREADS].capacity; }
int32_t xylu_event_count(const xylu_tracefile *tf) { return (int32_t)tf->tables[XYLU_TAB_EVENTS].count; }
int32_t xylu_cpu_count(const xylu_tracefile *tf) { return (int32_t)tf->tables[XYLU_TAB_CPUS].count; }

void xylu_walk_probe_table(xylu_tracefile *tf, xylu_probe_fn fn, void *arg)
{
    for (int32_t i = 0; i < tf->probe_count; ++i)
        fn(&tf->probe_table[i], arg);
}

void xylu_walk_thread_table(xylu_tracefile *tf, xylu_thread_fn fn, void *arg)
{
    for (int32_t i = 0; i < tf->thread_count; ++i)
        fn(&tf->thread_table[i], arg);
}

void xylu_walk_event_table(xylu_tracefile *tf, xylu_event_fn fn, void *arg)
{
    for (int32_t i = 0; i < tf->event_count; ++i)
        fn(&tf->event_table[i], arg);
}

void xylu_walk_cpu_table(xylu_tracefile *tf, xylu_cpu_fn fn, void *arg)
{
    // The table's storage is untyped, and the cpu entries are plain int32 values. The callback
    // gets a pointer into the table itself, so writing through it changes the trace's data.
    auto *cpus = static_cast<int32_t *>(tf->tables[XYLU_TAB_CPUS].data);
    for (int32_t i = 0; i < tf->cpu_count; ++i)
        fn(&cpus[i], arg);
}

// ---- Probes ------------------------------------------------------------------

int32_t xylu_probe_index(const xylu_probe *p) { return p->index; }
const char *xylu_probe_name(const xylu_probe *p) { return p->name; }
int32_t xylu_probe_color(const xylu_probe *p) { return p->color; }
int32_t xylu_probe_event_count(const xylu_probe *p) { return p->event_count; }

xylu_probe *xylu_probe_by_record(const xylu_tracefile *tf, uint64_t handle)
{
    // A linear scan comparing handles. Two types of the same name have different type records, so
    // this lookup can tell them apart where the lookup by name cannot.
    for (int32_t i = 0; i < tf->probe_count; ++i)
        if (tf->probe_table[i].type_record == handle)
            return &tf->probe_table[i];
    return nullptr;
}

xylu_probe *xylu_probe_by_name(const xylu_tracefile *tf, const char *name)
{
    if (!name)
        return nullptr;
    for (int32_t i = 0; i < tf->probe_count; ++i)
        if (strcmp(tf->probe_table[i].name, name) == 0)
            return &tf->probe_table[i];
    return nullptr;
}

xylu_probe *xylu_probe_by_index(const xylu_tracefile *tf, int32_t i)
{
    return i >= 0 && i < tf->probe_count ? &tf->probe_table[i] : nullptr;
}

int32_t xylu_probe_data_field_count(const xylu_probe *p) { return p->data_count; }

const char *xylu_probe_data_name_by_index(const xylu_probe *p, int32_t k)
{
    return k >= 1 && k <= p->data_count ? p->fields[k - 1].name : nullptr;
}

int32_t xylu_probe_data_kind_by_index(const xylu_probe *p, int32_t k)
{
    return k >= 1 && k <= p->data_count ? p->fields[k - 1].kind : 0;
}

int32_t xylu_probe_data_index_by_name(const xylu_probe *p, const char *name)
{
    if (!name)
        return -1;
    // Pseudo fields are searched too, because data_count includes them. With fields "fd" and
    // "path", "path" is found at k = 1 and the result is 2.
    for (int32_t k = 0; k < p->data_count; ++k)
        if (strcmp(p->fields[k].name, name) == 0)
            return k + 1;
    return -1;
}

char *xylu_probe_keys(const xylu_probe *p)
{
    const char *a = attrs_of(p);
    // With the attribute string "a;keys=fd;b" the result is "keys=fd". Without a later ";" the
    // copy runs to the end of the string.
    const char *k = a ? strstr(a, "keys") : nullptr;
    if (!k)
        return nullptr;
    const char *end = strchr(k, ';');
    return copy_span(k, end ? (size_t)(end - k) : strlen(k));
}

char *xylu_probe_detail(const xylu_probe *p)
{
    const char *a = attrs_of(p);
    // The separator itself is kept: "a;keys=fd;b" gives ";keys=fd;b".
    const char *semi = a ? strchr(a, ';') : nullptr;
    return semi ? copy_span(semi, strlen(semi)) : nullptr;
}

// ---- Threads -------------------------------------------------------------------

int32_t xylu_thread_vid(const xylu_thread *t) { return t->vid; }
int32_t xylu_thread_yid(const xylu_thread *t) { return t->yid; }
double xylu_thread_start_time(const xylu_thread *t) { return t->start_time; }
double xylu_thread_end_time(const xylu_thread *t) { return t->end_time; }
double xylu_thread_elapsed_virtual_time(const xylu_thread *t) { return t->elapsed_virtual_time; }
const char *xylu_thread_name(const xylu_thread *t) { return t->name; }
int32_t xylu_thread_event_count(const xylu_thread *t) { return t->event_count; }

void xylu_thread_set_name(xylu_thread *t, const char *name)
{
    // The copy is made before the old name is freed, so a caller may pass the thread's own current
    // name.
    char *copy = xylu::must_strdup(name, "malloc:");
    free(t->name);
    t->name = copy;
}

xylu_thread *xylu_thread_by_vid(const xylu_tracefile *tf, int32_t vid)
{
    if (!tf->thread_table || vid < 1 || vid >= tf->thread_count)
        return nullptr;
    // The vid is the slot number. An empty slot holds vid 0, which can't equal a vid of 1 or more,
    // so the comparison below turns absent threads into null.
    xylu_thread *t = &tf->thread_table[vid];
    return t->vid == vid ? t : nullptr;
}

int32_t xylu_probethread_event_count(const xylu_tracefile *tf, const xylu_probe *p,
                                     const xylu_thread *t)
{
    // An empty slot of the thread table has vid 0 and counts as having no events.
    if (!t || !p || t->vid < 1)
        return 0;
    // The dense form has one row per probe and one column per thread: with 4 columns, probe 2 and
    // column 3 are at 2 * 4 + 3 = 11. The factors are widened first so that a large table can't
    // overflow 32 bits.
    if (tf->matrix)
        return tf->matrix[(size_t)p->index * (size_t)tf->thread_columns + (size_t)t->column];
    // Without a matrix the counts are kept in a list under a combined key, with the probe in the
    // high half and the column in the low half: probe 2, column 3 is 0x200000003. The search
    // relies on sparse_keys being in ascending order, that is by probe and then by column.
    uint64_t key = (uint64_t)p->index << 32 | (uint32_t)t->column;
    size_t lo = 0, hi = tf->sparse_count;
    // Ends with lo at the first key not below the one wanted, or at sparse_count when all keys are
    // smaller; hence the bound is tested before the key is read. A pair that isn't listed has no
    // events.
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (tf->sparse_keys[mid] < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < tf->sparse_count && tf->sparse_keys[lo] == key ? tf->sparse_counts[lo] : 0;
}

// ---- Events ----------------------------------------------------------------------

int32_t xylu_event_index(const xylu_event *e) { return e->index; }
xylu_probe *xylu_event_probe(const xylu_event *e) { return e->probe; }
xylu_thread *xylu_event_thread(const xylu_event *e) { return e->thread; }
uint64_t xylu_event_record(const xylu_event *e) { return e->record; }
double xylu_event_time(const xylu_event *e) { return e->time; }
double xylu_event_virtual_time(const xylu_event *e) { return e->virtual_time; }
int32_t xylu_event_color_state(const xylu_event *e) { return e->color_state; }
const char *xylu_event_name(const xylu_event *e) { return e->probe->name; }
int32_t xylu_event_probe_index(const xylu_event *e) { return e->probe->index; }
const char *xylu_event_thread_name(const xylu_event *e) { return e->thread->name; }

int32_t xylu_event_tid(const xylu_event *e) { return sched_int32(e, "tid"); }
int32_t xylu_event_lwpid(const xylu_event *e) { return sched_int32(e, "lwpid"); }
int32_t xylu_event_pid(const xylu_event *e) { return sched_int32(e, "pid"); }
// The thread's vid is the schedule's by construction; no reader call.
int32_t xylu_event_vid(const xylu_event *e) { return e->thread->vid; }

int32_t xylu_event_cpu(const xylu_event *e)
{
    xyl_handle_t sched = xyl_get_tag_arg(e->record);
    // "cpuid" is read only for kernel threads. A result of 0 can therefore mean cpu 0 or a user
    // thread; xylu_kernel_thread_event tells them apart.
    return xylui_kernel_thread_schedule(sched) ? xyl_get_int32(xyl_get_slot_named(sched, "cpuid")) : 0;
}

int xylu_kernel_thread_event(const xylu_event *e)
{
    return xylui_kernel_thread_schedule(xyl_get_tag_arg(e->record)) ? 1 : 0;
}

bool xylui_kernel_thread_schedule(xyl_handle_t sched)
{
    // The kind of thread shows in the type of the "tid" slot, not in its value. Without a type
    // name the answer is false and the cache is left alone.
    const char *name = xyl_get_type_name(xyl_get_slot_named(sched, "tid"));
    if (!name)
        return false;
    if (name == g_kthread_name)
        return true;
    if (name == g_other_name)
        return false;
    if (strcmp(name, "xyl_kthread_id") == 0) {
        g_kthread_name = name;
        return true;
    }
    // Only the last other name is remembered. A trace that switches between several such types
    // costs more string comparisons, but the answers stay the same.
    g_other_name = name;
    return false;
}

// The cached pointers mean something only while their mapping exists. A later mapping may put
// different text at the same address, and a stale pointer would then answer for the wrong type, so
// the cache has to be cleared when the mapping goes.
void xylui_kernel_thread_cache_reset()
{
    g_kthread_name = nullptr;
    g_other_name = nullptr;
}

int32_t xylu_event_yid(const xylu_event *e) { return e->thread->yid; }

xylu_event *xylu_event_by_index(const xylu_tracefile *tf, int32_t i)
{
    return i >= 0 && i < tf->event_count ? &tf->event_table[i] : nullptr;
}

xylu_event *xylu_event_first(const xylu_tracefile *tf) { return tf->event_table; }
xylu_event *xylu_event_last(const xylu_tracefile *tf) { return &tf->event_table[tf->event_count - 1]; }

int32_t xylu_event_data_field_count(const xylu_event *e) { return e->probe->data_count; }
int32_t xylu_event_data_kind_by_index(const xylu_event *e, int32_t k) { return xylu_probe_data_kind_by_index(e->probe, k); }
const char *xylu_event_data_name_by_index(const xylu_event *e, int32_t k) { return xylu_probe_data_name_by_index(e->probe, k); }
int32_t xylu_event_data_index_by_name(const xylu_event *e, const char *name) { return xylu_probe_data_index_by_name(e->probe, name); }

void xylu_event_data(const xylu_event *e, int32_t k, const char *name, xylu_data_value *out)
{
    const xylu_probe *p = e->probe;
    // A name takes precedence over k. An unknown name gives -1, which the range check below
    // rejects, leaving *out untouched.
    if (name)
        k = xylu_probe_data_index_by_name(p, name);
    if (k < 1 || k > p->data_count)
        return;
    // Pseudo fields come after the recorded ones. With data_count 4 and pseudo_count 2, real is 2,
    // so k = 3 gives j = 0 and k = 4 gives j = 1.
    int32_t real = p->data_count - p->pseudo_count;
    if (p->pseudo_count > 0 && k > real) {
        int32_t j = k - 1 - real;
        switch (p->fields[k - 1].kind) {
        case XYL_KIND_UINT32: out->u32 = xylui_pseudo_get_unsigned(e, j); break;
        case XYL_KIND_STRING: out->str = xylui_pseudo_get_string(e, j); break;
        default: fputs("Unsupported type for pseudo data\n", stderr); break;
        }
        return;
    }
    // Two slots, the tag and "time_delta", precede the data, so field 1 is slot 2.
    xyl_handle_t v = xyl_get_slot_indexed(e->record, k + 1);
    if (!v) {
        // Only four bytes are written. The wider views read as zero, and str as null, because the
        // caller zeroed the whole value beforehand.
        out->u32 = 0;
        return;
    }
    int kind = xyl_get_kind(v);
    // Checked before decoding because the caller picks the view by the field's kind. An integer
    // stored where a string is expected would otherwise be used, and freed, as a pointer.
    if (kind != p->fields[k - 1].kind) {
        report_kind_mismatch(e->probe, k, kind);
        return;
    }
    switch (kind) {
    case XYL_KIND_NONE: fputs("unknown type\n", stdout); break;
    case XYL_KIND_SCALAR: fputs("unhandled scalar\n", stdout); break;
    case XYL_KIND_CHAR: out->c = xyl_get_char(v); break;
    case XYL_KIND_INT8: out->i32 = xyl_get_int8(v); break;
    case XYL_KIND_INT16: out->i32 = xyl_get_int16(v); break;
    // Both kinds carry the same 32 bits, so one read serves them: a stored 0xFFFFFFFF is -1
    // through i32 and 4294967295 through u32.
    case XYL_KIND_INT32:
    case XYL_KIND_UINT32: out->i32 = xyl_get_int32(v); break;
    // The reader returns signed values, and the cast removes the sign before widening. A byte of
    // 200 is read as -56 and would become 0xFFFFFFC8 without it; likewise a 16-bit 60000 is read
    // as -5536.
    case XYL_KIND_UINT8: out->u32 = (uint8_t)xyl_get_int8(v); break;
    case XYL_KIND_UINT16: out->u32 = (uint16_t)xyl_get_int16(v); break;
    case XYL_KIND_INT64:
    case XYL_KIND_UINT64: out->i64 = xyl_get_int64(v); break;
    case XYL_KIND_FLOAT32: out->f32 = xyl_get_float32(v); break;
    case XYL_KIND_FLOAT64: out->f64 = xyl_get_float64(v); break;
    case XYL_KIND_ARRAY: fputs("array type not yet implemented\n", stdout); break;
    case XYL_KIND_STRING: {
        // A string without text becomes an empty copy, so the caller has a string to print and
        // free in either case.
        const char *chars = xyl_get_chars(v);
        out->str = xylu::must_strdup(chars ? chars : "", "malloc:");
        break;
    }
    case XYL_KIND_STRUCT: fputs("struct type not yet implemented\n", stdout); break;
    default: fail(0, 0, "%s", msg("no valid type specified")); break;
    }
}

// ---- Words of a value ------------------------------------------------------------

uint32_t xylu_data_key_word(int32_t kind, const xylu_data_value *v)
{
    switch (kind) {
    // 'z' (0x7A) gives 0x7A000000. The cast to unsigned char keeps codes above 127 from being
    // sign-extended before the shift.
    case XYL_KIND_CHAR: return (uint32_t)(unsigned char)v->c << 24;
    case XYL_KIND_INT8:
    case XYL_KIND_INT16:
    case XYL_KIND_INT32: return (uint32_t)v->i32;
    case XYL_KIND_UINT8:
    case XYL_KIND_UINT16:
    case XYL_KIND_UINT32: return v->u32;
    case XYL_KIND_INT64:
    // Only the high half: 7 and 8 both give 0, so equal key words don't mean equal 64-bit values.
    // xylu_data_low_word gives the rest.
    case XYL_KIND_UINT64: return (uint32_t)(v->u64 >> 32);
    case XYL_KIND_FLOAT32: return float_bits(v->f32);
    case XYL_KIND_FLOAT64: return (uint32_t)(double_bits(v->f64) >> 32);
    // Taken from the address, not the text: two copies of the same string will normally give
    // different words.
    case XYL_KIND_STRING: return (uint32_t)(uintptr_t)v->str;
    }
    return 0;
}

uint32_t xylu_data_high_word(int32_t kind, const xylu_data_value *v)
{
    switch (kind) {
    case XYL_KIND_INT8:
    case XYL_KIND_INT16:
    // Repeats the sign so that high and low together form the 64-bit value: -3 gives 0xFFFFFFFF
    // and 0xFFFFFFFD.
    case XYL_KIND_INT32: return v->i32 < 0 ? 0xFFFFFFFFu : 0;
    case XYL_KIND_INT64:
    case XYL_KIND_UINT64: return (uint32_t)(v->u64 >> 32);
    case XYL_KIND_FLOAT64: return (uint32_t)(double_bits(v->f64) >> 32);
    }
    return 0;
}

uint32_t xylu_data_low_word(int32_t kind, const xylu_data_value *v)
{
    switch (kind) {
    // char needs its own case because its key word is shifted to the top byte; here 'z' is 0x7A.
    case XYL_KIND_CHAR: return (unsigned char)v->c;
    case XYL_KIND_INT64:
    case XYL_KIND_UINT64: return (uint32_t)v->u64;
    case XYL_KIND_FLOAT64: return (uint32_t)double_bits(v->f64);
    }
    // For the other kinds of at most 32 bits the key word already holds the whole value.
    return xylu_data_key_word(kind, v);
}

// ---- Copies and times ------------------------------------------------------------

xylu_event *xylu_copy_event(const xylu_event *e)
{
    // The copy is shallow: its probe and thread still point into the trace's tables, so following
    // them, or reading its record, needs the trace to be loaded even though the copy itself
    // outlives it.
    auto *c = static_cast<xylu_event *>(xylu::must_malloc(sizeof(xylu_event), "malloc:"));
    *c = *e;
    return c;
}

void xylu_copy_event2(const xylu_event *e, xylu_event *dest) { *dest = *e; }
void xylu_event_time_copy(const xylu_event *e, double *out) { *out = e->time; }
void xylu_event_virtual_time_copy(const xylu_event *e, double *out) { *out = e->virtual_time; }

int xylu_event_time_cmp(const xylu_event *a, const xylu_event *b)
{
    // Comparing, rather than converting a difference to int, keeps times less than a millisecond
    // apart distinct: 2.25 against 2.5 gives -1, where the difference would truncate to 0.
    return a->time < b->time ? -1 : a->time > b->time ? 1 : 0;
}

int xylu_event_virtual_time_cmp(const xylu_event *a, const xylu_event *b)
{
    return a->virtual_time < b->virtual_time ? -1 : a->virtual_time > b->virtual_time ? 1 : 0;
}

// Signed: an event at 2.0 minus one at 3.5 gives -1.5.
double xylu_event_time_difference(const xylu_event *a, const xylu_event *b) { return a->time - b->time; }
double xylu_event_virtual_time_difference(const xylu_event *a, const xylu_event *b)
{
    return a->virtual_time - b->virtual_time;
}
void xylu_event_time_difference_copy(const xylu_event *a, const xylu_event *b, double *out)
{
    *out = a->time - b->time;
}
void xylu_event_virtual_time_difference_copy(const xylu_event *a, const xylu_event *b, double *out)
{
    *out = a->virtual_time - b->virtual_time;
}
// Adds to what *acc already holds, so the caller sets it before the first call: from 1.0, events
// at 5.0 and 3.5 bring it to 2.5.
void xylu_event_time_difference_add(const xylu_event *a, const xylu_event *b, double *acc)
{
    *acc += a->time - b->time;
}
void xylu_event_virtual_time_difference_add(const xylu_event *a, const xylu_event *b, double *acc)
{
    *acc += a->virtual_time - b->virtual_time;
}
