// sample_trace: a small XYL file written with the project's writer.
#include "sample_trace.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "tag.h"
#include "xylw.h"

namespace {

// Builds the sample types, lays them out and writes a trace made of two identical value records,
// the tag records with their directory, and a run of events. put_all writes one sample_all record
// with its string, array and inner struct, and is called on both sides of the tag records so that
// both ways of storing references occur in the file. Slot offsets are looked up in the tags by
// name, so the tags have to be realized before a record is filled.
void put_all(xylw_t *w, const sample_tags &t, const sample_values &v)
{
    xylw_rec_t rec;
    tag_t *all = t.all;
    xylw_alloc(w, all->tag_size, &rec);
    xyl_set_ref32(&rec, 0, tag_word(all));
    auto off = [&](const char *name) { return tag_get_slot(all, name)->slot_off; };
    xyl_set_char(&rec, off("c"), v.c);
    xyl_set_int8(&rec, off("i8"), v.i8);
    xyl_set_uint8(&rec, off("u8"), v.u8);
    xyl_set_int16(&rec, off("i16"), v.i16);
    xyl_set_uint16(&rec, off("u16"), v.u16);
    xyl_set_int32(&rec, off("i32"), v.i32);
    xyl_set_uint32(&rec, off("u32"), v.u32);
    xyl_set_uint32(&rec, off("op"), v.op);
    xyl_set_int64(&rec, off("i64"), v.i64);
    xyl_set_uint64(&rec, off("u64"), v.u64);
    xyl_set_float32(&rec, off("f32"), v.f32);
    xyl_set_float64(&rec, off("f64"), v.f64);
    xyl_set_string(w, &rec, off("str"), &g_string_tag, v.str);
    xylw_rec_t arr;
    // Room for three int32 values is 12 bytes. p is the offset of the first element, so the
    // elements go to p, p + 4 and p + 8.
    uint32_t p = xyl_alloc_array(w, t.i32_array, 12, &arr);
    for (int i = 0; i < 3; ++i)
        xyl_set_int32(&arr, p + 4 * uint32_t(i), v.arr[i]);
    xyl_set_ref(w, &rec, off("arr"), &arr);
    xylw_rec_t inner;
    xylw_alloc(w, t.inner->tag_size, &inner);
    xyl_set_ref32(&inner, 0, tag_word(t.inner));
    xyl_set_int32(&inner, tag_get_slot(t.inner, "a")->slot_off, v.inner_a);
    xyl_set_string(w, &inner, tag_get_slot(t.inner, "s")->slot_off, &g_string_tag, v.inner_s);
    // The slot named none is left unset on purpose of the tests, which expect it to read as a null
    // reference.
    xyl_set_ref(w, &rec, off("inner"), &inner);
    xylw_commit(w);
}

}  // namespace

bool write_sample_trace(const char *path, const sample_shape &shape, sample_tags *out)
{
    // Comes first, as the tags below build on the built-in ones and go into the same directory.
    tag_boot();
    sample_tags t;
    // Each type is put into the directory after the types it refers to, and the order of these
    // calls is the order of the sample types in the file.
    t.pid = init_derived_tag(tag_alloc(), "sample_pid", &g_int32_tag);
    tagdir_put(t.pid);
    t.i32_array = init_array_tag(tag_alloc(), "sample_i32_array", &g_int32_tag);
    tagdir_put(t.i32_array);
    t.inner = init_struct_tag(tag_alloc(), "sample_inner");
    tag_add_slot(t.inner, &g_int32_tag, "a");
    tag_add_slot(t.inner, &g_string_tag, "s");
    tagdir_put(t.inner);
    t.all = init_struct_tag(tag_alloc(), "sample_all");
    struct { tag_t *type; const char *name; } slots[] = {
        {&g_char_tag, "c"}, {&g_int8_tag, "i8"}, {&g_uint8_tag, "u8"},
        {&g_int16_tag, "i16"}, {&g_uint16_tag, "u16"}, {&g_int32_tag, "i32"},
        {&g_uint32_tag, "u32"}, {&g_opaque_tag, "op"}, {&g_int64_tag, "i64"},
        {&g_uint64_tag, "u64"}, {&g_float32_tag, "f32"}, {&g_float64_tag, "f64"},
        {&g_string_tag, "str"}, {t.i32_array, "arr"}, {t.inner, "inner"},
        {t.inner, "none"}};
    for (auto &s : slots)
        tag_add_slot(t.all, s.type, s.name);
    tagdir_put(t.all);
    t.sched = init_struct_tag(tag_alloc(), "xyl_user_schedule");
    tag_add_slot(t.sched, &g_int32_tag, "tid");
    tag_add_slot(t.sched, &g_int32_tag, "lwpid");
    tag_add_slot(t.sched, t.pid, "pid");
    tag_add_slot(t.sched, &g_int64_tag, "time_base");
    tagdir_put(t.sched);
    t.probe = init_probe_tag(tag_alloc(), "probe_a", "probe_a: two arguments");
    tag_add_slot(t.probe, &g_uint32_tag, "time_delta");
    tag_add_slot(t.probe, &g_int32_tag, "arg0");
    tag_add_slot(t.probe, &g_int64_tag, "arg1");
    tag_add_slot(t.probe, &g_string_tag, "label");
    tagdir_put(t.probe);
    // Fixes sizes and slot offsets, so it has to follow the last tag_add_slot and precede the
    // first record.
    for (tag_t *x : {t.pid, t.i32_array, t.inner, t.all, t.sched, t.probe})
        tag_realize(x);
    if (out)
        *out = t;

    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // The header size grows by 4 bytes for each directory entry: 50 tags give 512 + 200 = 712. The
    // directory must therefore be complete before the writer is created.
    xylw_t *w = xylw_create(fd, 512 + 4 * tagdir->count, tag_word(&g_file_header_tag),
                            tag_word(&g_block_header_tag));
    sample_values v;
    put_all(w, t, v);
    tag_put_tags(w);
    tag_put_dir(w);
    put_all(w, t, v);

    xylw_rec_t sched{};
    bool have_sched = false;
    // A zero would make the remainder and the division below divide by zero; it is taken as one
    // schedule record per event.
    uint32_t every = shape.sched_every ? shape.sched_every : 1;
    for (uint64_t i = 0; i < shape.events; ++i) {
        xylw_rec_t ev;
        xylw_alloc(w, t.probe->tag_size, &ev);
        // A new schedule record is due at the start, at each group's first event, and when the
        // last one lies too far back for a signed 16-bit offset: a record at 1000 and an event at
        // 41000 are -40000 apart. have_sched is tested first because sched has no offset before
        // that.
        bool fresh = !have_sched || i % every == 0 ||
                     int64_t(sched.r_off) - int64_t(ev.r_off) < -32767;
        // A fresh schedule record is allocated after its event, so its offset from the event is
        // positive; later events of the group find it behind them.
        if (fresh) {
            xylw_alloc(w, t.sched->tag_size, &sched);
            xyl_set_ref32(&sched, 0, tag_word(t.sched));
            xyl_set_int32(&sched, tag_get_slot(t.sched, "tid")->slot_off, int32_t(100 + i / every));
            xyl_set_int32(&sched, tag_get_slot(t.sched, "lwpid")->slot_off, 7);
            xyl_set_int32(&sched, tag_get_slot(t.sched, "pid")->slot_off, 4242);
            xyl_set_int64(&sched, tag_get_slot(t.sched, "time_base")->slot_off,
                          int64_t(i) * 1000000);
            have_sched = true;
        }
        int32_t delta = int32_t(int64_t(sched.r_off) - int64_t(ev.r_off));
        // The upper 16 bits hold the tag id and the lower 16 the signed distance to the schedule
        // record, each half with its lowest bit set. For id 704 and a distance of -100, the halves
        // are 0x02c1 and 0xff9c | 1 = 0xff9d, giving 0x02c1ff9d. The mask drops the two low bits,
        // so distances must be multiples of 4.
        xyl_set_ref32(&ev, 0, (uint32_t(t.probe->tag_id | 1) << 16) |
                                  (uint32_t(delta) & 0xfffc) | 1);
        xyl_set_uint32(&ev, tag_get_slot(t.probe, "time_delta")->slot_off, uint32_t(i));
        xyl_set_int32(&ev, tag_get_slot(t.probe, "arg0")->slot_off, int32_t(i));
        xyl_set_int64(&ev, tag_get_slot(t.probe, "arg1")->slot_off, -1000 * int64_t(i));
        if (shape.labels) {
            char label[32];
            snprintf(label, sizeof label, "ev%llu", (unsigned long long)i);
            xyl_set_string(w, &ev, tag_get_slot(t.probe, "label")->slot_off, &g_string_tag, label);
        }
        xylw_commit(w);
    }
    // The writer is closed while fd is still open, and the result of closing fd decides the return
    // value.
    xylw_close(w);
    xylw_free(w);
    return close(fd) == 0;
}
