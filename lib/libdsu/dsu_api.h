/*
 * libdsu: datasets of activities over a trace loaded by libxylutil, and
 * per-key latency summaries.
 *
 * An activity is one event (a single-event dataset: every event of one
 * probe) or a start event and its end event (an interval dataset). The
 * interval builder pairs the events of a set of start probes with those of
 * a set of end probes: a start waits on a stack chosen by a match value (a
 * data field of the event, or nothing) and, optionally, by its thread; an
 * end takes the most recent start of its stack. Ends without a start (and,
 * on request, intervals nested in another open interval of the same key)
 * go to a second dataset.
 *
 * Every dataset stays on one process-wide list, newest first, until
 * dsu_ds_delete_dataset. Activities are in the order of their first
 * event's time (equal times in the order they were paired); an activity
 * handle stays valid until its dataset is deleted.
 *
 * Match values and summary keys of a data field are its key word
 * (xylu_data_key_word); a field that the event's probe lacks keys as 0.
 * String fields key by their text: within one build or summary the first
 * distinct string is 1, the next 2, and so on.
 *
 * Single-threaded: builds, deletion and summaries must not run at the same
 * time. Allocation failure ends the process with status 1 and a message.
 */
#ifndef DSU_API_H
#define DSU_API_H

#include <stdint.h>

#include "xylu_api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dsu_dataset_s dsu_dataset_s;
typedef struct dsu_activity_s dsu_activity_s;

/* One row of a summary: the key, the number of intervals with it and the
 * sum of their latencies in milliseconds. */
typedef struct dsu_summary_entry {
    uint32_t key;
    int count;
    double total;
} dsu_summary_entry;

/* Builds an interval dataset (end_name non-empty) or a single-event
 * dataset (end_name null or empty).
 *
 * Interval form: the start set is every probe whose name equals start_name
 * (any probe when it is null), whose keys text (xylu_probe_keys) contains
 * start_keys (unless that is null or empty) and that has a data field
 * named start_field (unless that is null or empty: then the match value is
 * the thread's vid with per_thread, else 0); the end set likewise. An event
 * of a start probe is pushed on the stack of (match value, its thread when
 * per_thread); an event of an end probe pops the latest start of its
 * stack: the pair goes to *ds_out, or to *ds2_out when split_nested is set
 * and the stack still holds a start; an end with an empty stack is a
 * one-event activity of *ds2_out. Starts never ended are dropped. With a
 * null ds2_out only *ds_out is built and put on the list.
 *
 * Single form: every event of every probe named start_name; *ds2_out
 * (when ds2_out is not null) is set to null; keys, fields, split_nested and
 * per_thread are ignored.
 *
 * 0, or -1 when there is no such probe (single form) or the start or end
 * set is empty (interval form): then no dataset is made and the outputs
 * are untouched (but for *ds2_out of the single form). */
int dsu_make_simple_interval_dataset_nests(xylu_tracefile *tf, const char *start_name,
                                           const char *start_keys, const char *start_field,
                                           const char *end_name, const char *end_keys,
                                           const char *end_field, dsu_dataset_s **ds_out,
                                           dsu_dataset_s **ds2_out, int split_nested,
                                           int per_thread);

/* The interval form over the names of two probes, with empty keys
 * patterns, split_nested 0 and per_thread 0. */
int dsu_make_simple_interval_dataset(xylu_tracefile *tf, xylu_probe *start_probe,
                                     const char *start_field, xylu_probe *end_probe,
                                     const char *end_field, dsu_dataset_s **ds_out,
                                     dsu_dataset_s **ds2_out);

/* Takes ds off the list and frees it with its activities; 0. */
int dsu_ds_delete_dataset(dsu_dataset_s *ds);

/* The list: the newest dataset (null when none), the next older and the
 * next newer one (null at the ends), and the number of datasets. */
dsu_dataset_s *dsu_ds_get_first(void);
dsu_dataset_s *dsu_ds_get_next(dsu_dataset_s *ds);
dsu_dataset_s *dsu_ds_get_prev(dsu_dataset_s *ds);
int dsu_ds_get_count(void);
/* The client data given when the dataset was made (null for the builders). */
void *dsu_ds_get_client_data(dsu_dataset_s *ds);

/* Activities in order: the first (null when none), the one after and the
 * one before act (null at the ends), and their number (0 for a null ds). */
dsu_activity_s *dsu_ds_act_get_first(dsu_dataset_s *ds);
dsu_activity_s *dsu_ds_act_get_next(dsu_dataset_s *ds, dsu_activity_s *act);
dsu_activity_s *dsu_ds_act_get_prev(dsu_dataset_s *ds, dsu_activity_s *act);
int dsu_ds_act_get_count(dsu_dataset_s *ds);
/* Events of an activity: 1 or 2; the array (the activity's): index 0 the
 * start or single event, index 1 the end event. */
int dsu_act_event_get_count(dsu_activity_s *act);
xylu_event **dsu_act_event_get_list(dsu_activity_s *act);

/* Per-key interval count and latency sum (end time - start time, ms) over
 * the two-event activities of ds. The key is the vid of the start event's
 * thread (which_event -1) or the key of data field `field` (1-based) of
 * the start (0) or end (1) event. Rows come in the order of the key
 * buckets ((key >> 4) % 64), keys of one bucket in the order first seen.
 * 0 with a new array (the caller frees it) in *rows_out and its length in
 * *nrows_out; -1 with the outputs untouched when which_event is not -1, 0
 * or 1 or ds has no two-event activity. */
int dsu_make_interval_dataset_summary(dsu_dataset_s *ds, dsu_summary_entry **rows_out,
                                      int *nrows_out, int which_event, int field);

#ifdef __cplusplus
}
#endif

#endif
