// probes: the types a per-process trace file carries: the facility's own
// derived types, the kernel and user schedule types, and one probe type per
// probe with its attribute string.
#ifndef XYLGEN_PROBES_H
#define XYLGEN_PROBES_H

#include <cstdint>

#include "gen.h"
#include "tag.h"

constexpr int GEN_MAX_SLOTS = 6;   // data slots of a probe

// The tags of one file with the offsets the event writer needs.
struct gen_tags {
    tag_t *ksched;               // xyl_kernel_schedule
    tag_t *usched;               // xyl_user_schedule
    tag_t *kstack;               // array of uint32: the kernel stack of thread_block
    tag_t *counters;             // array of uint64: compute_end's counters
    tag_t *probe[GP_COUNT];      // null for a probe left out
    uint32_t probe_size[GP_COUNT];
    uint32_t probe_word[GP_COUNT];         // ((tag id | 1) << 16) | 1
    uint32_t off[GP_COUNT][GEN_MAX_SLOTS];  // data slot offsets
    // Schedule slot offsets.
    uint32_t k_tid, k_lwpid, k_pid, k_cpuid, k_time, k_size;
    uint32_t u_tid, u_lwpid, u_pid, u_time, u_size;
    int probes;                  // probe types made
};

// Boots the writer's tags and makes every tag of a rank's file: entered and
// realized, ready for xylw_create. Once per process.
void gen_make_tags(const gen_job &job, const gen_rank_plan &rp, gen_tags &t);

#endif
