// xylu_nav: event-to-event navigation (the next or previous event that
// shares an attribute with a given one), the pairwise match tests, the walk
// over the events of a time window and the dispatch of those events to
// handlers chosen by probe.
#include <cstring>

#include "itab.h"
#include "xylu_internal.h"

namespace {

// Steps from e by dir (+1 or -1) to the first event for which same(event)
// holds; null at the end of the table.
template <class Same>
xylu_event *step_until(const xylu_tracefile *tf, const xylu_event *e, int dir, Same same)
{
    // The scan starts one step away from e, so e itself is not returned even though it matches.
    // Both bounds are tested because dir may run off either end: from event 0 with dir -1, i is -1
    // and the result is null at once. Only e->index is used to find the place, so e may be a copy
    // of a table entry.
    for (int32_t i = e->index + dir; i >= 0 && i < tf->event_count; i += dir)
        if (same(&tf->event_table[i]))
            return &tf->event_table[i];
    return nullptr;
}

// A schedule value of the events met while stepping: events that share a
// schedule record (runs of one thread) share the value, read once.
struct sched_value {
    int32_t (*read)(const xylu_event *);
    // Handle 0 stands for nothing read yet, which is why the call operator does not trust the
    // cached value when a record's tag argument is 0.
    xyl_handle_t last_sched = 0;
    int32_t last_value = 0;

    int32_t operator()(const xylu_event *e)
    {
        xyl_handle_t s = xyl_get_tag_arg(e->record);
        // Only the last schedule record is remembered, so the saving comes from runs of
        // neighbouring events. For schedule records A, A, B, A the value is read three times.
        if (s == 0 || s != last_sched) {
            last_sched = s;
            last_value = read(e);
        }
        return last_value;
    }
};

// Reading the wanted value from e first also fills the cache, so neighbours that share e's
// schedule record match without another read.
template <class Read>
xylu_event *step_by_sched(const xylu_tracefile *tf, const xylu_event *e, int dir, Read read)
{
    sched_value v{read};
    int32_t want = v(e);
    // v is captured by reference so that its cache lasts from one step to the next.
    return step_until(tf, e, dir, [&](const xylu_event *x) { return v(x) == want; });
}

xylu_event *by_probe(const xylu_tracefile *tf, const xylu_event *e, int dir)
{
    const xylu_probe *p = e->probe;
    return step_until(tf, e, dir, [p](const xylu_event *x) { return x->probe == p; });
}

xylu_event *by_thread(const xylu_tracefile *tf, const xylu_event *e, int dir)
{
    const xylu_thread *t = e->thread;
    return step_until(tf, e, dir, [t](const xylu_event *x) { return x->thread == t; });
}

xylu_event *by_thread_name(const xylu_tracefile *tf, const xylu_event *e, int dir)
{
    const char *name = e->thread->name;
    return step_until(tf, e, dir, [name](const xylu_event *x) { return strcmp(x->thread->name, name) == 0; });
}

xylu_event *by_vid(const xylu_tracefile *tf, const xylu_event *e, int dir)
{
    int32_t vid = e->thread->vid;
    return step_until(tf, e, dir, [vid](const xylu_event *x) { return x->thread->vid == vid; });
}

xylu_event *by_record(const xylu_tracefile *tf, const xylu_event *e, int dir)
{
    uint64_t rec = e->record;
    return step_until(tf, e, dir, [rec](const xylu_event *x) { return x->record == rec; });
}

// Carries the handler table and the caller's argument through the single void pointer of
// xylu_walk. It lives on the stack of xylu_dispatch and is valid only during that walk.
struct dispatch_pair {
    itab *table;
    void *arg;
};

int dispatch_fn(xylu_event *e, void *arg)
{
    auto *d = static_cast<dispatch_pair *>(arg);
    // Handlers are keyed by the probe's index, not its address. A value of 0 means no handler, and
    // the event is passed over.
    intptr_t handler = itab_get(d->table, e->probe->index);
    if (handler)
        xylu_dispatch_handler_fn(handler)(e, d->arg);
    return 0;
}

// The first event whose time is not earlier than start, by binary search:
// the loader takes only traces whose times never decrease in file order.
int32_t first_at_or_after(const xylu_tracefile *tf, double start)
{
    // Events before lo are earlier than start, and events from hi on are not. With times 0, 1, 1,
    // 3 and start 1, hi drops to 2, then to 1, then lo rises to 1: the first of the equal times is
    // found.
    int32_t lo = 0, hi = tf->event_count;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (tf->event_table[mid].time < start)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Equals event_count when every event is earlier than start, so a caller must check it before
    // indexing.
    return lo;
}

}  // namespace

xylu_event *xylu_next_event(const xylu_tracefile *tf, const xylu_event *e)
{
    return xylu_event_by_index(tf, e->index + 1);
}

xylu_event *xylu_prev_event(const xylu_tracefile *tf, const xylu_event *e)
{
    return xylu_event_by_index(tf, e->index - 1);
}

xylu_event *xylu_next_event_by_probe(const xylu_tracefile *tf, const xylu_event *e) { return by_probe(tf, e, 1); }
// Same walk as by probe: the probe pointers are compared, not the text of the names.
xylu_event *xylu_next_event_by_name(const xylu_tracefile *tf, const xylu_event *e) { return by_probe(tf, e, 1); }
xylu_event *xylu_next_event_by_thread(const xylu_tracefile *tf, const xylu_event *e) { return by_thread(tf, e, 1); }
xylu_event *xylu_next_event_by_thread_name(const xylu_tracefile *tf, const xylu_event *e) { return by_thread_name(tf, e, 1); }
xylu_event *xylu_next_event_by_vid(const xylu_tracefile *tf, const xylu_event *e) { return by_vid(tf, e, 1); }
xylu_event *xylu_next_event_by_tid(const xylu_tracefile *tf, const xylu_event *e) { return step_by_sched(tf, e, 1, xylu_event_tid); }
xylu_event *xylu_next_event_by_lwpid(const xylu_tracefile *tf, const xylu_event *e) { return step_by_sched(tf, e, 1, xylu_event_lwpid); }
xylu_event *xylu_next_event_by_pid(const xylu_tracefile *tf, const xylu_event *e) { return step_by_sched(tf, e, 1, xylu_event_pid); }
xylu_event *xylu_next_event_by_cpu(const xylu_tracefile *tf, const xylu_event *e) { return step_by_sched(tf, e, 1, xylu_event_cpu); }
xylu_event *xylu_next_event_by_record(const xylu_tracefile *tf, const xylu_event *e) { return by_record(tf, e, 1); }
// File order is time order, so the next event in time is simply the next index.
xylu_event *xylu_next_event_by_time(const xylu_tracefile *tf, const xylu_event *e) { return xylu_next_event(tf, e); }

xylu_event *xylu_prev_event_by_probe(const xylu_tracefile *tf, const xylu_event *e) { return by_probe(tf, e, -1); }
xylu_event *xylu_prev_event_by_name(const xylu_tracefile *tf, const xylu_event *e) { return by_probe(tf, e, -1); }
xylu_event *xylu_prev_event_by_thread(const xylu_tracefile *tf, const xylu_event *e) { return by_thread(tf, e, -1); }
xylu_event *xylu_prev_event_by_thread_name(const xylu_tracefile *tf, const xylu_event *e) { return by_thread_name(tf, e, -1); }
xylu_event *xylu_prev_event_by_vid(const xylu_tracefile *tf, const xylu_event *e) { return by_vid(tf, e, -1); }
xylu_event *xylu_prev_event_by_tid(const xylu_tracefile *tf, const xylu_event *e) { return step_by_sched(tf, e, -1, xylu_event_tid); }
xylu_event *xylu_prev_event_by_lwpid(const xylu_tracefile *tf, const xylu_event *e) { return step_by_sched(tf, e, -1, xylu_event_lwpid); }
xylu_event *xylu_prev_event_by_pid(const xylu_tracefile *tf, const xylu_event *e) { return step_by_sched(tf, e, -1, xylu_event_pid); }
xylu_event *xylu_prev_event_by_cpu(const xylu_tracefile *tf, const xylu_event *e) { return step_by_sched(tf, e, -1, xylu_event_cpu); }
xylu_event *xylu_prev_event_by_record(const xylu_tracefile *tf, const xylu_event *e) { return by_record(tf, e, -1); }
xylu_event *xylu_prev_event_by_time(const xylu_tracefile *tf, const xylu_event *e) { return xylu_prev_event(tf, e); }

int32_t xylu_match_event_by_name(const xylu_event *a, const xylu_event *b) { return a->probe == b->probe; }
int32_t xylu_match_event_by_probe(const xylu_event *a, const xylu_event *b) { return a->probe == b->probe; }
int32_t xylu_match_event_by_record(const xylu_event *a, const xylu_event *b) { return a->record == b->record; }
// Unlike the other match tests, this is a three-way comparison: 0 means equal times, where the
// others return 1 for a match.
int32_t xylu_match_event_by_time(const xylu_event *a, const xylu_event *b)
{
    return a->time < b->time ? -1 : a->time == b->time ? 0 : 1;
}
int32_t xylu_match_event_by_pid(const xylu_event *a, const xylu_event *b) { return xylu_event_pid(a) == xylu_event_pid(b); }
int32_t xylu_match_event_by_tid(const xylu_event *a, const xylu_event *b) { return xylu_event_tid(a) == xylu_event_tid(b); }
int32_t xylu_match_event_by_lwpid(const xylu_event *a, const xylu_event *b) { return xylu_event_lwpid(a) == xylu_event_lwpid(b); }
int32_t xylu_match_event_by_vid(const xylu_event *a, const xylu_event *b) { return xylu_event_vid(a) == xylu_event_vid(b); }
int32_t xylu_match_event_by_cpu(const xylu_event *a, const xylu_event *b) { return xylu_event_cpu(a) == xylu_event_cpu(b); }
int32_t xylu_match_event_by_yid(const xylu_tracefile *, const xylu_event *a, const xylu_event *b)
{
    return xylu_event_yid(a) == xylu_event_yid(b);
}

// Calls fn in file order for the events from start_ms to end_ms, both ends included. A negative
// start means the beginning of the trace and a negative end means its end. The result of fn is
// ignored, so a callback cannot stop the walk.
void xylu_walk(const xylu_tracefile *tf, xylu_event_fn fn, void *arg, double start_ms, double end_ms)
{
    if (start_ms < 0.0)
        start_ms = 0.0;
    if (start_ms > tf->elapsed_time)
        return;
    // The last event's time is elapsed_time, so one millisecond more keeps it inside the window.
    if (end_ms < 0.0)
        end_ms = tf->elapsed_time + 1.0;
    for (int32_t i = first_at_or_after(tf, start_ms); i < tf->event_count; ++i) {
        const xylu_event &e = tf->event_table[i];
        // Stopping here is right only because times never decrease; no later event can fall back
        // into the window.
        if (e.time > end_ms)
            break;
        // The search already ensures this for an ordinary start. With a NaN start it returns 0,
        // and this test then rejects every event.
        if (e.time >= start_ms) {
            // The copy lasts for one call, so fn must not keep its address. It is shallow: probe
            // and thread still point to the trace's own entries.
            xylu_event copy = e;   // the callback cannot change the table
            fn(&copy, arg);
        }
    }
}

void xylu_dispatch(const xylu_tracefile *tf, itab *table, void *arg, double start_ms, double end_ms)
{
    dispatch_pair d{table, arg};
    xylu_walk(tf, dispatch_fn, &d, start_ms, end_ms);
}

// Turns a callback into the integer form that the handler table stores; xylu_dispatch_handler_fn
// turns it back before dispatch_fn makes the call.
intptr_t xylu_dispatch_handler(xylu_event_fn fn)
{
    return reinterpret_cast<intptr_t>(fn);
}

xylu_event_fn xylu_dispatch_handler_fn(intptr_t value)
{
    return reinterpret_cast<xylu_event_fn>(value);
}
