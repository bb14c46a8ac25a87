// probes.cpp: the data-field union (see probes.h).
//
// The elements are sorted with a stable sort, so that fields of one name
// and different kinds keep the order in which the probes first have them
// and the event table's columns come out the same at every run.
#include "probes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

// Builds a table that tells, for a (name, kind) pair and an event, which field index the event's
// probe uses. The yv_datafields_t constructor sizes the array for the case where no two fields
// match, fills its front in probe order and sorts that part by name. Each element owns its slots
// and moves by swapping, which lets the sort reorder elements that cannot be copied.
yv_datafield_t::yv_datafield_t(yv_datafield_t &&o) noexcept
{
    *this = std::move(o);
}

yv_datafield_t &yv_datafield_t::operator=(yv_datafield_t &&o) noexcept
{
    std::swap(name, o.name);
    std::swap(kind, o.kind);
    std::swap(shown, o.shown);
    std::swap(slots, o.slots);
    std::swap(nprobes, o.nprobes);
    return *this;
}

yv_datafield_t::~yv_datafield_t()
{
    delete[] slots;
}

void yv_datafield_t::alloc(const int n)
{
    delete[] slots;
    slots = nullptr;
    nprobes = n > 0 ? n : 0;
    if (n > 0) {
        slots = new int[n];
        std::fill(slots, slots + n, -1);
    }
}

void yv_datafield_t::realloc(const int n)
{
    if (nprobes >= n)
        return;
    alloc(n);
}

int yv_datafield_t::operator[](const xylu_event *event) const
{
    int i = xylu_probe_index(xylu_event_probe(event));
    if (i < 0 || i >= nprobes)
        return -1;
    return slots[i];
}

int s_compfields(const void *a, const void *b)
{
    const auto *fa = static_cast<const yv_datafield_t *>(a);
    const auto *fb = static_cast<const yv_datafield_t *>(b);
    return std::strcmp(fa->name, fb->name);
}

// If probe 0 has fields x and y and probe 1 has only y, of the same kind, total is 3 and count
// ends at 2; x gets slots 1 and -1, y gets 2 and 1.
yv_datafields_t::yv_datafields_t(const xylu_tracefile *trace)
{
    nprobes = xylu_tracefile_probe_count(trace);
    for (int i = 0; i < nprobes; i++)
        total += std::max(0, xylu_probe_data_field_count(xylu_probe_by_index(trace, i)));
    if (total > 0) {
        items = new yv_datafield_t[total];
        for (int k = 0; k < total; k++)
            items[k].alloc(nprobes);
    }
    for (int i = 0; i < nprobes; i++) {
        const xylu_probe *p = xylu_probe_by_index(trace, i);
        int n = xylu_probe_data_field_count(p);
        for (int j = 1; j <= n; j++) {
            const char *name = xylu_probe_data_name_by_index(p, j);
            int kind = xylu_probe_data_kind_by_index(p, j);
            if (!name)
                name = "";
            int k = 0;
            // Only the first count items have a name, so testing k first keeps strcmp away from
            // null names.
            while (k < count && (items[k].kind != kind || std::strcmp(items[k].name, name) != 0))
                k++;
            if (k == count) {
                items[k].name = name;
                items[k].kind = kind;
                count++;
            }
            // Should a probe list the same name and kind twice, the later index replaces the
            // earlier one.
            items[k][i] = j;
        }
    }
    std::stable_sort(items, items + count, [](const yv_datafield_t &a, const yv_datafield_t &b) {
        return s_compfields(&a, &b) < 0;
    });
}

yv_datafields_t::~yv_datafields_t()
{
    delete[] items;
}

void yv_datafields_t::printFields(const char *) const
{
    for (int k = 0; k < count; k++) {
        std::fprintf(stderr, "%s(%d): ", items[k].name, k);
        for (int i = 0; i < items[k].nprobes; i++)
            std::fprintf(stderr, "%d ", items[k].slots[i]);
        std::fprintf(stderr, "\n");
    }
}
