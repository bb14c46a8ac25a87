// dataset.cpp: activity values on a plot axis, comparisons and sorting.
#include "dataset.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "aspec.h"
#include "dsu_api.h"
#include "xylu_api.h"
#include "xylview_globals.h"

namespace {

// These carry the sort setting to compare_activities_by_dataval, because a qsort-style comparison
// takes no context argument. They are shared by the whole process, so one such sort must finish
// before another is set up.
int eventpos_to_compare = 0;
int slotindex_to_compare = 0;
int slotkind_to_compare = 0;

// Comparing instead of subtracting avoids overflow and also works for unsigned types, where a
// difference is never negative.
template <typename T> int s_sign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

xylu_event *s_event_at(dsu_activity_s *act, int pos)
{
    // An activity may hold fewer events than the position asked for; null then stands for a
    // missing event.
    if (!act || pos < 0 || pos >= dsu_act_event_get_count(act))
        return nullptr;
    return dsu_act_event_get_list(act)[pos];
}

double s_latency(dsu_activity_s *act)
{
    int n = dsu_act_event_get_count(act);
    // One event spans no time. The difference below runs from the first event to the last,
    // whatever lies between.
    if (n < 2)
        return 0.0;
    xylu_event **e = dsu_act_event_get_list(act);
    return xylu_event_time_difference(e[n - 1], e[0]);
}

double s_start_time(dsu_activity_s *act)
{
    xylu_event *e = s_event_at(act, 0);
    return e ? xylu_event_time(e) : 0.0;
}

// A sort key: one of the numeric forms or a string.
struct s_key {
    // form tells which one of the members below is valid. A fresh key is INT 0, which is also what
    // a missing event yields.
    enum { INT, UINT, DBL, STR } form = INT;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0.0;
    std::string s;
};

int s_key_cmp(const s_key &a, const s_key &b)
{
    if (a.form != b.form) {
        // Only a missing event (INT 0) meets another form: compare as doubles.
        double x = a.form == s_key::INT ? (double)a.i : a.form == s_key::UINT ? (double)a.u : a.d;
        double y = b.form == s_key::INT ? (double)b.i : b.form == s_key::UINT ? (double)b.u : b.d;
        // A missing event ties with an empty string and sorts before any other string.
        if (a.form == s_key::STR || b.form == s_key::STR)
            return a.form == s_key::STR ? (a.s.empty() ? 0 : 1) : (b.s.empty() ? 0 : -1);
        return s_sign(x, y);
    }
    switch (a.form) {
    // Integers are compared in their own type, as a double cannot tell apart neighbouring values
    // above 2^53.
    case s_key::INT: return s_sign(a.i, b.i);
    case s_key::UINT: return s_sign(a.u, b.u);
    case s_key::DBL: return s_sign(a.d, b.d);
    case s_key::STR: {
        int c = strcmp(a.s.c_str(), b.s.c_str());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
    return 0;
}

// The key of data field k of e by its kind (0 for kinds not compared).
s_key s_field_key(xylu_event *e, int k)
{
    s_key key;
    // The kind is asked for first because it decides which member of the value may be read.
    int kind = xylu_event_data_kind_by_index(e, k);
    xylu_data_value v;
    memset(&v, 0, sizeof v);
    switch (kind) {
    // The cast makes the order independent of whether plain char is signed on the platform.
    case 2: xylu_event_data(e, k, nullptr, &v); key.i = (signed char)v.c; break;
    case 3: case 4: case 5: xylu_event_data(e, k, nullptr, &v); key.i = v.i32; break;
    case 6: case 7: case 8: xylu_event_data(e, k, nullptr, &v); key.form = s_key::UINT; key.u = v.u32; break;
    case 9: xylu_event_data(e, k, nullptr, &v); key.i = v.i64; break;
    case 10: xylu_event_data(e, k, nullptr, &v); key.form = s_key::UINT; key.u = v.u64; break;
    case 11: xylu_event_data(e, k, nullptr, &v); key.form = s_key::DBL; key.d = v.f32; break;
    case 12: xylu_event_data(e, k, nullptr, &v); key.form = s_key::DBL; key.d = v.f64; break;
    case 14:
        xylu_event_data(e, k, nullptr, &v);
        key.form = s_key::STR;
        if (v.str)
            key.s = v.str;
        // The fetched string is the caller's copy, so it is freed once the key has its own.
        free(v.str);
        break;
    default: break;
    }
    return key;
}

// The key of an event value (metric 2) at slot of e; INT 0 without e.
s_key s_value_key(xylu_event *e, int slot)
{
    s_key key;
    if (!e)
        return key;
    switch (slot) {
    case 0: key.form = s_key::STR; key.s = xylu_event_name(e) ? xylu_event_name(e) : ""; break;
    case 1: key.form = s_key::DBL; key.d = xylu_event_time(e); break;
    // Going through 32 unsigned bits keeps an id with the top bit set large instead of negative.
    // s_act_getval uses the same cast, so plotted and sorted order agree.
    case 2: key.form = s_key::UINT; key.u = (uint32_t)xylu_event_tid(e); break;
    case 3: key.form = s_key::UINT; key.u = (uint32_t)xylu_event_lwpid(e); break;
    case 4: key.i = xylu_event_cpu(e); break;
    case 5: key.i = xylu_event_pid(e); break;
    case 6: key.i = xylu_event_vid(e); break;
    default:
        if (slot > 6)
            key = s_field_key(e, slot - 6);
        break;
    }
    return key;
}

// A qsort-style comparison receives pointers to the array's elements, and the elements are
// themselves pointers; hence the double indirection.
dsu_activity_s *s_act(const void *p) { return *static_cast<dsu_activity_s *const *>(p); }

}  // namespace

dsu_activity_s **dataset_get_activity(dsu_dataset_s *ds)
{
    int n = ds ? dsu_ds_act_get_count(ds) : 0;
    if (n <= 0)
        return nullptr;
    // The caller frees the array but not the activities in it, which stay with the dataset. The
    // array gives access by index and can be reordered without touching the dataset's own
    // sequence.
    auto **a = static_cast<dsu_activity_s **>(malloc(sizeof(dsu_activity_s *) * (size_t)n));
    if (!a)
        return nullptr;
    a[0] = dsu_ds_act_get_first(ds);
    for (int i = 1; i < n; i++)
        a[i] = dsu_ds_act_get_next(ds, a[i - 1]);
    return a;
}

double dataset_get_user_double_val(xylu_event *event, int k)
{
    xylu_data_value v;
    memset(&v, 0, sizeof v);
    int kind = xylu_event_data_kind_by_index(event, k);
    // Kinds without a numeric value return before any fetch, so no string copy is made that would
    // need freeing. 64-bit integers are rounded to a double, exact up to 2^53.
    switch (kind) {
    case 3: case 4: case 5: xylu_event_data(event, k, nullptr, &v); return v.i32;
    case 6: case 7: case 8: xylu_event_data(event, k, nullptr, &v); return v.u32;
    case 9: xylu_event_data(event, k, nullptr, &v); return (double)v.i64;
    case 10: xylu_event_data(event, k, nullptr, &v); return (double)v.u64;
    case 11: xylu_event_data(event, k, nullptr, &v); return v.f32;
    case 12: xylu_event_data(event, k, nullptr, &v); return v.f64;
    default: return 0.0; // char, string, structured and unknown kinds
    }
}

double s_act_getval(dsu_activity_s *act, int instance, xylview_plot_coord_t *coord)
{
    int n = act ? dsu_act_event_get_count(act) : 0;
    // Tested before the metric, so an activity too short to hold the chosen event gives 0 even for
    // latency or instance.
    if (coord->event_pos >= n)
        return 0.0;
    if (n == 1 && coord->metric == 0)
        return 0.0;
    switch (coord->metric) {
    case 0: return s_latency(act);
    // The instance is the position passed in. After dataset_sort, dataset_iv_getval therefore
    // numbers the activities in their sorted order.
    case 1: return instance;
    case 2: break;
    default: return 0.0;
    }
    xylu_event *e = dsu_act_event_get_list(act)[coord->event_pos];
    switch (coord->slot) {
    case 0: return 0.0;
    case 1: return xylu_event_time(e);
    case 2: return (uint32_t)xylu_event_tid(e);
    case 3: return (uint32_t)xylu_event_lwpid(e);
    case 4: return xylu_event_cpu(e);
    case 5: return xylu_event_pid(e);
    // Plotted relative to the first vid, while s_value_key sorts by the raw vid; a constant offset
    // leaves the order the same.
    case 6: return xylu_event_vid(e) - G_start_vid;
    default:
        if (coord->slot > 6) {
            // A side effect on the caller's record: the field's kind is noted there each time a
            // data field is read.
            coord->slot_kind = xylu_event_data_kind_by_index(e, coord->slot - 6);
            return dataset_get_user_double_val(e, coord->slot - 6);
        }
        return 0.0;
    }
}

double dataset_iv_getval(yv_interval *iv, int i, xylview_plot_coord_t *coord)
{
    if (!iv || !iv->activities)
        return 0.0;
    // i is not checked here and must be below the dataset's activity count.
    return s_act_getval(iv->activities[i], i, coord);
}

// Has to run before any sort that uses compare_activities_by_dataval, which reads these settings.
void s_setup_comparefunc(const xylview_plot_coord_t *coord)
{
    eventpos_to_compare = coord->event_pos;
    slotindex_to_compare = coord->slot;
    slotkind_to_compare = coord->slot_kind;
}

int compare_activities_by_start_time(const void *a, const void *b)
{
    return s_sign(s_start_time(s_act(a)), s_start_time(s_act(b)));
}

int compare_activities_by_real_latency(const void *a, const void *b)
{
    return s_sign(s_latency(s_act(a)), s_latency(s_act(b)));
}

int compare_activities_by_virtual_latency(const void *a, const void *b)
{
    auto vlat = [](dsu_activity_s *act) {
        int n = dsu_act_event_get_count(act);
        xylu_event **e = dsu_act_event_get_list(act);
        // The event count is tested first, so the list is not indexed for an activity with fewer
        // than two events.
        return n < 2 ? 0.0 : xylu_event_virtual_time_difference(e[n - 1], e[0]);
    };
    return s_sign(vlat(s_act(a)), vlat(s_act(b)));
}

int compare_activities_by_dataval(const void *a, const void *b)
{
    // A negative slot means that the choice was never mapped; returning 0 makes all activities
    // equal.
    if (slotindex_to_compare < 0) {
        fprintf(stderr, "error, didn't map slot %d\n", slotindex_to_compare);
        return 0;
    }
    xylu_event *ea = s_event_at(s_act(a), eventpos_to_compare);
    xylu_event *eb = s_event_at(s_act(b), eventpos_to_compare);
    return s_key_cmp(s_value_key(ea, slotindex_to_compare), s_value_key(eb, slotindex_to_compare));
}

namespace {

// Sorts the activities by keys of one type: key(i) for activity i, stable.
template <typename T, typename K> void s_sort_by(dsu_activity_s **acts, int n, K key)
{
    // Each key is computed once per activity, not once per comparison, which matters for fields
    // that must be fetched and copied.
    std::vector<std::pair<T, int>> keyed((size_t)n);
    for (int i = 0; i < n; i++)
        keyed[(size_t)i] = {key(acts[i]), i};
    // Only the key is compared. Ties keep their earlier order through the stable sort, so sorting
    // by start time and then by latency leaves equal latencies in time order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const std::pair<T, int> &x, const std::pair<T, int> &y) { return x.first < y.first; });
    std::vector<dsu_activity_s *> sorted((size_t)n);
    // The result is gathered in a second array because writing into acts directly would overwrite
    // entries still to be read.
    for (int i = 0; i < n; i++)
        sorted[(size_t)i] = acts[keyed[(size_t)i].second];
    std::copy(sorted.begin(), sorted.end(), acts);
}

// The form of the keys of an event-value sort: that of the first activity
// that has the event (activities without it take 0 of that form).
int s_sort_form(dsu_activity_s **acts, int n, int pos, int slot)
{
    // One form for the whole sort gives every key the same type. If the first event found has an
    // integer field and a later one a string, the later one counts as 0.
    for (int i = 0; i < n; i++)
        if (xylu_event *e = s_event_at(acts[i], pos))
            return s_value_key(e, slot).form;
    return s_key::INT;
}

}  // namespace

void dataset_sort(yv_interval *iv, xylview_plot_coord_t *coord)
{
    if (!iv || !iv->activities || !iv->dataset)
        return;
    int n = dsu_ds_act_get_count(iv->dataset);
    // Zero or one activity is already in order, and stopping here avoids building keys for them.
    if (n <= 1)
        return;
    dsu_activity_s **acts = iv->activities;
    if (coord->metric == 0) {
        s_sort_by<double>(acts, n, s_latency);
        return;
    }
    // Any metric other than latency or event value, instance included, puts the activities back in
    // order of start time.
    if (coord->metric != 2) {
        s_sort_by<double>(acts, n, s_start_time);
        return;
    }
    s_setup_comparefunc(coord);
    const int pos = coord->event_pos, slot = coord->slot;
    auto key = [pos, slot](dsu_activity_s *a) { return s_value_key(s_event_at(a, pos), slot); };
    switch (s_sort_form(acts, n, pos, slot)) {
    case s_key::UINT:
        // A key of another form, such as that of a missing event, becomes 0 and so sorts first
        // among unsigned values.
        s_sort_by<uint64_t>(acts, n, [&](dsu_activity_s *a) { s_key k = key(a); return k.form == s_key::UINT ? k.u : 0; });
        break;
    case s_key::DBL:
        s_sort_by<double>(acts, n, [&](dsu_activity_s *a) { s_key k = key(a); return k.form == s_key::DBL ? k.d : 0.0; });
        break;
    case s_key::STR:
        // A key that is not a string has an empty s, so missing events come first here without a
        // separate test.
        s_sort_by<std::string>(acts, n, [&](dsu_activity_s *a) { s_key k = key(a); return std::move(k.s); });
        break;
    default:
        // Missing events count as 0 here too, but with signed keys that places them after negative
        // values.
        s_sort_by<int64_t>(acts, n, [&](dsu_activity_s *a) { s_key k = key(a); return k.form == s_key::INT ? k.i : 0; });
        break;
    }
}

void dump_dataset(yv_interval *iv, xylview_plot_coord_t *coord)
{
    if (!iv || !iv->activities || !iv->dataset)
        return;
    int n = dsu_ds_act_get_count(iv->dataset);
    for (int i = 0; i < n; i++) {
        dsu_activity_s *act = iv->activities[i];
        printf("Activity Instance: %d\n", i);
        int m = dsu_act_event_get_count(act);
        xylu_event **e = dsu_act_event_get_list(act);
        for (int j = 0; j < m; j++) {
            printf("\t%f\t%s", xylu_event_time(e[j]), xylu_event_name(e[j]));
            // The plotted value is printed only beside the event the coordinate selects, and it
            // comes from s_act_getval, so it matches what the axis shows.
            if (j == coord->event_pos)
                printf("\t%s=%f", coord->label ? coord->label : "", s_act_getval(act, i, coord));
            printf("\n");
        }
    }
}
