// aspec.h: the interval definitions of the loaded trace and the plot
// window's interval list.
//
// G_intervals holds the definitions newest first; every definition has an
// entry in the plot window's interval list (plotCollectList), inserted at
// position 1, so list position p always names the p-th definition of
// G_intervals. Unloading a trace deletes G_interval_count entries from
// position 1 and frees the records (load unit).
#ifndef XYLVIEW_ASPEC_H
#define XYLVIEW_ASPEC_H

#include <cstdint>

#include <Xrt/Xrt.h>

struct xylu_probe;
struct dsu_dataset_s;
struct dsu_activity_s;

// One interval definition, allocated with malloc.
struct yv_interval {
    char *name;                  // own copy; the list entry and plot menu label
    xylu_probe *probe1;          // start probe; null for a blank definition
    xylu_probe *probe2;          // end probe; null: each probe1 event stands alone
    int match1;                  // 1-based data field of probe1 to match; -1 none
    int match2;                  // the same for probe2
    char *keys1;                 // match keys (null when made; copied by the editor)
    char *keys2;
    dsu_dataset_s *dataset;      // built from the definition; null until built
    dsu_activity_s **activities; // the dataset's activities; null until built
    XrtData *plot_data;          // its plot's data; null until drawn
    int is_singleton;            // 1 for a one-probe dataset; 0 for these
    yv_interval *next;           // next definition of its list
    int groupby_event;           // latency table grouping: -1 thread, 0/1 event, -2 not chosen
    int groupby_field;           // 1-based field of that grouping; 0 none
    int same_thread;             // 1: start and end on the same thread
};

// The configuration reader's callback (an xylu_config_callback): one
// definition per entry whose start probe is in the loaded trace; an end
// probe not in the trace gives a definition without probe2.
void aspec_add_activity_spec_strings(const char *name, const char *start_probe,
                                     const char *end_probe, const char *start_field,
                                     const char *end_field, int32_t same_thread);

// One definition per begin/end probe pair of the trace loaded last, so
// that the last pair is listed at the top.
void aspec_init_default_activities();

// The "Create a new blank interval" button: "new_activity", no probes.
void aspec_add_blank_activity();

// The p-th (1-based) definition of G_intervals, or null past its end.
yv_interval *aspec_nth_interval(int p);

// The 1-based position of iv in G_intervals, or 0 when it is not there.
int aspec_position_of(const yv_interval *iv);

// The name of data field match of probe, or "" for no probe, -1, or an
// index beyond the probe's fields (which acts as no match).
const char *aspec_match_field_name(const xylu_probe *probe, int match);

#endif
