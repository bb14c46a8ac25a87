// probes: the probe catalogue of the simulated trace-probe facility and the
// tags of a per-process trace file.
//
// Kernel probes (thread_state, syscall_start, syscall_end, address_fault,
// strategy, thread_block) fire in kernel threads and carry the slot names
// and widths that the merge command decodes; user probes fire in user
// threads: begin/end pairs, func_start/func_end with code addresses, and
// probes with string, array, character, 16-bit and floating-point fields.
// Attribute strings are "name N;slots S;keys K;file F;line L". They are the
// same in every rank, so the merge folds the probes, except for "mark",
// whose line differs in odd ranks unless same_attrs is set.
#include <cstdio>
#include <cstring>
#include <string>

#include "probes.h"

namespace {

// Slot types of the catalogue.
enum slot_type {
    // ST_NONE comes first and so has value 0, the type that the unused slots at the end of a
    // k_probes row get.
    ST_NONE, ST_CHAR, ST_INT16, ST_UINT16, ST_INT32, ST_UINT32, ST_INT64, ST_FLOAT32,
    ST_FLOAT64, ST_STRING, ST_MICROSTATE, ST_KTHREAD_ID, ST_FAULT_TYPE, ST_SEG_ACCESS,
    ST_KSTACK, ST_COUNTERS
};

// A null name marks the end of a probe's slots.
struct slot_def {
    const char *name;
    slot_type type;
};

// One row of the catalogue. kernel decides which group the probe belongs to; keys, file and line
// only go into the attribute string.
struct probe_def {
    const char *name;
    bool kernel;
    const char *keys;
    const char *file;
    int line;
    slot_def slots[GEN_MAX_SLOTS];
};

// Indexed by the GP_ numbers, so the rows must stay in the order of that enumeration. The order of
// the slots matters as well: gen_make_tags stores their offsets by position, and fill_event in
// rank.cpp writes o[0], o[1] and so on with setters that fit the types given here.
const probe_def k_probes[GP_COUNT] = {
    {"thread_state", true, "kernel,thread", "disp.c", 412,
     {{"state", ST_MICROSTATE}, {"tid", ST_KTHREAD_ID}}},
    {"syscall_start", true, "kernel,syscall", "syscall.c", 188,
     {{"sysnum", ST_INT32}, {"arg0", ST_UINT32}, {"arg1", ST_UINT32}, {"arg2", ST_UINT32}}},
    {"syscall_end", true, "kernel,syscall", "syscall.c", 301,
     {{"sysnum", ST_INT32}, {"rval", ST_INT64}, {"errno", ST_INT32}}},
    {"address_fault", true, "kernel,vm", "vm_machdep.c", 96,
     {{"address", ST_UINT32}, {"fault_type", ST_FAULT_TYPE}, {"access", ST_SEG_ACCESS}}},
    {"strategy", true, "kernel,io", "bio.c", 1204,
     {{"dev", ST_UINT32}, {"blkno", ST_INT64}, {"bcount", ST_UINT32}, {"flags", ST_INT32}}},
    {"thread_block", true, "kernel,thread", "disp.c", 655,
     {{"wchan", ST_UINT32}, {"stack", ST_KSTACK}}},
    {"func_start", false, "user,func", "prof.c", 40, {{"caller", ST_UINT32}, {"callee", ST_UINT32}}},
    {"func_end", false, "user,func", "prof.c", 58, {{"caller", ST_UINT32}, {"callee", ST_UINT32}}},
    {"phase_begin", false, "user,phase", "solver.c", 120, {{"phase", ST_INT32}, {"name", ST_STRING}}},
    {"phase_end", false, "user,phase", "solver.c", 171, {{"phase", ST_INT32}}},
    {"compute_begin", false, "user,compute", "solver.c", 210, {{"iter", ST_INT32}}},
    {"compute_end", false, "user,compute", "solver.c", 262,
     {{"iter", ST_INT32}, {"counters", ST_COUNTERS}}},
    {"io_begin", false, "user,io", "ckpt.c", 77,
     {{"fd", ST_INT32}, {"bytes", ST_UINT32}, {"path", ST_STRING}}},
    {"io_end", false, "user,io", "ckpt.c", 95, {{"fd", ST_INT32}, {"result", ST_INT64}}},
    {"comm_start", false, "user,comm", "halo.c", 33,
     {{"peer", ST_INT32}, {"msgtag", ST_INT32}, {"bytes", ST_UINT32}}},
    {"comm_end", false, "user,comm", "halo.c", 61,
     {{"peer", ST_INT32}, {"msgtag", ST_INT32}, {"latency", ST_FLOAT32}, {"wait", ST_FLOAT64}}},
    {"init_begin", false, "user,init", "main.c", 12, {}},
    {"mark", false, "user,mark", "main.c", 300,
     {{"level", ST_CHAR}, {"count", ST_INT16}, {"value", ST_UINT16}, {"label", ST_STRING}}},
};

// Attribute strings must outlive the tag records: one per probe.
std::string g_attrs[GP_COUNT];

// Makes a named type derived from base and enters it in the tag directory. It is not realized yet;
// gen_make_tags does that for the whole directory in one pass.
tag_t *new_derived(const char *name, tag_t *base)
{
    tag_t *t = init_derived_tag(tag_alloc(), name, base);
    tagdir_put(t);
    return t;
}

// Looks up a slot's offset by name, after the tags are realized. An unknown name means that the
// names in this source disagree with each other, so it aborts instead of returning an offset that
// would corrupt records.
uint32_t slot_off(tag_t *t, const char *name)
{
    tag_slot *s = tag_get_slot(t, name);
    if (!s) {
        std::fprintf(stderr, "xylgen: type %s has no slot %s\n", t->name, name);
        std::abort();
    }
    return s->slot_off;
}

}  // namespace

// Gives null for a number outside the catalogue.
const char *gen_probe_name(int probe)
{
    return probe >= 0 && probe < GP_COUNT ? k_probes[probe].name : nullptr;
}

// Compares the exact name, case included, and returns the row number, which is also the probe's
// bit in the option mask; -1 if there is none.
int gen_probe_by_name(const char *name)
{
    for (int i = 0; i < GP_COUNT; ++i)
        if (std::strcmp(k_probes[i].name, name) == 0)
            return i;
    return -1;
}

// Does not check the range: probe must be 0..GP_COUNT-1.
bool gen_probe_is_kernel(int probe)
{
    return k_probes[probe].kernel;
}

// Works in three steps that can't be swapped: enter all types, realize them, then copy sizes and
// offsets into t. The probe tags are given pointers into g_attrs, so a second call would change
// strings that the first call's tags refer to.
void gen_make_tags(const gen_job &job, const gen_rank_plan &rp, gen_tags &t)
{
    // Clears the probe pointers, on which the last loop and emit rely: null means that the probe
    // was left out.
    std::memset(&t, 0, sizeof t);
    tag_boot();

    // The facility's derived types.
    tag_t *time_delta = new_derived("xyl_time_delta", &g_uint32_tag);
    tag_t *hrtime = new_derived("xyl_hrtime", &g_int64_tag);
    tag_t *kthread_id = new_derived("xyl_kthread_id", &g_uint32_tag);
    tag_t *thread_id = new_derived("xyl_thread_id", &g_uint32_tag);
    tag_t *lwpid = new_derived("xyl_lwpid", &g_int32_tag);
    tag_t *pid = new_derived("xyl_pid", &g_int32_tag);
    tag_t *cpuid = new_derived("xyl_cpuid", &g_int32_tag);
    tag_t *microstate = new_derived("xyl_microstate", &g_uint8_tag);
    tag_t *fault_type = new_derived("xyl_fault_type", &g_uint8_tag);
    tag_t *seg_access = new_derived("xyl_seg_access", &g_uint8_tag);
    // The two array types are kept in t because fill_event needs them whenever it allocates a
    // stack or a set of counters.
    t.kstack = init_array_tag(tag_alloc(), "xyl_kstack", &g_uint32_tag);
    tagdir_put(t.kstack);
    t.counters = init_array_tag(tag_alloc(), "xyl_counters", &g_uint64_tag);
    tagdir_put(t.counters);

    // Schedule types: who ran, where, and the time base of the events after.
    t.ksched = init_struct_tag(tag_alloc(), "xyl_kernel_schedule");
    tag_add_slot(t.ksched, kthread_id, "tid");
    tag_add_slot(t.ksched, lwpid, "lwpid");
    tag_add_slot(t.ksched, pid, "pid");
    // Only the kernel type records a cpu, which is why sched_fits compares cpus for kernel threads
    // alone.
    tag_add_slot(t.ksched, cpuid, "cpuid");
    tag_add_slot(t.ksched, hrtime, "time_base");
    tagdir_put(t.ksched);
    t.usched = init_struct_tag(tag_alloc(), "xyl_user_schedule");
    tag_add_slot(t.usched, thread_id, "tid");
    tag_add_slot(t.usched, lwpid, "lwpid");
    tag_add_slot(t.usched, pid, "pid");
    tag_add_slot(t.usched, hrtime, "time_base");
    tagdir_put(t.usched);

    for (int p = 0; p < GP_COUNT; ++p) {
        // A probe left out gets no type at all, so the file's tags list just the chosen probes.
        if (!(job.opt.probes & (1u << p)))
            continue;
        const probe_def &d = k_probes[p];
        // Builds the comma-separated slot list, for example "state,tid" for thread_state. It stays
        // empty for init_begin, which has no data slots.
        std::string slots;
        for (const slot_def &s : d.slots) {
            if (!s.name)
                break;
            if (!slots.empty())
                slots += ",";
            slots += s.name;
        }
        int line = d.line;
        if (p == GP_MARK && !job.opt.same_attrs && (rp.rank & 1))
            line += 100;
        g_attrs[p] = std::string("name ") + d.name + ";slots " + slots + ";keys " + d.keys +
                     ";file " + d.file + ";line " + std::to_string(line);
        tag_t *pt = init_probe_tag(tag_alloc(), d.name, g_attrs[p].c_str());
        // The delta has to be the first slot: alloc_event writes it at the fixed offset 4, right
        // behind the 4-byte tag word.
        tag_add_slot(pt, time_delta, "time_delta");
        for (const slot_def &s : d.slots) {
            if (!s.name)
                break;
            // Maps the catalogue's type to a tag. Each named slot in k_probes has a type other
            // than ST_NONE, so st is set by the time it is used.
            tag_t *st = nullptr;
            switch (s.type) {
            case ST_CHAR: st = &g_char_tag; break;
            case ST_INT16: st = &g_int16_tag; break;
            case ST_UINT16: st = &g_uint16_tag; break;
            case ST_INT32: st = &g_int32_tag; break;
            case ST_UINT32: st = &g_uint32_tag; break;
            case ST_INT64: st = &g_int64_tag; break;
            case ST_FLOAT32: st = &g_float32_tag; break;
            case ST_FLOAT64: st = &g_float64_tag; break;
            case ST_STRING: st = &g_string_tag; break;
            case ST_MICROSTATE: st = microstate; break;
            case ST_KTHREAD_ID: st = kthread_id; break;
            case ST_FAULT_TYPE: st = fault_type; break;
            case ST_SEG_ACCESS: st = seg_access; break;
            case ST_KSTACK: st = t.kstack; break;
            case ST_COUNTERS: st = t.counters; break;
            case ST_NONE: break;
            }
            tag_add_slot(pt, st, s.name);
        }
        tagdir_put(pt);
        t.probe[p] = pt;
        ++t.probes;
    }

    // Realize everything entered.
    for (uint32_t id = TAGDIR_BASE; id < tagdir_peek(); id += 4)
        tag_realize(tagdir_get(id));

    // Copied once here, after the realize loop, so that writing a record needs no lookup by name.
    t.k_tid = slot_off(t.ksched, "tid");
    t.k_lwpid = slot_off(t.ksched, "lwpid");
    t.k_pid = slot_off(t.ksched, "pid");
    t.k_cpuid = slot_off(t.ksched, "cpuid");
    t.k_time = slot_off(t.ksched, "time_base");
    t.k_size = t.ksched->tag_size;
    t.u_tid = slot_off(t.usched, "tid");
    t.u_lwpid = slot_off(t.usched, "lwpid");
    t.u_pid = slot_off(t.usched, "pid");
    t.u_time = slot_off(t.usched, "time_base");
    t.u_size = t.usched->tag_size;
    for (int p = 0; p < GP_COUNT; ++p) {
        tag_t *pt = t.probe[p];
        if (!pt)
            continue;
        t.probe_size[p] = pt->tag_size;
        // The constant part of an event's first word. A tag id of 0x204 gives 0x02050001;
        // alloc_event then ors the offset of the schedule record into the lower half, above its
        // two lowest bits.
        t.probe_word[p] = (uint32_t(pt->tag_id | 1u) << 16) | 1u;
        // k counts catalogue slots, so time_delta is not among them and off[p][0] is the first
        // data slot. The bound on k ends the loop for a probe that uses all GEN_MAX_SLOTS slots.
        for (int k = 0; k < GEN_MAX_SLOTS && k_probes[p].slots[k].name; ++k)
            t.off[p][k] = slot_off(pt, k_probes[p].slots[k].name);
    }
}
