// dataset.h: the values an interval dataset's activities show on a plot
// axis, their comparisons and the sort of a definition's activities.
#ifndef XYLVIEW_DATASET_H
#define XYLVIEW_DATASET_H

struct yv_interval;
struct dsu_dataset_s;
struct dsu_activity_s;
struct xylu_event;

// What one plot axis shows.
struct xylview_plot_coord_t {
    int axis;      // 0 x, 1 y
    int metric;    // 0 latency, 1 time order, 2 event value
    int event_pos; // 0 start (or single) event, 1 end event
    char *label;   // axis title text (not owned), may be null
    int slot;      // metric 2: 0 name, 1 time, 2 tid, 3 lwpid, 4 cpu, 5 pid, 6 vid, 6 + k field k
    int slot_kind; // kind of the last data field read; 0 fresh
};

// New array of ds's activities in dataset order (the caller frees it);
// null for a null or empty dataset or when memory runs out.
dsu_activity_s **dataset_get_activity(dsu_dataset_s *ds);
// Sorts iv->activities by the axis coord: each activity's key is computed
// once and (key, index) pairs are sorted stably.
void dataset_sort(yv_interval *iv, xylview_plot_coord_t *coord);
double dataset_iv_getval(yv_interval *iv, int i, xylview_plot_coord_t *coord);
double s_act_getval(dsu_activity_s *act, int instance, xylview_plot_coord_t *coord);
double dataset_get_user_double_val(xylu_event *event, int k);

// qsort-style comparisons over pointers to elements of an activity array;
// compare_activities_by_dataval reads the state s_setup_comparefunc sets.
void s_setup_comparefunc(const xylview_plot_coord_t *coord);
int compare_activities_by_start_time(const void *a, const void *b);
int compare_activities_by_real_latency(const void *a, const void *b);
int compare_activities_by_virtual_latency(const void *a, const void *b);
int compare_activities_by_dataval(const void *a, const void *b);

void dump_dataset(yv_interval *iv, xylview_plot_coord_t *coord);

#endif
