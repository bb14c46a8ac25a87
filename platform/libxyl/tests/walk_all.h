// walk_all: reads everything a reader offers for a file: every record in
// file order and, for each, its kind, types, tag argument, every slot by
// index and by name, elements, characters and scalars, following values to
// a small depth. Used by the fuzz target and the damaged-file tests: what
// matters is that it ends and stays inside the mapping.
#ifndef XYL_WALK_ALL_H
#define XYL_WALK_ALL_H

#include <cstdint>
#include <cstring>

#include "xyl.h"

struct walk_stats {
    uint64_t records = 0;
    uint64_t damaged = 0;   // records of kind 0
    uint64_t values = 0;
    uint64_t sum = 0;       // keeps the reads from being optimised away
};

inline void walk_type(xyl_handle_t t, walk_stats &st)
{
    if (!xyl_is_type(t))
        return;
    const char *n = xyl_type_get_name(t);
    st.sum += n ? strlen(n) : 0;
    st.sum += unsigned(xyl_type_get_kind(t));
    st.sum += xyl_type_get_base(t) != 0;
    st.sum += xyl_type_get_property(t, "xyl_opaque") != 0;
    st.sum += xyl_type_get_property(t, "xyl_tagged") != 0;
}

inline void walk_value(xyl_handle_t v, int depth, walk_stats &st)
{
    ++st.values;
    if (v == 0)
        return;
    st.sum += unsigned(xyl_get_kind(v));
    walk_type(xyl_get_type(v), st);
    const char *tn = xyl_get_type_name(v);
    st.sum += tn ? strlen(tn) : 0;
    if (xyl_is_scalar(v)) {
        st.sum += uint8_t(xyl_get_char(v)) + uint8_t(xyl_get_int8(v)) + uint16_t(xyl_get_int16(v));
        st.sum += uint32_t(xyl_get_int32(v)) + uint64_t(xyl_get_int64(v));
        st.sum += xyl_get_float32(v) > 0 ? 1 : 0;
        st.sum += xyl_get_float64(v) > 0 ? 1 : 0;
        return;
    }
    const char *c = xyl_get_chars(v);
    st.sum += c ? strlen(c) : 0;
    if (depth <= 0)
        return;
    int n = xyl_get_element_count(v);
    for (int i = 0; i < n && i < 16; ++i)
        walk_value(xyl_get_element(v, i), depth - 1, st);
    st.sum += xyl_get_element(v, n) != 0;
    int slots = xyl_get_slot_count(v);
    for (int i = 0; i < slots; ++i) {
        const char *name = xyl_get_slot_name(v, i);
        xyl_handle_t s = xyl_get_slot_indexed(v, i);
        if (name) {
            st.sum += xyl_get_slot_named(v, name) == s;
            st.sum += unsigned(xyl_get_slot_index(v, name));
        }
        st.sum += unsigned(xyl_get_slot_offset(v, i));
        walk_value(s, depth - 1, st);
    }
    st.sum += xyl_get_tag_arg(v) != 0;
}

// Walks the reader's file; stops after max_records records. Values are
// followed depth levels down from each record.
inline walk_stats walk_all(xyl_reader_t reader, uint64_t max_records = 1000000, int depth = 2)
{
    walk_stats st;
    st.sum += xyl_get_block_count(reader);
    for (xyl_handle_t h = xyl_get_file_header(reader); h && st.records < max_records;
         h = xyl_get_next_record(h)) {
        ++st.records;
        if (xyl_get_kind(h) == XYL_KIND_NONE)
            ++st.damaged;
        st.sum += xyl_get_raw(h) != nullptr;
        st.sum += unsigned(xyl_is_record(h)) + unsigned(xyl_is_type(h));
        walk_value(h, depth, st);
        walk_value(xyl_get_tag_arg(h), 1, st);
        walk_value(xyl_get_slot_named(h, "xyl_tag"), 1, st);
    }
    return st;
}

#endif
