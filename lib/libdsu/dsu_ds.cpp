// dsu_ds: the dataset list, the activities of a dataset and their
// accessors.
#include <algorithm>
#include <cstdlib>

#include "dsu_internal.h"
#include "dsu_util.h"
#include "probepoint.h"

// Keeps activity datasets on a doubly linked, process-wide list and stores the activities of each
// one in a contiguous table. A builder makes a dataset, appends activities in pairing order, then
// finalizes it, which puts them in time order. The dataset joins the list when it is made, so it
// can be reached there before it is finalized. The accessors step through the table by pointer
// arithmetic, so a handle must belong to the dataset passed with it. The list head and count are
// plain globals without locking.
XYL_PROBEPOINT(pp_add_activity_start,
               DSUI_PP_ATTRS("dsui_add_activity_start", "dataset_addr", "dataset", "dsu_ds.cpp"),
               XYL_PP_ADDR);
XYL_PROBEPOINT(pp_add_activity_end,
               DSUI_PP_ATTRS("dsui_add_activity_end", "", "dataset", "dsu_ds.cpp"), "");
XYL_PROBEPOINT(pp_finalize_start,
               DSUI_PP_ATTRS("dsui_finalize_start", "", "dataset", "dsu_ds.cpp"), "");
XYL_PROBEPOINT(pp_finalize_end,
               DSUI_PP_ATTRS("dsui_finalize_end", "", "dataset", "dsu_ds.cpp"), "");

namespace {

dsu_dataset_s *g_ds_list;  // the newest dataset, null when there is none
int g_ds_count;

dsu_activity_s *s_acts(dsu_dataset_s *ds)
{
    return static_cast<dsu_activity_s *>(dsui_dtable_get_table(ds->activities));
}

}  // namespace

// ---------------------------------------------------------------------------
// Making datasets
// ---------------------------------------------------------------------------

dsu_dataset_s *dsui_new_dataset(void *client_data)
{
    dsu_dataset_s *ds = static_cast<dsu_dataset_s *>(dsui_malloc(sizeof(dsu_dataset_s)));
    ds->client_data = client_data;
    // The table holds activities by value, so the element size must follow dsu_activity_s.
    ds->activities = dsui_dtable_new(100, 2, (int)sizeof(dsu_activity_s));
    ds->next = g_ds_list;
    ds->prev = nullptr;
    if (g_ds_list)
        g_ds_list->prev = ds;
    g_ds_list = ds;
    g_ds_count++;
    return ds;
}

dsu_dataset_s *dsui_add_activity(dsu_dataset_s *ds, xylu_event **events, int n)
{
    XYL_PP_FIRE(pp_add_activity_start, XYL_PP_WORD(ds));
    // Read before the table grows, so seq equals the new activity's index: the first gets 0.
    // dsui_finalize relies on this to use seq as a source position.
    uint32_t seq = (uint32_t)dsui_dtable_get_count(ds->activities);
    dsu_activity_s *a = static_cast<dsu_activity_s *>(dsui_dtable_incr(ds->activities));
    a->dataset = ds;
    // Any n below 2 counts as one event and any larger n as two. events[0] must exist in every
    // case, since the time is taken from it, and slot 1 is not written for a single event.
    a->count = n < 2 ? 1 : 2;
    for (int i = 0; i < a->count; i++)
        a->events[i] = events[i];
    a->seq = seq;
    a->time = xylu_event_time(events[0]);
    XYL_PP_FIRE(pp_add_activity_end);
    return ds;
}

dsu_dataset_s *dsui_finalize(dsu_dataset_s *ds)
{
    XYL_PP_FIRE(pp_finalize_start);
    dsu_activity_s *a = s_acts(ds);
    int n = dsui_dtable_get_count(ds->activities);
    // Stable by construction: equal times are ordered by the order of
    // adding, so the same trace always gives the same order. The sort
    // moves small (time, order) keys, then the activities move once.
    struct sort_key {
        double time;
        uint32_t seq;
    };
    auto before = [](const sort_key &x, const sort_key &y) {
        return x.time < y.time || (x.time == y.time && x.seq < y.seq);
    };
    bool sorted = true;
    // Compares neighbours only and stops at the first pair out of order. Zero or one activity
    // counts as sorted, and equal times pass because seq rises in adding order.
    for (int i = 1; i < n && sorted; i++)
        sorted = !before(sort_key{a[i].time, a[i].seq}, sort_key{a[i - 1].time, a[i - 1].seq});
    if (sorted) {
        dsui_dtable_trim(ds->activities);
    } else {
        sort_key *keys = static_cast<sort_key *>(dsui_malloc((size_t)n * sizeof(sort_key)));
        for (int i = 0; i < n; i++)
            keys[i] = sort_key{a[i].time, a[i].seq};
        std::sort(keys, keys + n, before);
        uint32_t *from = static_cast<uint32_t *>(dsui_malloc((size_t)n * sizeof(uint32_t)));
        // from[i] is the old index of the activity that belongs at place i. Times 5, 3, 5 sort to
        // the keys (3,1), (5,0), (5,2), giving from = 1, 0, 2.
        for (int i = 0; i < n; i++)
            from[i] = keys[i].seq;
        free(keys);
        dsui_dtable_permute(ds->activities, from);
        free(from);
    }
    XYL_PP_FIRE(pp_finalize_end);
    return ds;
}

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------

int dsu_ds_delete_dataset(dsu_dataset_s *ds)
{
    if (ds->next)
        ds->next->prev = ds->prev;
    if (ds->prev)
        ds->prev->next = ds->next;
    // Deleting the newest dataset moves the head to the next older one, or to null when it was the
    // last.
    if (g_ds_list == ds)
        g_ds_list = ds->next;
    g_ds_count--;
    dsui_dtable_free(ds->activities);
    // client_data is not freed here and stays the caller's concern. A loop that deletes while
    // walking must fetch the next dataset first, as the links go with ds.
    free(ds);
    return 0;
}

dsu_dataset_s *dsu_ds_get_first(void)
{
    return g_ds_list;
}

dsu_dataset_s *dsu_ds_get_next(dsu_dataset_s *ds)
{
    return ds->next;
}

dsu_dataset_s *dsu_ds_get_prev(dsu_dataset_s *ds)
{
    return ds->prev;
}

int dsu_ds_get_count(void)
{
    return g_ds_count;
}

void *dsu_ds_get_client_data(dsu_dataset_s *ds)
{
    return ds->client_data;
}

// ---------------------------------------------------------------------------
// Activities
// ---------------------------------------------------------------------------

dsu_activity_s *dsu_ds_act_get_first(dsu_dataset_s *ds)
{
    return dsui_dtable_get_count(ds->activities) > 0 ? s_acts(ds) : nullptr;
}

dsu_activity_s *dsu_ds_act_get_next(dsu_dataset_s *ds, dsu_activity_s *act)
{
    // With three activities last is base + 2, so that handle yields null and the two before it
    // yield their successor.
    dsu_activity_s *last = s_acts(ds) + dsui_dtable_get_count(ds->activities) - 1;
    return act < last ? act + 1 : nullptr;
}

dsu_activity_s *dsu_ds_act_get_prev(dsu_dataset_s *ds, dsu_activity_s *act)
{
    return act > s_acts(ds) ? act - 1 : nullptr;
}

int dsu_ds_act_get_count(dsu_dataset_s *ds)
{
    return ds ? dsui_dtable_get_count(ds->activities) : 0;
}

int dsu_act_event_get_count(dsu_activity_s *act)
{
    return act->count;
}

xylu_event **dsu_act_event_get_list(dsu_activity_s *act)
{
    // Points into the activity itself, so the caller must not free it. Entry 1 is meaningful only
    // when the count is 2.
    return act->events;
}
