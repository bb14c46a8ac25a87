// Every query of the library over a loaded trace, as its callers ask them,
// for the test programs that feed it damaged files (the fuzz target of the
// loader, xyludump -q in the damage campaign): no input may end the process,
// hang it, read outside what the library owns or leave memory unfreed.
// String values are freed by their field's kind, as the callers free them.
//
// The result sums what the queries found (counts and values), so that the
// calls cannot be left out and a run can be compared with another.
#ifndef XYLU_TESTS_QUERY_ALL_H
#define XYLU_TESTS_QUERY_ALL_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "itab.h"
#include "xylu_api.h"
#include "xylu_dump.h"

namespace xylu_queries {

inline int count_event(xylu_event *e, void *arg)
{
    *static_cast<int64_t *>(arg) += 1 + xylu_event_cpu(e) % 7;
    return 0;
}

// The navigation from event e: every step by every attribute.
inline int64_t steps_from(const xylu_tracefile *tf, const xylu_event *e)
{
    using step = xylu_event *(*)(const xylu_tracefile *, const xylu_event *);
    static const step steps[] = {
        xylu_next_event, xylu_prev_event,
        xylu_next_event_by_probe, xylu_prev_event_by_probe,
        xylu_next_event_by_name, xylu_prev_event_by_name,
        xylu_next_event_by_thread, xylu_prev_event_by_thread,
        xylu_next_event_by_thread_name, xylu_prev_event_by_thread_name,
        xylu_next_event_by_vid, xylu_prev_event_by_vid,
        xylu_next_event_by_tid, xylu_prev_event_by_tid,
        xylu_next_event_by_lwpid, xylu_prev_event_by_lwpid,
        xylu_next_event_by_pid, xylu_prev_event_by_pid,
        xylu_next_event_by_cpu, xylu_prev_event_by_cpu,
        xylu_next_event_by_record, xylu_prev_event_by_record,
        xylu_next_event_by_time, xylu_prev_event_by_time,
    };
    int64_t sum = 0;
    for (step s : steps) {
        const xylu_event *to = s(tf, e);
        if (!to)
            continue;
        sum += xylu_event_index(to);
        sum += xylu_match_event_by_name(e, to) + xylu_match_event_by_probe(e, to) +
               xylu_match_event_by_record(e, to) + xylu_match_event_by_time(e, to) +
               xylu_match_event_by_pid(e, to) + xylu_match_event_by_tid(e, to) +
               xylu_match_event_by_lwpid(e, to) + xylu_match_event_by_vid(e, to) +
               xylu_match_event_by_cpu(e, to) + xylu_match_event_by_yid(tf, e, to);
    }
    return sum;
}

// The queries of one event: identity, times beside the event before, data
// fields (by number, one past either end and by name), copies and the
// description.
inline int64_t query_event(xylu_tracefile *tf, const xylu_event *e, const xylu_event *before)
{
    int64_t sum = xylu_event_index(e) + xylu_event_probe_index(e) + xylu_event_color_state(e);
    sum += xylu_event_tid(e) ^ xylu_event_lwpid(e) ^ xylu_event_pid(e) ^ xylu_event_vid(e);
    sum += xylu_event_cpu(e) + xylu_kernel_thread_event(e) + xylu_event_yid(e);
    sum += (int64_t)(xylu_event_record(e) & 0xffff);
    sum += xylu_event_name(e) ? (int64_t)strlen(xylu_event_name(e)) : 0;
    sum += xylu_event_thread_name(e) ? (int64_t)strlen(xylu_event_thread_name(e)) : 0;
    double t = 0, acc = 0;
    xylu_event_time_copy(e, &t);
    xylu_event_virtual_time_copy(e, &t);
    if (before) {
        sum += xylu_event_time_cmp(e, before) + xylu_event_virtual_time_cmp(e, before);
        xylu_event_time_difference_copy(e, before, &t);
        xylu_event_virtual_time_difference_copy(e, before, &t);
        xylu_event_time_difference_add(e, before, &acc);
        xylu_event_virtual_time_difference_add(e, before, &acc);
        sum += xylu_event_time_difference(e, before) >= 0.0;
        sum += xylu_event_virtual_time_difference(e, before) >= 0.0;
    }
    int32_t fields = xylu_event_data_field_count(e);
    for (int32_t k = 0; k <= fields + 1; ++k) {
        xylu_data_value v;
        memset(&v, 0, sizeof v);
        xylu_event_data(e, k, nullptr, &v);
        int32_t kind = xylu_event_data_kind_by_index(e, k);
        sum += xylu_data_key_word(kind, &v) ^ xylu_data_high_word(kind, &v) ^
               xylu_data_low_word(kind, &v);
        const char *name = xylu_event_data_name_by_index(e, k);
        if (kind == 14)
            free(v.str);
        if (!name)
            continue;
        // By name: the first field of the name (names may repeat).
        int32_t first = xylu_event_data_index_by_name(e, name);
        sum += first;
        memset(&v, 0, sizeof v);
        xylu_event_data(e, 0, name, &v);
        if (xylu_event_data_kind_by_index(e, first) == 14)
            free(v.str);
    }
    xylu_event *copy = xylu_copy_event(e);
    xylu_event local;
    xylu_copy_event2(e, &local);
    sum += copy && copy->index == local.index;
    free(copy);
    sum += (int64_t)strlen(describe_event(tf, e));
    return sum;
}

// Every query over the trace; only the first max_events events are asked
// one by one, and the navigation starts from a few of them.
inline int64_t query_all(xylu_tracefile *tf, int32_t max_events)
{
    int64_t sum = xylu_tracefile_probe_count(tf) + xylu_tracefile_thread_count(tf) +
                  xylu_tracefile_event_count(tf) + xylu_tracefile_cpu_count(tf) +
                  xylu_tracefile_max_events_per_probe(tf) + xylu_tracefile_max_events_per_thread(tf) +
                  xylu_tracefile_max_vid(tf) + xylu_tracefile_max_yid(tf) + (int64_t)xylu_tracefile_size(tf);
    sum += xylu_probe_count(tf) + xylu_thread_count(tf) + xylu_event_count(tf) + xylu_cpu_count(tf);
    sum += xylu_tracefile_elapsed_time(tf) >= 0.0;

    // Probes, with their fields and attribute string, and the counts by
    // probe and thread.
    int32_t probes = xylu_tracefile_probe_count(tf), threads = xylu_tracefile_thread_count(tf);
    for (int32_t i = -1; i <= probes; ++i) {
        xylu_probe *p = xylu_probe_by_index(tf, i);
        if (!p)
            continue;
        sum += xylu_probe_index(p) + xylu_probe_color(p) + xylu_probe_event_count(p);
        sum += xylu_probe_by_name(tf, xylu_probe_name(p)) != nullptr;
        for (int32_t k = 0; k <= xylu_probe_data_field_count(p) + 1; ++k) {
            sum += xylu_probe_data_kind_by_index(p, k);
            if (const char *name = xylu_probe_data_name_by_index(p, k))
                sum += xylu_probe_data_index_by_name(p, name);
        }
        char *keys = xylu_probe_keys(p), *detail = xylu_probe_detail(p);
        sum += (keys ? (int64_t)strlen(keys) : 0) + (detail ? (int64_t)strlen(detail) : 0);
        free(keys);
        free(detail);
        for (int32_t v = -1; v <= threads; ++v)
            sum += xylu_probethread_event_count(tf, p, xylu_thread_by_vid(tf, v));
    }
    for (int32_t v = -1; v <= threads; ++v) {
        const xylu_thread *t = xylu_thread_by_vid(tf, v);
        if (!t)
            continue;
        sum += xylu_thread_vid(t) + xylu_thread_yid(t) + xylu_thread_event_count(t);
        sum += xylu_thread_start_time(t) <= xylu_thread_end_time(t);
        sum += xylu_thread_elapsed_virtual_time(t) >= 0.0;
        sum += (int64_t)strlen(xylu_thread_name(t));
    }
    for (int32_t i = 0; i < xylu_pairs_count(); ++i)
        sum += (xylu_pairs_basename(i) ? (int64_t)strlen(xylu_pairs_basename(i)) : 0) +
               (xylu_pairs_probe1(i) != nullptr) + (xylu_pairs_probe2(i) != nullptr);

    // Events one by one, and the navigation from a few.
    int32_t n = xylu_tracefile_event_count(tf);
    sum += xylu_event_by_index(tf, -1) == nullptr;
    sum += xylu_event_by_index(tf, n) == nullptr;
    sum += xylu_event_index(xylu_event_first(tf)) + xylu_event_index(xylu_event_last(tf));
    const xylu_event *before = nullptr;
    for (int32_t i = 0; i < n && i < max_events; ++i) {
        const xylu_event *e = xylu_event_by_index(tf, i);
        sum += query_event(tf, e, before);
        before = e;
    }
    std::vector<int32_t> starts;
    for (int32_t i = 0; i < 8 && i < n; ++i)
        starts.push_back(i);
    for (int32_t i = 1; i < 8; ++i)
        starts.push_back((int32_t)((int64_t)n * i / 8));
    starts.push_back(n - 1);
    for (int32_t i : starts)
        if (const xylu_event *e = xylu_event_by_index(tf, i))
            sum += steps_from(tf, e);

    // The walk over a few windows, and the dispatch of every other probe.
    double elapsed = xylu_tracefile_elapsed_time(tf);
    const double windows[][2] = {{-1, -1}, {0, 0}, {elapsed / 3, elapsed / 2}, {elapsed, -1},
                                 {elapsed + 1, -1}, {-5, elapsed / 4}};
    for (const auto &w : windows)
        xylu_walk(tf, count_event, &sum, w[0], w[1]);
    if (itab *handlers = itab_create(probes > 0 ? probes : 1, 0)) {
        for (int32_t i = 0; i < probes; i += 2)
            itab_put(handlers, i, xylu_dispatch_handler(count_event));
        xylu_dispatch(tf, handlers, &sum, -1, -1);
        xylu_dispatch(tf, handlers, &sum, elapsed / 2, elapsed);
        itab_free(handlers);
    }
    return sum;
}

}  // namespace xylu_queries

#endif
