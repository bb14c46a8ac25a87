// The dataset library's records and the operations its units share.
#ifndef DSU_INTERNAL_H
#define DSU_INTERNAL_H

#include <cstdint>
#include <string>
#include <vector>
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

// Dense numbers for the distinct keys of one build or summary: the first
// key seen is 0, the next new one 1, and so on. An open-addressing table of
// (key, number) pairs, so that a lookup touches one or two cache lines
// however many keys there are.
template <class Key, class Hash>
struct dsui_key_index {
    struct slot {
        Key key;
        int32_t id;  // -1: empty
    };
    std::vector<slot> slots;  // a power of two, at most half full
    int32_t count = 0;

    // The number of key; *fresh tells whether key was new.
    int32_t find_or_add(const Key &key, bool *fresh)
    {
        if ((size_t)(count + 1) * 2 > slots.size())
            grow();
        size_t mask = slots.size() - 1;
        for (size_t i = Hash{}(key) & mask;; i = (i + 1) & mask) {
            slot &s = slots[i];
            if (s.id < 0) {
                s.key = key;
                s.id = count++;
                *fresh = true;
                return s.id;
            }
            if (s.key == key) {
                *fresh = false;
                return s.id;
            }
        }
    }

    void grow()
    {
        std::vector<slot> old;
        old.swap(slots);
        slots.assign(old.empty() ? 64 : old.size() * 2, slot{Key{}, -1});
        size_t mask = slots.size() - 1;
        for (const slot &s : old) {
            if (s.id < 0)
                continue;
            size_t i = Hash{}(s.key) & mask;
            while (slots[i].id >= 0)
                i = (i + 1) & mask;
            slots[i] = s;
        }
    }
};

// A hash of a 64-bit quantity whose low bits depend on all of it.
inline size_t dsui_mix(uint64_t h)
{
    h *= 0x9e3779b97f4a7c15ull;
    return (size_t)(h ^ (h >> 29) ^ (h >> 47));
}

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
