// rank: simulates one process of the job and writes its per-process trace
// file.
//
// The process has U user threads (tids 1..U) running on L light-weight
// processes (lwpids 1..L), each LWP with its kernel thread, and one system
// kernel thread (pid 0, lwpid 0) that completes block I/O. Each user thread
// works through episodes: compute regions with nested function calls,
// system calls that may fault, block and be woken by another kernel thread,
// block I/O, communication waits, marks. An episode is a short queue of
// pending events, each with the delay after which it fires and the thread
// context it fires in (the user thread, its LWP's kernel thread, another
// LWP's kernel thread, or the system thread). One reference clock runs over
// all threads; local times come from the host's clock.
//
// Every event record refers to the schedule record of its thread. A thread
// gets a new schedule record at its first event, when its lwpid or cpu
// changed, when the time delta would not fit 32 bits, and when the 16-bit
// offset from the event to the record would overflow. The new record is
// written right before its event (or right after it with sched_after).
//
// Nothing is allocated per event: the event queues are fixed rings.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "gen.h"
#include "probes.h"
#include "xylw.h"

namespace {

// Microstates.
enum { MS_USER = 0, MS_SYSTEM = 1, MS_TFAULT = 3, MS_SLEEP = 7, MS_WAIT_CPU = 8 };
// Buffer flags.
enum : uint32_t {
    B_BUSY = 0x1, B_DONE = 0x2, B_ERROR = 0x4, B_PAGEIO = 0x10, B_PHYS = 0x20, B_READ = 0x40,
    B_WRITE = 0x100, B_ASYNC = 0x400, B_DELWRI = 0x800, B_UNNAMED = 0x200000
};
// System call numbers.
enum {
    SYS_read = 3, SYS_write = 4, SYS_open = 5, SYS_close = 6, SYS_brk = 17, SYS_lseek = 19,
    SYS_getpid = 20, SYS_ioctl = 54, SYS_fcntl = 62, SYS_poll = 87, SYS_sigprocmask = 95,
    SYS_mmap = 115, SYS_munmap = 117, SYS_yield = 146, SYS_gettimeofday = 156,
    SYS_lwp_mutex_lock = 169, SYS_lwp_cond_wait = 170, SYS_pread = 173, SYS_pwrite = 174,
    SYS_nanosleep = 199
};

// Where a pending event fires.
enum ctx_kind : uint8_t { CTX_USER, CTX_KERNEL, CTX_PEER, CTX_SYSTEM };
// Whom a thread_state event names.
enum { TGT_SELF = 0, TGT_KERNEL = 1, TGT_GHOST = 2 };
// Event flags.
enum : uint8_t { EF_MIGRATE_CPU = 1 };

// One queued event. What a, b, c and d mean depends on the probe and is decoded in fill_event; for
// thread_state, a is the microstate and b one of the TGT_ values, which emit reads. Signed values
// travel as their bit patterns and are cast back when written.
struct pend_event {
    uint8_t probe;
    uint8_t ctx;
    uint8_t arg;     // CTX_PEER: which other LWP
    uint8_t flags;
    uint32_t delay;  // ns after the previous event of the thread
    uint32_t a, b, c;
    uint64_t d;
};

// An episode is planned only when the ring is empty, so the ring must hold the longest one. That
// is a nested compute episode with a phase change, two solve calls of 8 events and a fault after
// each: 24 events. A longer episode makes push abort.
constexpr int RING = 128;

// A user thread's place in the simulation. The ring holds count events, the oldest at head.
struct user_thread {
    int lwp;           // index of its LWP, 0..L-1
    int head, count;
    // iter numbers the next compute region, phase is -1 until the first phase begins, and episodes
    // counts the episodes planned so far.
    int iter, phase, episodes;
    pend_event ring[RING];
};

// A thread as schedule records name it, with its last schedule record.
struct sched_thread {
    bool kernel;
    uint32_t id;       // tid, or ktid for a kernel thread
    // The current lwpid and cpu. They may differ from s_lwpid and s_cpu below, which hold what the
    // last schedule record says; a difference forces a new record.
    int32_t pid, lwpid, cpu;
    // The s_ fields mean nothing until this is set.
    bool has_sched;
    // File offset of the last schedule record; events store their distance to it.
    uint32_t s_off;
    int64_t s_base;
    int32_t s_lwpid, s_cpu;
    // Set once an event of this thread is in the file. Only such threads are named by others'
    // thread_state events and counted in the statistics.
    bool emitted;
};

struct user_func {
    const char *name;
    uint32_t addr;
};
// Indexed by the F_ values below, so both lists must keep the same order. It is not quite the
// address order: compute_flux comes before write_checkpoint but lies above it.
const user_func k_funcs[] = {
    {"main", 0x10a40},      {"solve", 0x11480},          {"matvec", 0x11c20},
    {"dot", 0x12010},       {"axpy", 0x12100},           {"exchange_halo", 0x12400},
    {"pack", 0x12800},      {"unpack", 0x12a00},         {"reduce_norm", 0x12d00},
    {"compute_flux", 0x13600}, {"write_checkpoint", 0x13200},
};
enum { F_MAIN, F_SOLVE, F_MATVEC, F_DOT, F_AXPY, F_HALO, F_PACK, F_UNPACK, F_NORM, F_FLUX, F_CKPT };

// Indexed by the phase number modulo N_PHASES, which must equal the number of names.
const char *const k_phase_names[] = {"setup", "solve", "exchange", "reduce", "checkpoint", "teardown"};
constexpr int N_PHASES = 6;

struct sys_choice {
    int num;
    int weight;
    int block_stack;  // -1: does not block
};
// The weights are relative and add up to 88, so gettimeofday is picked 12 times in 88. The plain
// numbers 64 and 250 stand for calls that fail with ENOSYS in episode_syscall.
const sys_choice k_syscalls[] = {
    {SYS_brk, 4, -1},          {SYS_lseek, 6, -1},          {SYS_getpid, 3, -1},
    {SYS_ioctl, 5, -1},        {SYS_fcntl, 3, -1},          {SYS_poll, 8, GS_POLL},
    {SYS_sigprocmask, 6, -1},  {SYS_mmap, 4, -1},           {SYS_munmap, 2, -1},
    {SYS_yield, 5, -1},        {SYS_gettimeofday, 12, -1},  {SYS_lwp_mutex_lock, 9, GS_MUTEX},
    {SYS_lwp_cond_wait, 9, GS_CONDWAIT}, {SYS_nanosleep, 4, GS_SLEEP}, {SYS_open, 3, -1},
    {SYS_close, 3, -1},        {64, 1, -1},                 {250, 1, -1},
};

// Everything one rank's simulation shares. thr holds the user threads at 0..U-1, the LWPs' kernel
// threads at U..U+L-1 and the system thread at U+L, which is also sys. ut and ready are indexed by
// user thread alone.
struct rank_sim {
    const gen_job *job;
    const gen_rank_plan *rp;
    gen_rank_stats *st;
    gen_tags tags;
    xylw_t *w;
    gen_rng rng;
    int U, L, sys;
    std::vector<sched_thread> thr;
    std::vector<user_thread> ut;
    std::vector<int64_t> ready;  // per user thread: when its next event may fire
    // Reference time in ns, common to all threads. Local times in the file are derived from it in
    // emit.
    int64_t now;
    // What is taken off every local time once the rank has lost events; 0 before.
    int64_t lost_back;
    bool lost_done, idle_done;
    bool clock_on;
    int64_t cursor;
    int64_t last_local;
    uint32_t io_seq;
};

// With collide the index counts within the host, so ranks on different hosts get equal thread ids.
// Otherwise the rank number keeps them apart.
uint32_t id_index(const gen_job &job, const gen_rank_plan &rp)
{
    return uint32_t(job.opt.collide ? rp.local_index : rp.rank);
}

// ---- writing records ---------------------------------------------------------

// File offset the next record of sz bytes will get (the writer's rule).
uint32_t next_offset(const xylw_t *w, uint32_t sz)
{
    // This has to agree with what xylw_alloc will do. A record that doesn't fit in the open block,
    // or finds none open, goes to the start of the next block behind its header; otherwise it goes
    // where the valid bytes end.
    const xylw_block *b = w->chain;
    if (!b || b->bytes_valid + sz > XYL_BLOCK_SIZE)
        return (w->cur_block + 1) * XYL_BLOCK_SIZE + XYL_BLOCK_HEADER_SIZE;
    return w->cur_block * XYL_BLOCK_SIZE + b->bytes_valid;
}

// Writes a schedule record with time base t and remembers its offset and contents in th. An event
// that is written with it therefore has a time delta of 0.
void write_sched(rank_sim &s, sched_thread &th, int64_t t)
{
    const gen_tags &g = s.tags;
    xylw_rec r;
    if (th.kernel) {
        xylw_alloc(s.w, g.k_size, &r);
        xyl_set_ref32(&r, 0, tag_word(g.ksched));
        xyl_set_uint32(&r, g.k_tid, th.id);
        xyl_set_int32(&r, g.k_lwpid, th.lwpid);
        xyl_set_int32(&r, g.k_pid, th.pid);
        xyl_set_int32(&r, g.k_cpuid, th.cpu);
        xyl_set_int64(&r, g.k_time, t);
        ++s.st->kernel_sched;
    } else {
        xylw_alloc(s.w, g.u_size, &r);
        xyl_set_ref32(&r, 0, tag_word(g.usched));
        xyl_set_uint32(&r, g.u_tid, th.id);
        xyl_set_int32(&r, g.u_lwpid, th.lwpid);
        xyl_set_int32(&r, g.u_pid, th.pid);
        xyl_set_int64(&r, g.u_time, t);
        ++s.st->user_sched;
    }
    // sched_fits and alloc_event judge later events by these values, so they must mirror the
    // record just written.
    th.has_sched = true;
    th.s_off = r.r_off;
    th.s_base = t;
    th.s_lwpid = th.lwpid;
    th.s_cpu = th.cpu;
}

// Tells whether the last schedule record still describes the thread at time t. The delta is an
// unsigned 32-bit field: it can't be negative, as it would be after a lost-events step back, and
// it ends at 4294967295 ns, so a pause of 4500000000 ns forces a new record.
bool sched_fits(const sched_thread &th, int64_t t)
{
    return th.has_sched && th.s_lwpid == th.lwpid && (!th.kernel || th.s_cpu == th.cpu) &&
           t >= th.s_base && uint64_t(t - th.s_base) <= 0xffffffffULL;
}

// The distance is stored in 16 signed bits, so a thread that has been quiet while others filled
// the file needs a new schedule record.
bool offset_fits(int64_t off)
{
    return off >= -32767 && off <= 32766;
}

// Allocates the event record with its schedule record; the record's first
// two words are set.
void alloc_event(rank_sim &s, sched_thread &th, int p, int64_t t, xylw_rec &ev)
{
    uint32_t sz = s.tags.probe_size[p];
    bool reuse = sched_fits(th, t);
    if (!s.job->opt.sched_after) {
        // The schedule record has to go in front of the event, so the decision is due before the
        // event has an offset; next_offset predicts it.
        if (reuse && !offset_fits(int64_t(th.s_off) - next_offset(s.w, sz)))
            reuse = false;
        if (!reuse)
            write_sched(s, th, t);
        xylw_alloc(s.w, sz, &ev);
    } else {
        xylw_alloc(s.w, sz, &ev);
        // Here the event is allocated first and its real offset is known. A new schedule record
        // then follows it, which makes the distance positive.
        if (reuse && !offset_fits(int64_t(th.s_off) - ev.r_off))
            reuse = false;
        if (!reuse)
            write_sched(s, th, t);
    }
    // Usually negative, as the schedule record lies before the event. With the schedule record at
    // 0x10040 and the event at 0x10060 it is -32, or 0xffe0 in 16 bits; together with the flag bit
    // in probe_word the lower half becomes 0xffe1. Record offsets are multiples of 4, so the mask
    // only clears bits that carry flags.
    int64_t off = int64_t(th.s_off) - ev.r_off;
    xyl_set_ref32(&ev, 0, s.tags.probe_word[p] | (uint32_t(off) & 0xfffcu));
    xyl_set_uint32(&ev, 4, uint32_t(t - th.s_base));
}

void put_string(rank_sim &s, xylw_rec &ev, uint32_t off, const char *text)
{
    xyl_set_string(s.w, &ev, off, &g_string_tag, text);
    ++s.st->strings;
}

// Writes the data slots of an event that alloc_event has prepared. o holds the offsets in
// catalogue order, so each case must follow the slot order and types of its row in k_probes. other
// is the thread id for thread_state; no other case uses it.
void fill_event(rank_sim &s, xylw_rec &ev, int p, const pend_event &e, uint32_t other)
{
    const uint32_t *o = s.tags.off[p];
    char buf[128];
    switch (p) {
    case GP_THREAD_STATE:
        xyl_set_uint8(&ev, o[0], uint8_t(e.a));
        xyl_set_uint32(&ev, o[1], other);
        break;
    case GP_SYSCALL_START:
        xyl_set_int32(&ev, o[0], int32_t(e.a));
        xyl_set_uint32(&ev, o[1], e.b);
        xyl_set_uint32(&ev, o[2], e.c);
        xyl_set_uint32(&ev, o[3], uint32_t(e.d));
        break;
    case GP_SYSCALL_END:
        xyl_set_int32(&ev, o[0], int32_t(e.a));
        xyl_set_int64(&ev, o[1], int64_t(e.d));
        xyl_set_int32(&ev, o[2], int32_t(e.b));
        break;
    case GP_ADDRESS_FAULT:
        xyl_set_uint32(&ev, o[0], e.a);
        xyl_set_uint8(&ev, o[1], uint8_t(e.b));
        xyl_set_uint8(&ev, o[2], uint8_t(e.c));
        break;
    case GP_STRATEGY:
        xyl_set_uint32(&ev, o[0], e.a);
        xyl_set_int64(&ev, o[1], int64_t(e.d));
        xyl_set_uint32(&ev, o[2], e.b);
        xyl_set_int32(&ev, o[3], int32_t(e.c));
        break;
    // Here a is the wait channel, b the kind of stack and c a seed for the return addresses.
    case GP_THREAD_BLOCK: {
        xyl_set_uint32(&ev, o[0], e.a);
        const std::vector<int> &shape = gen_stack_shape(int(e.b));
        const std::vector<gen_ksym> &ks = gen_ksyms();
        uint32_t n = uint32_t(shape.size());
        xylw_rec arr;
        // Two leading words, then one word a frame: a stack of 4 frames takes 24 bytes.
        uint32_t base = xyl_alloc_array(s.w, s.tags.kstack, (n + 2) * 4, &arr);
        xyl_set_uint32(&arr, base, n);  // frames recorded
        xyl_set_uint32(&arr, base + 4, 0);  // frames lost
        // All return addresses follow from one number drawn when the event was queued, so the
        // length of the stack does not affect the rank's random stream.
        uint32_t h = e.c;
        for (uint32_t i = 0; i < n; ++i) {
            const gen_ksym &k = ks[size_t(shape[i])];
            h = h * 2654435761u + 0x9e37u;
            // Picks a word-aligned address inside the function: a size of 0x100 has 64 words, so
            // the offset is 0 to 0xfc. Symbol sizes start at 0x40, so the divisor is not zero.
            uint32_t pc = k.addr + 4 * ((h >> 8) % (k.size / 4));
            xyl_set_uint32(&arr, base + 8 + 4 * i, pc);
        }
        xyl_set_ref(s.w, &ev, o[1], &arr);
        ++s.st->arrays;
        break;
    }
    case GP_FUNC_START:
    case GP_FUNC_END:
        xyl_set_uint32(&ev, o[0], e.a);
        xyl_set_uint32(&ev, o[1], e.b);
        break;
    case GP_PHASE_BEGIN:
        xyl_set_int32(&ev, o[0], int32_t(e.a));
        put_string(s, ev, o[1], k_phase_names[e.b % N_PHASES]);
        break;
    case GP_PHASE_END:
    case GP_COMPUTE_BEGIN:
        xyl_set_int32(&ev, o[0], int32_t(e.a));
        break;
    case GP_COMPUTE_END: {
        xyl_set_int32(&ev, o[0], int32_t(e.a));
        xylw_rec arr;
        // Four 64-bit counters, three of them derived from the cycles: 40000 cycles give 60000
        // instructions, 1000 misses and 80000 operations.
        uint32_t base = xyl_alloc_array(s.w, s.tags.counters, 4 * 8, &arr);
        xyl_set_uint64(&arr, base, e.d);               // cycles
        xyl_set_uint64(&arr, base + 8, e.d * 3 / 2);   // instructions
        xyl_set_uint64(&arr, base + 16, e.d / 40);     // cache misses
        xyl_set_uint64(&arr, base + 24, e.d * 2);      // floating-point operations
        xyl_set_ref(s.w, &ev, o[1], &arr);
        ++s.st->arrays;
        break;
    }
    case GP_IO_BEGIN:
        xyl_set_int32(&ev, o[0], int32_t(e.a));
        xyl_set_uint32(&ev, o[1], e.b);
        // The name contains the rank and the rank's own request number, so the paths differ
        // between requests and between ranks.
        std::snprintf(buf, sizeof buf, "/scratch/job/rank%d/ckpt.%u.dat", s.rp->rank, e.c);
        put_string(s, ev, o[2], buf);
        break;
    case GP_IO_END:
        xyl_set_int32(&ev, o[0], int32_t(e.a));
        xyl_set_int64(&ev, o[1], int64_t(e.d));
        break;
    case GP_COMM_START:
        xyl_set_int32(&ev, o[0], int32_t(e.a));
        xyl_set_int32(&ev, o[1], int32_t(e.b));
        xyl_set_uint32(&ev, o[2], e.c);
        break;
    case GP_COMM_END:
        xyl_set_int32(&ev, o[0], int32_t(e.a));
        xyl_set_int32(&ev, o[1], int32_t(e.b));
        // c is in ns: 25000 is written as 25.0.
        xyl_set_float32(&ev, o[2], float(e.c) * 0.001f);  // microseconds
        xyl_set_float64(&ev, o[3], double(e.d) * 1e-9);   // seconds
        break;
    // Has no data slots; the tag word and time delta are already in place.
    case GP_INIT_BEGIN:
        break;
    case GP_MARK:
        xyl_set_char(&ev, o[0], char('A' + e.a % 4));
        // b was queued as the bit pattern of a value from -32768 to 32767; the cast restores the
        // sign.
        xyl_set_int16(&ev, o[1], int16_t(e.b));
        xyl_set_uint16(&ev, o[2], uint16_t(e.c));
        std::snprintf(buf, sizeof buf, "checkpoint %llu", (unsigned long long)e.d);
        put_string(s, ev, o[3], buf);
        break;
    default:
        break;
    }
}

// ---- emitting events -------------------------------------------------------------

// Called before the event is counted; a dropped event is one that the
// merge command leaves out.
void note_time(gen_rank_stats &st, int64_t t, int64_t merged, bool dropped)
{
    // Minimum and maximum are kept apart from first and last because the local time of a rank with
    // lost events steps back.
    if (st.events == 0)
        st.first_ns = st.min_ns = st.max_ns = t;
    st.last_ns = t;
    if (t < st.min_ns)
        st.min_ns = t;
    if (t > st.max_ns)
        st.max_ns = t;
    if (dropped)
        return;
    // st.events does not include this event yet, and each dropped event has been counted in
    // st.ghost. Equal counts therefore mean that all earlier events were dropped: after two
    // ghosts, the third event starts the merged range.
    if (st.events == st.ghost)  // the first event that reaches the merged file
        st.adj_min_ns = st.adj_max_ns = merged;
    if (merged < st.adj_min_ns)
        st.adj_min_ns = merged;
    if (merged > st.adj_max_ns)
        st.adj_max_ns = merged;
}

// Writes one event of thread th (u: the user thread the episode belongs
// to, -1 for none). Probes left out of the set are skipped.
void emit(rank_sim &s, int si, int u, const pend_event &e)
{
    int p = e.probe;
    // Returns before anything is counted or drawn, so a skipped event does not bring the run
    // closer to its target, though simulate still moves the clock on.
    if (!s.tags.probe[p])
        return;
    sched_thread &th = s.thr[size_t(si)];
    gen_rank_stats &st = *s.st;
    int64_t t = gen_local_time(*s.job, s.rp->host, s.now) - s.lost_back;
    // Happens once, at 70 percent of the events: for 5000 events, when 3500 are written. At least
    // one must exist, as the step is measured from the first event's time.
    if (s.rp->lost && !s.lost_done && st.events > 0 && st.events >= s.job->opt.events * 7 / 10) {
        // The facility's buffer wrapped: the time steps back once.
        int64_t back = (t - s.last_local) + 1;
        // The first part of back alone puts t 1 ns before the previous event. On top comes half of
        // the time covered so far, at most 1 ms, so that the step stays small against the run.
        // With the first event at 1000000 and the last at 5000000, t becomes 3999999.
        int64_t half = (s.last_local - st.first_ns) / 2;
        back += half < 1000000 ? half : 1000000;
        // Kept for the rest of the run, so that later times go on from the new value instead of
        // jumping forward again.
        s.lost_back += back;
        t -= back;
        s.lost_done = true;
        st.lost = 1;
    }
    // Adds 1 to 7 modulo 8, so the cpu does change: from 5, a draw of 3 leads to 1. This must come
    // before alloc_event, which sees the new cpu and writes a new schedule record.
    if (e.flags & EF_MIGRATE_CPU)
        th.cpu = (th.cpu + 1 + int32_t(s.rng.below(7))) % 8;

    uint32_t other = th.id;
    if (p == GP_THREAD_STATE && e.b == TGT_KERNEL && u >= 0) {
        // The kernel thread of the user thread's LWP. Until it has an event of its own it is not
        // named, and the event names the thread it fires in instead.
        const sched_thread &k = s.thr[size_t(s.U + s.ut[size_t(u)].lwp)];
        if (k.emitted)
            other = k.id;
    } else if (p == GP_THREAD_STATE && e.b == TGT_GHOST) {
        other = gen_ghost_kthread_id(*s.rp);
    }

    xylw_rec ev;
    // The record is allocated, filled and committed with no other event in between; strings and
    // arrays are added while it is being filled.
    alloc_event(s, th, p, t, ev);
    fill_event(s, ev, p, e, other);
    xylw_commit(s.w);

    // The time expected in the merged file is the local time less the host clock's adjustment, or
    // the local time itself if no clock is in use.
    int64_t adj = s.clock_on ? gen_clock_adjustment(*s.job, s.rp->host, t, s.cursor) : 0;
    int64_t merged = t - adj;
    bool dropped = false;
    if (p == GP_THREAD_STATE && e.b == TGT_GHOST) {
        ++st.ghost;  // the merge finds no thread for its copy and drops it
        dropped = true;
    } else if (p == GP_THREAD_STATE && other != th.id) {
        if (e.a == MS_WAIT_CPU)
            ++st.runnable;
        else if (e.a == MS_USER || e.a == MS_SYSTEM) {
            ++st.split;
            // The expected time is one nanosecond later. The sum is formed in double, so above
            // 2^53 it is rounded to what a double can hold.
            merged = int64_t(double(merged) + 1.0);
        } else
            ++st.odd;
    }
    // Has to run before st.events is raised, because note_time uses the old count to recognize the
    // first event.
    note_time(st, t, merged, dropped);
    s.last_local = t;
    th.emitted = true;
    ++st.events;
    ++st.probe_events[p];
    st.ref_max_ns = s.now;
}

// Gives the index in thr of the thread an event fires in. It is worked out when the event fires,
// but an LWP changes only between episodes, so all events of an episode see the same one.
int ctx_thread(const rank_sim &s, int u, const pend_event &e)
{
    const user_thread &t = s.ut[size_t(u)];
    switch (e.ctx) {
    case CTX_USER: return u;
    case CTX_KERNEL: return s.U + t.lwp;
    case CTX_PEER:
        // Skips the thread's own LWP: with 4 LWPs, lwp 2 and arg 5, 5 % 3 is 2 and (2 + 1 + 2) % 4
        // is 1. With a single LWP there is no peer, and the system thread takes its place.
        if (s.L > 1)
            return s.U + (t.lwp + 1 + e.arg % (s.L - 1)) % s.L;
        return s.sys;
    default: return s.sys;
    }
}

// ---- episodes ------------------------------------------------------------------------

void push(rank_sim &s, int u, uint8_t probe, uint8_t ctx, uint32_t delay, uint32_t a = 0,
          uint32_t b = 0, uint32_t c = 0, uint64_t d = 0, uint8_t arg = 0, uint8_t flags = 0)
{
    user_thread &t = s.ut[size_t(u)];
    // Only an episode with more than RING events gets here. Going on would overwrite the oldest
    // queued event.
    if (t.count == RING) {
        std::fprintf(stderr, "xylgen: event queue overflow\n");
        std::abort();
    }
    pend_event &e = t.ring[(t.head + t.count) % RING];
    e = pend_event{probe, ctx, arg, flags, delay, a, b, c, d};
    ++t.count;
}

// From 80 to 1579 ns.
uint32_t small_delay(rank_sim &s)
{
    return 80 + s.rng.below(1500);
}

// A word-aligned address from 0x20000 to 0x2000fffc.
uint32_t user_addr(rank_sim &s)
{
    return 0x20000u + 4 * s.rng.below(0x1fff0000u / 4);
}

// A call of callee from caller: func_start, the inner calls, func_end.
void push_call(rank_sim &s, int u, int caller, int callee, int depth)
{
    // Drawn once and used for both events, so that func_start and its func_end carry the same pair
    // of addresses. The offset into the caller is 0x10 to 0x10c.
    uint32_t site = k_funcs[caller].addr + 0x10 + 4 * s.rng.below(64);
    uint32_t entry = k_funcs[callee].addr;
    push(s, u, GP_FUNC_START, CTX_USER, small_delay(s), site, entry);
    // Limits the recursion. The deepest chain below is solve at depth 0, matvec at 1 and dot at 2;
    // new inner calls must not nest so far that an episode outgrows the ring.
    if (depth < 3) {
        switch (callee) {
        case F_SOLVE:
            push_call(s, u, F_SOLVE, F_MATVEC, depth + 1);
            push_call(s, u, F_SOLVE, F_AXPY, depth + 1);
            break;
        case F_MATVEC:
            push_call(s, u, F_MATVEC, F_DOT, depth + 1);
            break;
        case F_HALO:
            push_call(s, u, F_HALO, F_PACK, depth + 1);
            push_call(s, u, F_HALO, F_UNPACK, depth + 1);
            break;
        case F_NORM:
            push_call(s, u, F_NORM, F_DOT, depth + 1);
            break;
        default:
            break;
        }
    }
    // Pushed after the inner calls, so the pairs nest in time. The delay is the time since the
    // last inner event, not since func_start.
    push(s, u, GP_FUNC_END, CTX_USER, 500 + s.rng.below(20000), site, entry);
}

void push_fault(rank_sim &s, int u, uint32_t delay)
{
    uint32_t r = s.rng.below(100);
    // Out of 100: 70 faults of type 0, 25 of type 1, 3 of type 2, and one each of 3 and 7. The
    // access kind below uses a new draw, so it does not depend on the type.
    uint32_t ft = r < 70 ? 0 : r < 95 ? 1 : r < 98 ? 2 : r < 99 ? 3 : 7;
    r = s.rng.below(100);
    uint32_t acc = r < 50 ? 1 : r < 85 ? 2 : r < 95 ? 3 : r < 99 ? 0 : 4;
    push(s, u, GP_ADDRESS_FAULT, CTX_KERNEL, delay, user_addr(s), ft, acc);
}

// The thread's kernel thread sleeps; after wait ns the waker makes it
// runnable (and often puts it on a cpu again).
void push_block(rank_sim &s, int u, int stack, uint32_t wchan, uint8_t waker, uint32_t wait)
{
    push(s, u, GP_THREAD_BLOCK, CTX_KERNEL, small_delay(s), wchan, uint32_t(stack),
         uint32_t(s.rng.next()));
    push(s, u, GP_THREAD_STATE, CTX_KERNEL, 50, MS_SLEEP, TGT_SELF);
    // One draw for all wake-up events, so that they fire in the same peer thread. Waking by the
    // system thread ignores it.
    uint8_t arg = uint8_t(s.rng.below(250));
    push(s, u, GP_THREAD_STATE, waker, wait, MS_WAIT_CPU, TGT_KERNEL, 0, 0, arg);
    if (s.rng.chance(500))
        push(s, u, GP_THREAD_STATE, waker, 200 + s.rng.below(3000), MS_SYSTEM, TGT_KERNEL, 0, 0,
             arg);
    // Names the sleeping thread in a state that is neither waiting for a cpu nor running, which
    // emit counts as odd.
    if (s.job->opt.odd_states && s.rng.chance(20))
        push(s, u, GP_THREAD_STATE, waker, 100, MS_TFAULT, TGT_KERNEL, 0, 0, arg);
    // Names the ghost id, which belongs to no thread of this rank; emit counts it as an event the
    // merge drops.
    if (s.job->opt.ghost_states && s.rng.chance(20))
        push(s, u, GP_THREAD_STATE, waker, 100, MS_SYSTEM, TGT_GHOST, 0, 0, arg);
}

void episode_compute(rank_sim &s, int u)
{
    user_thread &t = s.ut[size_t(u)];
    // episodes counts all kinds, but only a compute episode looks at it. The phase therefore
    // changes when episode 0, 12, 24 and so on happens to be a compute one, and otherwise lasts
    // longer.
    if (t.episodes % 12 == 0) {
        // The first phase has no predecessor to end.
        if (t.phase >= 0)
            push(s, u, GP_PHASE_END, CTX_USER, small_delay(s), uint32_t(t.phase));
        ++t.phase;
        push(s, u, GP_PHASE_BEGIN, CTX_USER, small_delay(s), uint32_t(t.phase),
             uint32_t(t.phase % N_PHASES));
    }
    bool nested = s.rng.chance(60);
    // Saved before iter moves on. If iter is 7, a nested pair uses 7 for the outer region and 8
    // for the inner one; the inner region ends first.
    uint32_t outer = uint32_t(t.iter);
    if (nested)
        push(s, u, GP_COMPUTE_BEGIN, CTX_USER, small_delay(s), uint32_t(t.iter++));
    uint32_t iter = uint32_t(t.iter++);
    push(s, u, GP_COMPUTE_BEGIN, CTX_USER, small_delay(s), iter);
    // F_SOLVE is listed twice, which makes it two choices in five.
    static const int tops[] = {F_SOLVE, F_HALO, F_NORM, F_FLUX, F_SOLVE};
    int calls = 1 + int(s.rng.below(2));
    for (int i = 0; i < calls; ++i) {
        push_call(s, u, F_MAIN, tops[s.rng.below(5)], 0);
        if (s.rng.chance(150))
            push_fault(s, u, small_delay(s));
    }
    uint64_t cycles = 20000 + s.rng.below(2000000);
    if (!s.rng.chance(10))  // now and then a region's end is missing
        push(s, u, GP_COMPUTE_END, CTX_USER, small_delay(s), iter, 0, 0, cycles);
    if (nested)
        push(s, u, GP_COMPUTE_END, CTX_USER, small_delay(s), outer, 0, 0, cycles * 3);
}

void episode_syscall(rank_sim &s, int u)
{
    int total = 0;
    for (const sys_choice &c : k_syscalls)
        total += c.weight;
    // A draw from 0 to the total less 1, used up by the weights in table order: 9 passes brk (4),
    // leaves 5, and stops at lseek (6). As it is below the total, the walk ends inside the table.
    int r = int(s.rng.below(uint32_t(total)));
    const sys_choice *c = k_syscalls;
    while (r >= c->weight) {
        r -= c->weight;
        ++c;
    }
    // Decided once, so that the switch to system state and the one back to user state come as a
    // pair.
    bool states = s.rng.chance(300);
    if (states)
        push(s, u, GP_THREAD_STATE, CTX_KERNEL, small_delay(s), MS_SYSTEM, TGT_SELF);
    push(s, u, GP_SYSCALL_START, CTX_KERNEL, small_delay(s), uint32_t(c->num), s.rng.below(64),
         user_addr(s), s.rng.below(8192));
    if (s.rng.chance(100))
        push_fault(s, u, small_delay(s));
    bool blocked = c->block_stack >= 0 && s.rng.chance(600);
    if (blocked) {
        // Sleeps and polls are ended by the system thread, locks and conditions by the kernel
        // thread of another LWP.
        uint8_t waker = c->num == SYS_nanosleep || c->num == SYS_poll ? CTX_SYSTEM : CTX_PEER;
        push_block(s, u, c->block_stack, user_addr(s), waker, 10000 + s.rng.below(3000000));
    }
    int64_t rval = 0;
    uint32_t err = 0;
    // The order of these tests matters: unknown calls fail without exception, then any call may
    // fail at random, and only a call without an error gets its own return value.
    if (c->num == 64 || c->num == 250) {
        err = 89;  // ENOSYS: numbers the kernel does not know
    } else if (s.rng.chance(50)) {
        static const uint32_t errs[] = {4, 11, 2, 9, 22, 145, 62, 49, 205};
        err = errs[s.rng.below(9)];
    } else if (c->num == SYS_getpid) {
        rval = s.rp->pid;
    } else if (c->num == SYS_mmap) {
        rval = int64_t(user_addr(s));
    } else if (c->num == SYS_open) {
        rval = 3 + s.rng.below(20);
    }
    if (err)
        rval = -1;
    // A thread that has slept may come back on another cpu, so only a blocked call can carry the
    // migrate flag. The return value is queued as 64 unsigned bits; fill_event turns -1 back into
    // a signed value.
    push(s, u, GP_SYSCALL_END, CTX_KERNEL, blocked ? 300 : small_delay(s), uint32_t(c->num), err,
         0, uint64_t(rval), 0, blocked && s.rng.chance(300) ? EF_MIGRATE_CPU : 0);
    if (states)
        push(s, u, GP_THREAD_STATE, CTX_KERNEL, small_delay(s), MS_USER, TGT_SELF);
}

void episode_io(rank_sim &s, int u)
{
    uint32_t fd = 3 + s.rng.below(6);
    // A power of two from 4096 to 65536.
    uint32_t bytes = 4096u << s.rng.below(5);
    bool wr = s.rng.chance(400);
    bool positioned = s.rng.chance(300);
    uint32_t num = wr ? (positioned ? SYS_pwrite : SYS_write) : (positioned ? SYS_pread : SYS_read);
    uint32_t seq = s.io_seq++;
    push(s, u, GP_IO_BEGIN, CTX_USER, small_delay(s), fd, bytes, seq);
    push(s, u, GP_SYSCALL_START, CTX_KERNEL, small_delay(s), num, fd, user_addr(s), bytes);
    int64_t result = bytes;
    uint32_t err = 0;
    // The other requests never reach the device, so they have no strategy events and no sleep.
    if (s.rng.chance(800)) {
        // Host times 8 plus 0 to 3: ranks of one host share four devices, and hosts don't overlap.
        uint32_t dev = 0x800000u | uint32_t(s.rp->host * 8 + int(s.rng.below(4)));
        uint64_t blkno = uint64_t(s.rng.below(1u << 30)) * 16;
        uint32_t flags = B_BUSY | (wr ? B_WRITE : B_READ);
        if (!wr)
            flags |= s.rng.chance(500) ? B_PHYS : B_PAGEIO;
        else if (s.rng.chance(300))
            flags |= B_ASYNC | B_DELWRI;
        if (s.rng.chance(5))
            flags |= B_UNNAMED;
        push(s, u, GP_STRATEGY, CTX_KERNEL, small_delay(s), dev, bytes, flags, blkno);
        uint32_t wait = 50000 + s.rng.below(5000000);
        bool fail = s.rng.chance(10);
        // The completion has the request's flags with busy replaced by done: a read of 0x61
        // completes with 0x62, or 0x66 if it failed.
        uint32_t done = (flags & ~B_BUSY) | B_DONE | (fail ? uint32_t(B_ERROR) : 0u);
        // A synchronous request puts the thread to sleep until the system thread reports
        // completion. An asynchronous one has no sleep, and a failure shows only in its completion
        // flags, not in the call's result.
        if (!(flags & B_ASYNC)) {
            push(s, u, GP_THREAD_BLOCK, CTX_KERNEL, small_delay(s), user_addr(s),
                 uint32_t(wr ? GS_WRITE : GS_READ), uint32_t(s.rng.next()));
            push(s, u, GP_THREAD_STATE, CTX_KERNEL, 50, MS_SLEEP, TGT_SELF);
            push(s, u, GP_STRATEGY, CTX_SYSTEM, wait, dev, bytes, done, blkno);
            push(s, u, GP_THREAD_STATE, CTX_SYSTEM, 300, MS_WAIT_CPU, TGT_KERNEL);
            if (s.rng.chance(500))
                push(s, u, GP_THREAD_STATE, CTX_SYSTEM, 200 + s.rng.below(2000), MS_SYSTEM,
                     TGT_KERNEL);
            if (fail) {
                result = -1;
                err = 5;  // EIO
            }
        } else {
            push(s, u, GP_STRATEGY, CTX_SYSTEM, wait, dev, bytes, done, blkno);
        }
    }
    push(s, u, GP_SYSCALL_END, CTX_KERNEL, small_delay(s), num, err, 0, uint64_t(result));
    push(s, u, GP_IO_END, CTX_USER, small_delay(s), fd, 0, 0, uint64_t(result));
}

void episode_comm(rank_sim &s, int u)
{
    int ranks = int(s.job->ranks.size());
    // A neighbour on the ring of ranks; adding ranks - 1 is a step back without a negative
    // operand. Rank 0 of 4 gets 1 or 3, and a job of one rank talks to itself.
    uint32_t peer = uint32_t((s.rp->rank + (s.rng.chance(500) ? 1 : ranks - 1)) % ranks);
    uint32_t msgtag = 100 + s.rng.below(8);
    // A power of two from 64 to 131072.
    uint32_t bytes = 64u << s.rng.below(12);
    push(s, u, GP_COMM_START, CTX_USER, small_delay(s), peer, msgtag, bytes);
    bool cond = s.rng.chance(500);
    uint32_t num = cond ? SYS_lwp_cond_wait : SYS_poll;
    push(s, u, GP_SYSCALL_START, CTX_KERNEL, small_delay(s), num, 1, user_addr(s), 1000);
    // Used twice: as the delay of the wake-up and as the wait that comm_end reports, so the two
    // agree.
    uint32_t wait = 5000 + s.rng.below(800000);
    push_block(s, u, cond ? GS_CONDWAIT : GS_POLL, user_addr(s), cond ? CTX_PEER : CTX_SYSTEM,
               wait);
    uint32_t err = s.rng.chance(20) ? (cond ? 62u : 4u) : 0u;
    push(s, u, GP_SYSCALL_END, CTX_KERNEL, 300, num, err, 0, err ? uint64_t(-1) : 1);
    push(s, u, GP_COMM_END, CTX_USER, small_delay(s), peer, msgtag, s.rng.below(100000), wait);
}

void episode_faults(rank_sim &s, int u)
{
    // From 2 to 6 faults, which may be followed by one that has to read its page from a device and
    // sleeps for it.
    int n = 2 + int(s.rng.below(5));
    for (int i = 0; i < n; ++i)
        push_fault(s, u, small_delay(s));
    if (s.rng.chance(400)) {
        uint32_t dev = 0x800000u | uint32_t(s.rp->host * 8);
        uint64_t blkno = uint64_t(s.rng.below(1u << 30)) * 16;
        push(s, u, GP_STRATEGY, CTX_KERNEL, small_delay(s), dev, 8192, B_BUSY | B_PAGEIO | B_READ,
             blkno);
        push_block(s, u, GS_PAGEFAULT, user_addr(s), CTX_SYSTEM, 100000 + s.rng.below(4000000));
    }
}

void episode_mark(rank_sim &s, int u)
{
    user_thread &t = s.ut[size_t(u)];
    // The last value numbers the label by episode and thread: thread 1 in its episode 2 writes
    // "checkpoint 2001".
    push(s, u, GP_MARK, CTX_USER, small_delay(s), s.rng.below(4),
         uint32_t(int32_t(s.rng.below(65536)) - 32768), s.rng.below(65536),
         uint64_t(t.episodes) * 1000 + uint64_t(u));
}

// Fills the empty queue of thread u with one episode. Out of 100 draws, 40 are compute episodes,
// 25 system calls, 14 I/O, 12 communication, 6 faults and 3 marks. With one LWP the draws 0 to 2
// can't move the thread and fall through to plain compute.
void plan_episode(rank_sim &s, int u)
{
    user_thread &t = s.ut[size_t(u)];
    uint32_t r = s.rng.below(100);
    if (r < 3 && s.L > 1) {
        // The thread moves to another LWP, then computes there.
        t.lwp = (t.lwp + 1 + int(s.rng.below(uint32_t(s.L - 1)))) % s.L;
        // lwpids count from 1 and indices from 0. The lwpid must follow the move, since sched_fits
        // detects the change by it and events take their schedule record from it.
        s.thr[size_t(u)].lwpid = t.lwp + 1;
        episode_compute(s, u);
    } else if (r < 40) {
        episode_compute(s, u);
    } else if (r < 65) {
        episode_syscall(s, u);
    } else if (r < 79) {
        episode_io(s, u);
    } else if (r < 91) {
        episode_comm(s, u);
    } else if (r < 97) {
        episode_faults(s, u);
    } else {
        episode_mark(s, u);
    }
    // Raised last, so that a thread's first episode sees 0 and opens phase 0.
    ++t.episodes;
}

// The next user thread to run: a ready one picked at random, else the one
// that becomes ready first (the clock jumps to it).
int pick_thread(rank_sim &s)
{
    // Starting at a random thread keeps low-numbered threads from winning whenever several are
    // ready.
    int start = int(s.rng.below(uint32_t(s.U)));
    int best = start;
    const int64_t *ready = s.ready.data();
    for (int i = 0, v = start; i < s.U; ++i, v = v + 1 == s.U ? 0 : v + 1) {
        if (ready[v] <= s.now)
            return v;
        if (ready[v] < ready[best])
            best = v;
    }
    // Reached only if no thread is ready, so the clock moves forward here and not back.
    s.now = ready[best];
    return best;
}

// Runs until the rank has written its n events, which may cut episodes short. Each round either
// plans an episode for the chosen thread or fires its oldest event, so the episodes of different
// threads interleave on the one clock.
void simulate(rank_sim &s)
{
    const gen_options &opt = s.job->opt;
    int64_t n = opt.events;
    // Every kernel thread shows itself first.
    for (int k = 0; k < s.L + 1 && s.st->events < n; ++k) {
        // These events are not queued: emit gets the thread index directly and -1 for the user
        // thread. They set emitted, so that later wake-ups can name these threads.
        pend_event e{GP_THREAD_STATE, CTX_KERNEL, 0, 0, 0, MS_SYSTEM, TGT_SELF, 0, 0};
        emit(s, s.U + k, -1, e);
        s.now += 100 + s.rng.below(500);
    }
    for (int u = 0; u < s.U; ++u) {
        push(s, u, GP_INIT_BEGIN, CTX_USER, 0);
        // Staggers the starts by up to 2000 ns.
        s.ready[size_t(u)] = s.now + s.rng.below(2000);
    }
    while (s.st->events < n) {
        // Happens once, when half the events are written. The clock is shared, so the gap appears
        // in all threads at the same point.
        if (!s.idle_done && opt.idle_ns > 0 && n >= 2 && s.st->events >= n / 2) {
            s.now += opt.idle_ns;
            s.idle_done = true;
        }
        int u = pick_thread(s);
        user_thread &t = s.ut[size_t(u)];
        if (t.count == 0) {
            plan_episode(s, u);
            // Planning writes nothing; the thread waits for its first event's delay plus a gap of
            // 1000 to 40999 ns. The ring is not empty here, as each kind of episode pushes at
            // least one event.
            s.ready[size_t(u)] = s.now + t.ring[t.head].delay + 1000 + s.rng.below(40000);
            continue;
        }
        pend_event e = t.ring[t.head];
        t.head = (t.head + 1) % RING;
        --t.count;
        emit(s, ctx_thread(s, u, e), u, e);
        s.now += 30 + s.rng.below(300);
        // The next delay counts from the end of this event. With an empty queue the thread is
        // ready at once, to plan its next episode.
        s.ready[size_t(u)] = s.now + (t.count ? t.ring[t.head].delay : 0);
    }
}

// Prints the text of errno and ends the process, so callers have no failure to hand back.
[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "xylgen: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// Creates or truncates the rank's file and writes that many zero bytes; with 0 the file is left
// empty.
void write_plain_file(const gen_rank_plan &rp, int64_t zeros)
{
    int fd = open(rp.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        die("cannot create " + rp.file);
    std::vector<char> buf(65536, 0);
    while (zeros > 0) {
        // Full buffers, then the rest: 100000 bytes go out as 65536 and 34464.
        size_t n = zeros < int64_t(buf.size()) ? size_t(zeros) : buf.size();
        if (write(fd, buf.data(), n) != ssize_t(n))
            die("cannot write " + rp.file);
        zeros -= int64_t(n);
    }
    if (close(fd) != 0)
        die("cannot write " + rp.file);
}

}  // namespace

// Puts the index at bit 14 and lwp + 1 at bit 8: index 2 with lwp 0 gives 0xe0008100. The LWP
// field has 6 bits and the system thread takes 63, so lwp + 1 must stay below that.
uint32_t gen_kthread_id(const gen_job &job, const gen_rank_plan &rp, int lwp)
{
    return 0xe0000000u | (id_index(job, rp) << 14) | (uint32_t(lwp + 1) << 8);
}

// The 0xdead prefix keeps it apart from the ids of real kernel threads, which start with 0xe. Rank
// 3 gives 0xdead0030.
uint32_t gen_ghost_kthread_id(const gen_rank_plan &rp)
{
    return 0xdead0000u | (uint32_t(rp.rank) & 0xfffu) << 4;
}

// The same layout with the top value, 63, in the LWP field: index 2 gives 0xe000bf00.
uint32_t gen_system_kthread_id(const gen_job &job, const gen_rank_plan &rp)
{
    return 0xe0000000u | (id_index(job, rp) << 14) | (63u << 8);
}

// Writes one rank's file from start to end and fills st. The order is fixed: threads are set up,
// then tags are made, then the file is created with them, then events run; sizes are read after
// the writer is closed. A failed file operation here ends the process.
void gen_write_rank(const gen_job &job, const gen_rank_plan &rp, gen_rank_stats &st)
{
    std::memset(&st, 0, sizeof st);
    // Empty and all-zero files have no tags and no events, so apart from the size their statistics
    // stay zero.
    if (rp.kind != GF_TRACE) {
        write_plain_file(rp, rp.kind == GF_ZERO ? job.opt.zero_bytes : 0);
        st.bytes = rp.kind == GF_ZERO ? job.opt.zero_bytes : 0;
        return;
    }

    rank_sim s{};
    s.job = &job;
    s.rp = &rp;
    s.st = &st;
    // Each rank has its own random stream, taken from the seed and its number, so its events don't
    // depend on which ranks are written before or beside it.
    s.rng.s = gen_stream_seed(job.opt.seed, 1, uint64_t(rp.rank));
    s.U = job.opt.threads;
    s.L = job.opt.lwps;
    s.sys = s.U + s.L;
    s.now = job.opt.start_ns + s.rng.below(20000);
    s.clock_on = gen_clock_active(job, rp.rank);

    s.thr.resize(size_t(s.U + s.L + 1));
    s.ut.resize(size_t(s.U));
    s.ready.assign(size_t(s.U), 0);
    for (int u = 0; u < s.U; ++u) {
        // Threads are dealt to the LWPs in turn: with 4 threads and 2 LWPs, threads 0 and 2 share
        // LWP 0. The lwpid set below must match this index plus 1.
        s.ut[size_t(u)].lwp = u % s.L;
        s.ut[size_t(u)].phase = -1;
        s.thr[size_t(u)] = sched_thread{false, uint32_t(u + 1), rp.pid, u % s.L + 1, 0,
                                        false, 0, 0, 0, 0, false};
    }
    for (int k = 0; k < s.L; ++k)
        s.thr[size_t(s.U + k)] = sched_thread{true, gen_kthread_id(job, rp, k), rp.pid, k + 1,
                                              int32_t(s.rng.below(8)), false, 0, 0, 0, 0, false};
    s.thr[size_t(s.sys)] = sched_thread{true, gen_system_kthread_id(job, rp), 0, 0, 0,
                                        false, 0, 0, 0, 0, false};

    int fd = open(rp.file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        die("cannot create " + rp.file);
    // Must come before xylw_create, which is given a size computed from the number of tags in the
    // directory.
    gen_make_tags(job, rp, s.tags);
    st.probes = s.tags.probes;
    s.w = xylw_create(fd, TAGDIR_BASE + 4 * uint32_t(tagdir->count), tag_word(&g_file_header_tag),
                      tag_word(&g_block_header_tag));
    // The tags and their directory go into the file ahead of the first event, whose records refer
    // to them.
    tag_put_tags(s.w);
    tag_put_dir(s.w);

    simulate(s);

    // Closed before fstat, so that the size covers what the writer still held. The descriptor
    // stays open for that and is closed below.
    xylw_close(s.w);
    xylw_free(s.w);
    struct stat sb;
    if (fstat(fd, &sb) != 0)
        die("cannot stat " + rp.file);
    if (close(fd) != 0)
        die("cannot write " + rp.file);
    st.bytes = sb.st_size;
    st.clock_rows = s.cursor + 1;
    // Counts only threads with an event in the file; in a short run some may have none.
    for (int i = 0; i < s.U + s.L + 1; ++i) {
        const sched_thread &th = s.thr[size_t(i)];
        if (th.emitted)
            ++(th.kernel ? st.kernel_threads : st.user_threads);
    }
    // Stores all kernel thread ids, the system thread's last, whether or not the thread wrote an
    // event.
    for (int k = 0; k < s.L + 1; ++k)
        st.kthread_ids[k] = s.thr[size_t(s.U + k)].id;
    st.kthread_count = s.L + 1;
}
