// The dataset library's records and the operations its units share.
#ifndef DSU_INTERNAL_H
#define DSU_INTERNAL_H

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "dsu_api.h"
#include "dtable.h"

struct dsu_dataset_s {
    void *client_data;
    dtable_s *activities;  // dsu_activity_s by value; finished (sorted, trimmed) by dsui_finalize
    dsu_dataset_s *next;   // the next older dataset, null for the oldest
    dsu_dataset_s *prev;   // the next newer dataset, null for the newest
};

// One activity, stored by value in its dataset's table. Its events live in
// the record itself, so an activity costs no allocation of its own. The
// first event's time and the order of adding are kept beside them: the
// sort reads them without following the event handles.
struct dsu_activity_s {
    dsu_dataset_s *dataset;
    xylu_event *events[2];  // [start or single event, end event]
    int count;              // 1 or 2
    uint32_t seq;           // order of adding
    double time;            // time of events[0]
};

// The dataset list (dsu_ds).
dsu_dataset_s *dsui_new_dataset(void *client_data);
// Appends an activity of the n (1 or 2) events; ds.
dsu_dataset_s *dsui_add_activity(dsu_dataset_s *ds, xylu_event **events, int n);
// Sorts the activities by (first-event time, order of adding) and gives
// back the table's spare room; ds.
dsu_dataset_s *dsui_finalize(dsu_dataset_s *ds);

// The single-event dataset of every event of the first probe named name
// (dsu_gen); 0, or -1 when no probe has the name. Internal despite its
// prefix.
int dsu_make_simple_single_dataset(xylu_tracefile *tf, const char *name, dsu_dataset_s **ds_out);

// Numbers for the distinct strings of one build or summary: the first
// distinct string 1, the next 2, and so on.
struct dsui_strings {
    struct hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, uint32_t, hash, std::equal_to<>> ids;
};

// The key of data field k (1-based) of e: its key word, or for a string
// its number in strings (the copy is freed at once); 0 when e's probe has
// no field k or the field's kind holds no value (dsu_gen).
uint32_t dsui_field_key(const xylu_event *e, int k, dsui_strings &strings);

#endif
