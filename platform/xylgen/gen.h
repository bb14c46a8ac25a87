// xylgen: what the trace-probe facility leaves behind for a traced parallel
// job. A job of R ranks on H hosts is simulated; each rank is a process with
// user threads, light-weight processes (each with its kernel thread) and a
// system kernel thread. Its kernel and user probes fire over a stretch of
// time, and each rank's events go to one per-process XYL file. Beside the
// trace files come the trace list file, the clock file, the kernel symbol
// file and a manifest (JSON) of what was written.
//
// Everything follows from the options and the seed: the same options give
// the same bytes.
#ifndef XYLGEN_GEN_H
#define XYLGEN_GEN_H

#include <cstdint>
#include <string>
#include <vector>

constexpr int GEN_MAX_RANKS = 4096;
constexpr int GEN_MAX_THREADS = 256;   // user threads per rank
constexpr int GEN_MAX_LWPS = 49;       // light-weight processes per rank (lwpid 1..49)

// The probes the facility knows, in the order their types are written.
enum gen_probe {
    GP_THREAD_STATE,
    GP_SYSCALL_START,
    GP_SYSCALL_END,
    GP_ADDRESS_FAULT,
    GP_STRATEGY,
    GP_THREAD_BLOCK,
    GP_FUNC_START,
    GP_FUNC_END,
    GP_PHASE_BEGIN,
    GP_PHASE_END,
    GP_COMPUTE_BEGIN,
    GP_COMPUTE_END,
    GP_IO_BEGIN,
    GP_IO_END,
    GP_COMM_START,
    GP_COMM_END,
    GP_INIT_BEGIN,
    GP_MARK,
    GP_COUNT
};
constexpr uint32_t GP_ALL = (1u << GP_COUNT) - 1;

// Name of a probe; the probe of a name (-1 for none).
const char *gen_probe_name(int probe);
int gen_probe_by_name(const char *name);
// True for the probes that fire in kernel threads.
bool gen_probe_is_kernel(int probe);

// What a rank's file holds.
enum gen_file_kind { GF_TRACE, GF_EMPTY, GF_ZERO };

struct gen_options {
    std::string out_dir = ".";
    std::string remote_root;             // files of non-local hosts go below it
    std::string name = "trace";          // base name of the files
    uint64_t seed = 1;
    int ranks = 4;
    int hosts = 2;
    std::vector<std::string> host_names;  // empty: gen_default_host_name
    int64_t events = 5000;               // per rank
    int threads = 4;                     // user threads per rank
    int lwps = 0;                        // 0: (threads + 1) / 2
    uint32_t probes = GP_ALL;            // mask of gen_probe bits
    int64_t start_ns = 1000000000000LL;  // reference time of the first event
    bool big_times = false;              // start just below 2^53 ns
    std::vector<int> lost_ranks;
    std::vector<int> empty_ranks;
    std::vector<int> zero_ranks;
    int64_t zero_bytes = 1024;
    bool collide = false;                // same pid and thread ids on every host
    int64_t idle_ns = 4500000000LL;      // a pause in mid-run (0: none)
    int64_t offset_ns = 250000000LL;     // largest clock offset of a host
    int64_t drift_ppb = 20000;           // largest clock drift of a host
    int64_t clock_step_ns = 1000000000LL;  // time between clock file rows
    bool no_clock = false;               // no clock file, no clockfile line
    bool sched_after = false;            // new schedule records follow their event
    bool same_attrs = false;             // no probe differs across ranks
    bool odd_states = false;             // a few thread_state events of unexpected state
    bool ghost_states = false;           // a few thread_state events naming no thread
    bool hosts_given = false;            // --hosts or --host-names was given
    bool shuffle_list = false;           // list lines not in rank order
    int jobs = 0;                        // parallel rank writers (0: cores)
    bool quiet = false;
};

struct gen_host {
    std::string name;
    int64_t offset_ns = 0;   // local clock minus host 0's at the start
    int64_t drift_ppb = 0;   // extra local nanoseconds per 10^9 reference ns
    bool local = false;      // this machine: the merge uses the file in place
};

struct gen_rank_plan {
    int rank = 0;
    int host = 0;
    int local_index = 0;     // index of the rank among the ranks of its host
    int32_t pid = 0;
    gen_file_kind kind = GF_TRACE;
    bool lost = false;
    std::string list_path;   // the path the list file names
    std::string file;        // where the file is written
};

// What one rank's writer reports back (a plain record: it crosses a pipe).
struct gen_rank_stats {
    int64_t events;
    int64_t kernel_sched;
    int64_t user_sched;
    int64_t strings;
    int64_t arrays;
    int64_t bytes;
    int64_t probe_events[GP_COUNT];
    int32_t probes;          // probe types written
    int32_t user_threads;    // threads with at least one event
    int32_t kernel_threads;
    int32_t lost;            // 1 when the time steps back once
    int64_t first_ns, last_ns;   // local times of the first and last event in file order
    int64_t min_ns, max_ns;      // smallest and largest local time
    int64_t adj_min_ns, adj_max_ns;  // merged times (after clock correction)
    int64_t ref_max_ns;          // reference time of the last event
    int64_t clock_rows;          // clock rows the correction looked at
    int64_t split;           // thread_state naming another thread, state USER/SYSTEM
    int64_t runnable;        // thread_state naming another thread, state WAIT_CPU
    int64_t odd;             // thread_state naming another thread, any other state
    int64_t ghost;           // thread_state naming a thread that does not exist (dropped)
    uint32_t kthread_ids[GEN_MAX_LWPS + 1];  // LWP kernel threads, then the system thread
    int32_t kthread_count;
};

struct gen_job {
    gen_options opt;
    std::vector<gen_host> hosts;
    std::vector<gen_rank_plan> ranks;
    std::string out_abs;     // absolute output folder
    std::string list_file, clock_file, ksyms_file, manifest_file;
};

// ---- options (options.cpp) ------------------------------------------------

// Parses the command line; false with a message in err on a bad one.
bool gen_parse_options(int argc, char **argv, gen_options &opt, std::string &err);
const char *gen_usage();

// ---- the job (job.cpp) ------------------------------------------------------

// Hosts, ranks, ids and paths of the job; false with a message on a bad plan.
bool gen_plan_job(const gen_options &opt, gen_job &job, std::string &err);
// The name of host h when --host-names gives none: a loopback address
// 127.0.x.y (x.y = h + 1), which the merge command takes for this machine;
// node<h> with --remote-root (hosts of other machines).
std::string gen_default_host_name(const gen_options &opt, int h);
// Writes every file of the job; 0 on success, else 1 after a message.
int gen_run_job(gen_job &job);

// ---- one rank (rank.cpp) ----------------------------------------------------

// Writes the trace file of one rank and fills st. Uses the process-wide tag
// directory of the writer: call it once per process.
void gen_write_rank(const gen_job &job, const gen_rank_plan &rp, gen_rank_stats &st);
// Identities of a rank's threads.
uint32_t gen_kthread_id(const gen_job &job, const gen_rank_plan &rp, int lwp);
uint32_t gen_system_kthread_id(const gen_job &job, const gen_rank_plan &rp);
// The kernel thread id that the ghost thread_state events of a rank name:
// no thread of the job has it.
uint32_t gen_ghost_kthread_id(const gen_rank_plan &rp);

// ---- clocks (clock.cpp) -----------------------------------------------------

// Local clock of host h at reference time t.
int64_t gen_local_time(const gen_job &job, int host, int64_t t);
// Row i of the clock file: timestamp and the delta of host h, in seconds.
double gen_clock_row_time(const gen_job &job, int64_t row);
double gen_clock_row_delta(const gen_job &job, int host, int64_t row);
// True when the merge corrects the times of this rank at all.
bool gen_clock_active(const gen_job &job, int rank);
// The correction the merge subtracts from a local time t of a rank, with the
// merge's forward-moving row cursor (start it at 0 for each file).
int64_t gen_clock_adjustment(const gen_job &job, int host, int64_t t, int64_t &cursor);
// Writes the clock file with rows 0 .. rows-1; false on a write error.
bool gen_write_clock_file(const gen_job &job, int64_t rows, std::string &err);

// ---- kernel symbols (ksyms.cpp) ---------------------------------------------

struct gen_ksym {
    const char *name;
    uint32_t addr;
    uint32_t size;
};
// The kernel's function symbols, by address.
const std::vector<gen_ksym> &gen_ksyms();
// Index of a symbol by name (it must exist).
int gen_ksym_index(const char *name);
// Kernel stack shapes of blocking paths: symbol indexes, innermost first.
enum gen_stack_kind { GS_READ, GS_WRITE, GS_PAGEFAULT, GS_CONDWAIT, GS_MUTEX, GS_POLL,
                      GS_SLEEP, GS_COUNT };
const std::vector<int> &gen_stack_shape(int kind);
bool gen_write_ksyms_file(const std::string &path, std::string &err);

// ---- random numbers -----------------------------------------------------------

// splitmix64: a small, fast generator with a 64-bit state.
struct gen_rng {
    uint64_t s;
    uint64_t next()
    {
        uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in 0 .. n-1 (n > 0).
    uint32_t below(uint32_t n) { return uint32_t(((next() >> 32) * uint64_t(n)) >> 32); }
    // True with a probability of per_mille / 1000.
    bool chance(uint32_t per_mille) { return below(1000) < per_mille; }
};
// A seed for one stream of the job (rank, host, ...).
uint64_t gen_stream_seed(uint64_t seed, uint64_t stream, uint64_t index);

#endif
