// probes.h: the data-field union: every distinct (name, kind) data field of
// the probes of a trace, sorted by name, each with the field's index among
// every probe's data fields. The event table shows one column per element.
#ifndef XYLVIEW_PROBES_H
#define XYLVIEW_PROBES_H

#include "xylu_api.h"

// One distinct data field.
class yv_datafield_t {
public:
    const char *name = nullptr;  // the library's, for the first probe with the field
    int kind = 0;                // the field's data kind
    unsigned char shown = 0;     // the event table shows its column
    int *slots = nullptr;        // per probe: 1-based field index, or -1
    int nprobes = 0;

    yv_datafield_t() = default;
    yv_datafield_t(const yv_datafield_t &) = delete;
    yv_datafield_t &operator=(const yv_datafield_t &) = delete;
    yv_datafield_t(yv_datafield_t &&o) noexcept;
    yv_datafield_t &operator=(yv_datafield_t &&o) noexcept;
    ~yv_datafield_t();

    // n entries, every one -1.
    void alloc(const int n);
    // Nothing when there are n entries already; otherwise n new entries,
    // every one -1 (earlier entries are not kept).
    void realloc(const int n);
    int &operator[](const int i) const { return slots[i]; }
    // The entry of the event's probe: the index to give the library's
    // per-index data calls, or -1 when the probe lacks the field.
    int operator[](const xylu_event *event) const;
};

// The union of a trace's data fields.
class yv_datafields_t {
public:
    int count = 0;                    // distinct fields: valid items at the front
    yv_datafield_t *items = nullptr;  // total elements
    int total = 0;                    // the sum of every probe's field count
    int nprobes = 0;

    explicit yv_datafields_t(const xylu_tracefile *trace);
    yv_datafields_t(const yv_datafields_t &) = delete;
    yv_datafields_t &operator=(const yv_datafields_t &) = delete;
    ~yv_datafields_t();

    const yv_datafield_t &operator[](const int i) const { return items[i]; }
    // A diagnostic dump on standard error.
    void printFields(const char *) const;
};

// The sort order of the elements: by name, in byte order.
int s_compfields(const void *a, const void *b);

#endif
