// dsu_gen: building datasets: the single-event form, and the interval form
// that pairs start and end events on stacks keyed by a match value and,
// optionally, the thread.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dsu_internal.h"
#include "dsu_util.h"
#include "probepoint.h"

XYL_PROBEPOINT(pp_pop_start,
               DSUI_PP_ATTRS("pop_most_recent_start", "", "si_ds_gen", "dsu_gen.cpp"), "");
XYL_PROBEPOINT(pp_pop_end,
               DSUI_PP_ATTRS("pop_most_recent_end", "", "si_ds_gen", "dsu_gen.cpp"), "");
XYL_PROBEPOINT(pp_push_start,
               DSUI_PP_ATTRS("push_event_start", "", "si_ds_gen", "dsu_gen.cpp"), "");
XYL_PROBEPOINT(pp_push_end,
               DSUI_PP_ATTRS("push_event_end", "", "si_ds_gen", "dsu_gen.cpp"), "");

namespace {

// One probe of a start or end set: the probe and the 1-based number of its
// match field (-1 for none).
struct genprb {
    xylu_probe *probe = nullptr;
    int field = 0;
};

// The key of one stack of waiting starts.
struct table_key_t {
    uint32_t value;
    xylu_thread *thread;  // null when the build is not per thread
    bool operator==(const table_key_t &o) const = default;
};

struct table_key_hash {
    size_t operator()(const table_key_t &k) const
    {
        return dsui_mix((uint64_t)(uintptr_t)k.thread * 0x100000001b3ull ^ k.value);
    }
};

// The stacks of the interval build in progress, empty between builds: the
// number of each (value, thread) key, the top of its stack by number, and
// the stacked starts as linked nodes (freed nodes are reused).
struct stack_node {
    xylu_event *event;
    int32_t below;  // the node under it, -1 at the bottom
};
struct pairing_table {
    dsui_key_index<table_key_t, table_key_hash> keys;
    std::vector<int32_t> top;  // by key number: the top node, -1 when empty
    std::vector<stack_node> nodes;
    int32_t free_node = -1;

    int32_t &top_of(const table_key_t &k)
    {
        bool fresh;
        int32_t id = keys.find_or_add(k, &fresh);
        if (fresh)
            top.push_back(-1);
        return top[(size_t)id];
    }
};
pairing_table table;

// Pushes the start e on the stack of (thread, value), making the stack
// when the key is new.
void push_event(xylu_event *e, xylu_thread *thread, uint32_t value)
{
    XYL_PP_FIRE(pp_push_start);
    int32_t &top = table.top_of(table_key_t{value, thread});
    int32_t n = table.free_node;
    if (n >= 0) {
        table.free_node = table.nodes[(size_t)n].below;
    } else {
        n = (int32_t)table.nodes.size();
        table.nodes.push_back({});
    }
    table.nodes[(size_t)n] = stack_node{e, top};
    top = n;
    XYL_PP_FIRE(pp_push_end);
}

// The most recent start of the stack of (thread, value), removed, or null
// when that stack is empty; *now_empty tells whether the pop emptied it.
xylu_event *pop_most_recent_event_for_this_thread(xylu_thread *thread, uint32_t value,
                                                  int *now_empty)
{
    XYL_PP_FIRE(pp_pop_start);
    int32_t &top = table.top_of(table_key_t{value, thread});
    if (top < 0) {
        *now_empty = 0;
        return nullptr;
    }
    stack_node &n = table.nodes[(size_t)top];
    xylu_event *e = n.event;
    int32_t freed = top;
    top = n.below;
    n.below = table.free_node;
    table.free_node = freed;
    *now_empty = top < 0;
    XYL_PP_FIRE(pp_pop_end);
    return e;
}

// Drops every stack with the starts that never found an end.
void clear_table()
{
    table = pairing_table{};
}

// Offers probe p to a set: added when the name is null or equal, the keys
// pattern is null or empty or found in the probe's keys text, and the
// field is null or empty or one of the probe's data fields.
void s_offer(std::vector<genprb> &set, xylu_probe *p, const char *name, const char *keys,
             const char *field)
{
    if (name && strcmp(name, xylu_probe_name(p)) != 0)
        return;
    if (keys && *keys) {
        char *text = xylu_probe_keys(p);
        bool found = text && strstr(text, keys);
        free(text);
        if (!found)
            return;
    }
    genprb g;
    g.probe = p;
    g.field = -1;
    if (field && *field) {
        g.field = xylu_probe_data_index_by_name(p, field);
        if (g.field < 1)
            return;
    }
    set.push_back(g);
}

// The match value of e for a set's probe g.
uint32_t s_match_value(xylu_event *e, const genprb &g, int per_thread, dsui_strings &strings)
{
    if (g.field == -1)
        return per_thread ? (uint32_t)xylu_thread_vid(xylu_event_thread(e)) : 0;
    return dsui_field_key(e, g.field, strings);
}

// The single-event form: every event of every probe of that name (a job
// may hold several probes of one name, as the interval form's sets do).
int s_single(xylu_tracefile *tf, const char *name, dsu_dataset_s **ds_out)
{
    if (!name)
        return -1;
    int nprobes = xylu_tracefile_probe_count(tf);
    std::vector<char> wanted(nprobes > 0 ? nprobes : 0, 0);
    bool any = false;
    for (int i = 0; i < nprobes; i++) {
        xylu_probe *p = xylu_probe_by_index(tf, i);
        const char *pn = p ? xylu_probe_name(p) : nullptr;
        if (pn && strcmp(pn, name) == 0) {
            wanted[i] = 1;
            any = true;
        }
    }
    if (!any)
        return -1;
    dsu_dataset_s *ds = dsui_new_dataset(nullptr);
    int n = xylu_tracefile_event_count(tf);
    for (int i = 0; i < n; i++) {
        xylu_event *e = xylu_event_by_index(tf, i);
        int pi = xylu_probe_index(xylu_event_probe(e));
        if (pi >= 0 && pi < nprobes && wanted[pi])
            dsui_add_activity(ds, &e, 1);
    }
    *ds_out = dsui_finalize(ds);
    return 0;
}

}  // namespace

int dsu_make_simple_single_dataset(xylu_tracefile *tf, const char *name, dsu_dataset_s **ds_out)
{
    return s_single(tf, name, ds_out);
}

uint32_t dsui_field_key(const xylu_event *e, int k, dsui_strings &strings)
{
    xylu_data_value v;
    memset(&v, 0, sizeof v);
    int kind = xylu_event_data_kind_by_index(e, k);
    if (kind == 0)
        return 0;
    xylu_event_data(e, k, nullptr, &v);
    if (kind != 14)
        return xylu_data_key_word(kind, &v);
    if (!v.str)
        return 0;
    auto it = strings.ids.find(std::string_view(v.str));
    uint32_t id;
    if (it != strings.ids.end()) {
        id = it->second;
    } else {
        id = (uint32_t)strings.ids.size() + 1;
        strings.ids.emplace(v.str, id);
    }
    free(v.str);
    return id;
}

int dsu_make_simple_interval_dataset_nests(xylu_tracefile *tf, const char *start_name,
                                           const char *start_keys, const char *start_field,
                                           const char *end_name, const char *end_keys,
                                           const char *end_field, dsu_dataset_s **ds_out,
                                           dsu_dataset_s **ds2_out, int split_nested,
                                           int per_thread)
{
    if (!end_name || !*end_name) {
        if (ds2_out)
            *ds2_out = nullptr;
        return s_single(tf, start_name, ds_out);
    }

    // The probe sets, and for each probe index its place in each set (the
    // first matching entry; -1 for none), so that an event costs one look.
    std::vector<genprb> starts, ends;
    int nprobes = xylu_tracefile_probe_count(tf);
    for (int i = 0; i < nprobes; i++) {
        xylu_probe *p = xylu_probe_by_index(tf, i);
        if (!p)
            continue;
        s_offer(starts, p, start_name, start_keys, start_field);
        s_offer(ends, p, end_name, end_keys, end_field);
    }
    if (starts.empty() || ends.empty())
        return -1;
    std::vector<int> start_of(nprobes, -1), end_of(nprobes, -1);
    for (int j = (int)starts.size() - 1; j >= 0; j--)
        start_of[xylu_probe_index(starts[j].probe)] = j;
    for (int j = (int)ends.size() - 1; j >= 0; j--)
        end_of[xylu_probe_index(ends[j].probe)] = j;

    dsu_dataset_s *ds = dsui_new_dataset(nullptr);
    dsu_dataset_s *ds2 = ds2_out ? dsui_new_dataset(nullptr) : nullptr;
    dsui_strings strings;

    // The events of the two sets are taken in batches: the match values of
    // a batch are read first, then the batch is paired in order. Reading
    // the values of many events in a row lets their reads from the file
    // overlap; the values and the pairing are those of one event at a time.
    constexpr int k_batch = 256;
    struct pending {
        xylu_event *event;
        const genprb *set;  // the start or end set's entry of its probe
        bool start;
        uint32_t value;
    };
    pending batch[k_batch];
    int held = 0;
    auto pair_batch = [&] {
        for (int b = 0; b < held; b++)
            batch[b].value = s_match_value(batch[b].event, *batch[b].set, per_thread, strings);
        for (int b = 0; b < held; b++) {
            xylu_event *e = batch[b].event;
            xylu_thread *thread = per_thread ? xylu_event_thread(e) : nullptr;
            if (batch[b].start) {
                push_event(e, thread, batch[b].value);
                continue;
            }
            int now_empty;
            xylu_event *s = pop_most_recent_event_for_this_thread(thread, batch[b].value, &now_empty);
            if (s) {
                xylu_event *pair[2] = {s, e};
                bool nested = split_nested && !now_empty;
                if (!nested)
                    dsui_add_activity(ds, pair, 2);
                else if (ds2)
                    dsui_add_activity(ds2, pair, 2);
            } else if (ds2) {
                dsui_add_activity(ds2, &e, 1);
            }
        }
        held = 0;
    };
    int n = xylu_tracefile_event_count(tf);
    for (int i = 0; i < n; i++) {
        xylu_event *e = xylu_event_by_index(tf, i);
        int pi = xylu_event_probe_index(e);
        if (pi < 0 || pi >= nprobes)
            continue;
        // A probe of both sets is a start.
        if (start_of[pi] >= 0)
            batch[held++] = pending{e, &starts[(size_t)start_of[pi]], true, 0};
        else if (end_of[pi] >= 0)
            batch[held++] = pending{e, &ends[(size_t)end_of[pi]], false, 0};
        else
            continue;
        if (held == k_batch)
            pair_batch();
    }
    pair_batch();
    clear_table();

    *ds_out = dsui_finalize(ds);
    if (ds2)
        *ds2_out = dsui_finalize(ds2);
    return 0;
}

int dsu_make_simple_interval_dataset(xylu_tracefile *tf, xylu_probe *start_probe,
                                     const char *start_field, xylu_probe *end_probe,
                                     const char *end_field, dsu_dataset_s **ds_out,
                                     dsu_dataset_s **ds2_out)
{
    return dsu_make_simple_interval_dataset_nests(
        tf, start_probe ? xylu_probe_name(start_probe) : nullptr, "", start_field,
        end_probe ? xylu_probe_name(end_probe) : nullptr, "", end_field, ds_out, ds2_out, 0, 0);
}
