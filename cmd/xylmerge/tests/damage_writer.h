// Small per-rank trace files written with the writer, for tests of damaged
// input: the caller makes the types (as the trace-probe facility would, or
// with one thing wrong), then lists events; each event is written right
// after a schedule record of its own. Values go into slots by position, in
// the width of the slot's type.
#ifndef XYLMERGE_TESTS_DAMAGE_WRITER_H
#define XYLMERGE_TESTS_DAMAGE_WRITER_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "tag.h"
#include "xylw.h"

namespace dmg {

// One event: its probe and schedule types, the values of the schedule
// record's slots after the tag, and of the event's slots after the tag
// (time_delta first; array slots take a place there too), and the elements
// of its array slots in slot order, each written as an array record of its
// own.
struct event {
    tag_t *probe;
    tag_t *sched;
    std::vector<uint64_t> sched_values;
    std::vector<uint64_t> values;
    std::vector<std::vector<uint64_t>> arrays = {};
};

// The types of one file. Tags are process-wide: a new trace forgets the
// tags of the one before.
struct trace {
    std::deque<std::string> attrs;  // attribute strings outlive the tag records

    trace()
    {
        tag_boot();
        tagdir_reset();
    }
    tag_t *derived(const char *name, tag_t *base)
    {
        tag_t *t = init_derived_tag(tag_alloc(), name, base);
        tagdir_put(t);
        return t;
    }
    tag_t *array(const char *name, tag_t *element)
    {
        tag_t *t = init_array_tag(tag_alloc(), name, element);
        tagdir_put(t);
        return t;
    }
    tag_t *structure(const char *name, const std::vector<std::pair<tag_t *, const char *>> &slots)
    {
        tag_t *t = init_struct_tag(tag_alloc(), name);
        for (const auto &[type, slot] : slots)
            tag_add_slot(t, type, slot);
        tagdir_put(t);
        return t;
    }
    // A probe type: its slots after the tag (time_delta first); its
    // attribute string "name NAME;keys kernel" unless given.
    tag_t *probe(const char *name, const std::vector<std::pair<tag_t *, const char *>> &slots,
                 const char *attributes = nullptr)
    {
        attrs.push_back(attributes ? attributes : std::string("name ") + name + ";keys kernel");
        tag_t *t = init_probe_tag(tag_alloc(), name, attrs.back().c_str());
        for (const auto &[type, slot] : slots)
            tag_add_slot(t, type, slot);
        tagdir_put(t);
        return t;
    }

    // Writes the file: every tag realized and written, then the events.
    bool write(const std::string &path, const std::vector<event> &events)
    {
        for (uint32_t id = TAGDIR_BASE; id < tagdir_peek(); id += 4)
            tag_realize(tagdir_get(id));
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        xylw_t *w = xylw_create(fd, TAGDIR_BASE + 4 * uint32_t(tagdir->count),
                                tag_word(&g_file_header_tag), tag_word(&g_block_header_tag));
        tag_put_tags(w);
        tag_put_dir(w);
        for (const event &e : events) {
            xylw_rec_t s, r;
            xylw_alloc(w, e.sched->tag_size, &s);
            xyl_set_ref32(&s, 0, tag_word(e.sched));
            set_values(&s, e.sched, e.sched_values);
            xylw_alloc(w, e.probe->tag_size, &r);
            int64_t off = int64_t(s.r_off) - int64_t(r.r_off);
            xyl_set_ref32(&r, 0, (uint32_t(e.probe->tag_id | 1u) << 16) | (uint32_t(off) & 0xfffcu) | 1u);
            set_values(&r, e.probe, e.values);
            if (!put_arrays(w, &r, e.probe, e.arrays))
                return false;
            xylw_commit(w);
        }
        xylw_close(w);
        xylw_free(w);
        return close(fd) == 0;
    }

    // The array slots of the record, in order, refer to array records
    // holding arrays[k]'s elements big-endian in the element type's width.
    static bool put_arrays(xylw_t *w, xylw_rec_t *rec, tag_t *t,
                           const std::vector<std::vector<uint64_t>> &arrays)
    {
        tag_t *base = tag_get_base(t);
        size_t k = 0;
        for (size_t i = 1; i < base->slots.size() && k < arrays.size(); i++) {
            const tag_slot &s = base->slots[i];
            tag_t *array_tag = tag_get_base(s.slot_tag);
            if (!tag_has_prop(array_tag, &g_array_tag))
                continue;
            uint32_t width = tag_get_refsize(tag_get_base(array_tag->base));
            std::vector<uint8_t> bytes;
            for (uint64_t v : arrays[k++])
                for (uint32_t b = width; b-- > 0;)
                    bytes.push_back(uint8_t(v >> (8 * b)));
            if (!xyl_set_bytes(w, rec, s.slot_off, array_tag, bytes.data(),
                               uint32_t(bytes.size())))
                return false;
        }
        return true;
    }

    // Slot i + 1 gets values[i], in its width; reference slots are left 0.
    static void set_values(xylw_rec_t *rec, tag_t *t, const std::vector<uint64_t> &values)
    {
        tag_t *base = tag_get_base(t);
        for (size_t i = 0; i < values.size() && i + 1 < base->slots.size(); i++) {
            const tag_slot &s = base->slots[i + 1];
            if (tag_has_prop(s.slot_tag, &g_tagged_tag))
                continue;
            switch (tag_get_refsize(s.slot_tag)) {
            case 1: xyl_set_uint8(rec, s.slot_off, uint8_t(values[i])); break;
            case 2: xyl_set_uint16(rec, s.slot_off, uint16_t(values[i])); break;
            case 4: xyl_set_uint32(rec, s.slot_off, uint32_t(values[i])); break;
            case 8: xyl_set_uint64(rec, s.slot_off, values[i]); break;
            default: break;
            }
        }
    }
};

// The facility's types of a kernel trace (as xylgen names them): derived
// types, the kernel schedule type and the probes thread_state and
// syscall_start. Callers change what a test damages before writing.
struct kernel_types {
    tag_t *time_delta, *hrtime, *kthread_id, *lwpid, *pid, *cpuid, *microstate, *seg_access;
    tag_t *ksched = nullptr, *thread_state = nullptr, *syscall = nullptr;
};

inline kernel_types facility_types(trace &t)
{
    kernel_types k;
    k.time_delta = t.derived("xyl_time_delta", &g_uint32_tag);
    k.hrtime = t.derived("xyl_hrtime", &g_int64_tag);
    k.kthread_id = t.derived("xyl_kthread_id", &g_uint32_tag);
    k.lwpid = t.derived("xyl_lwpid", &g_int32_tag);
    k.pid = t.derived("xyl_pid", &g_int32_tag);
    k.cpuid = t.derived("xyl_cpuid", &g_int32_tag);
    k.microstate = t.derived("xyl_microstate", &g_uint8_tag);
    k.seg_access = t.derived("xyl_seg_access", &g_uint8_tag);
    return k;
}

inline tag_t *kernel_schedule(trace &t, const kernel_types &k, const char *time_slot = "time_base",
                              const char *cpu_slot = "cpuid")
{
    return t.structure("xyl_kernel_schedule", {{k.kthread_id, "tid"},
                                               {k.lwpid, "lwpid"},
                                               {k.pid, "pid"},
                                               {k.cpuid, cpu_slot},
                                               {k.hrtime, time_slot}});
}

// A kernel schedule record's values: ktid, lwpid, pid, cpu, time base.
inline std::vector<uint64_t> kernel_sched(uint32_t ktid, int64_t time_base, int32_t cpu = 1)
{
    return {ktid, 1, 100, uint64_t(uint32_t(cpu)), uint64_t(time_base)};
}

}  // namespace dmg

#endif
