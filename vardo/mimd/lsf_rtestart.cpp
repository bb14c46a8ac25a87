// The LSF job-launch plug-in (libvardolsf_rte.so): starts or joins the job
// of node debuggers through the LSF launch module, accepts their MPI
// connection, starts programs (under vardorun when VARDO_VARDORUN is set)
// in that job, reports their pids to the host, answers rank and processor
// queries and signals jobs. The module's entries are bound by name through
// the host's runtime glue.
#include "mimd_common.h"

#include "rte_lsf.h"
#include "vardo_host.h"

#include <dlfcn.h>
#include <termios.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
// These three stay null until rte_init binds them. The code that calls them tests for null first:
// submit and list_pids then take the result as -1, and rte_signal_task returns 0.
rte_submit_fn LSF_submit = nullptr;
rte_list_pids_fn LSF_list_pids = nullptr;
rte_signaljob_fn LSF_signaljob = nullptr;
}

namespace {

// Read only by node_startup, so it affects a new job and neither a join nor a program start.
bool rte_wrapping = false;
// Owned heap copy that rte_set_partition frees and replaces. Null or empty leaves the -q part out
// of the submission string.
char *rte_queue = nullptr;
// Owned heap copy without its outer quotes, or null. submission_string appends it to the string of
// every kind of submission, joins and program starts included.
char *rte_bsubargs = nullptr;
// The job that program starts join. Its initial value means nothing until rte_task_set is true, so
// can_start must pass before it is used for a start.
rte_job_id rte_task = {RTE_JOB_BY_NUMBER, {0}};
bool rte_task_set = false;
void *library_handle = nullptr;

// Line numbers that the host's MPI error check reports for the two accepts.
constexpr int accept_line_new = 368;
constexpr int accept_line_join = 514;

// The file-local helpers, defined after the interface.
enum class submission { new_job_any_count, new_job, join, program };

rte_job_id JobById(long n);
int debug_flag();
std::string submission_string(submission kind, const char *program);
// Returns what the launch module gives; the callers take any result of 0 or less as a failure.
// INT_MIN as starting means that no "Starting" line is printed.
long submit(const char *operation, const std::string &bsub, int np, mimd_argv &v, int *fds,
            rte_job_id job, int flags, int starting = INT_MIN);
bool list_pids(rte_job_id job, int *&pids, int &count);
bool node_startup(const char *node_program);
bool node_startup_attach(const char *node_program, int tid);
int descriptor_flags(const int *fds);
bool can_start(int argc, char **argv);
long count_word(const std::string &w);

} // namespace

extern "C" {

// Must run before any start, join or signal. All three names are looked up before the first
// pointer is assigned, so the pointers are set together or the process exits.
void rte_init(void)
{
    if (RTE_Init() != 0 || RTE_Init_lib() != 0) {
        fprintf(stderr, "%s", mimd_cat("error initializing RTE\n"));
        exit(1);
    }
    library_handle = RTE_get_libhdl();
    void *found[3] = {};
    static const char *const names[3] = {RTE_SUBMIT_NAME, RTE_LIST_PIDS_NAME, RTE_SIGNALJOB_NAME};
    for (int i = 0; i < 3; ++i) {
        // Clears an older error, so that the text read after a failed lookup belongs to this name.
        dlerror();
        found[i] = dlsymf(library_handle, names[i]);
        if (!found[i]) {
            const char *e = dlerror();
            fprintf(stderr, mimd_cat("dlsym: %s \n"), e ? e : mimd_cat("Reason unknown."));
            exit(1);
        }
    }
    LSF_submit = reinterpret_cast<rte_submit_fn>(found[0]);
    LSF_list_pids = reinterpret_cast<rte_list_pids_fn>(found[1]);
    LSF_signaljob = reinterpret_cast<rte_signaljob_fn>(found[2]);
}

bool rte_startup(const char *node_program)
{
    // A negative task id means that there is nothing to join and a new job is submitted; 0 and
    // above go to the join.
    int tid = isde_get_tid_arg();
    if (tid < 0)
        return node_startup(node_program);
    return node_startup_attach(node_program, tid);
}

// Submits the program into the node debuggers' job, lists the new job's pids and reports them by
// rank. Returns the job number, or 0 after a message on failure.
long rte_run_debugee(int argc, char **argv, int fds[3])
{
    if (!can_start(argc, argv))
        return 0;
    std::string vardorun;
    // Only the presence of the variable counts: set to an empty value it still selects vardorun.
    bool use_vardorun = getenv("VARDO_VARDORUN") != nullptr;
    if (use_vardorun) {
        vardorun = mimd_vardorun_path("vardo.exe");
        if (vardorun.empty())
            return 0;
    }
    // The job is named after argv[0], the user's program, even when vardorun is the first word of
    // the vector.
    std::string bsub = submission_string(submission::program, argv[0]);
    termios saved;
    // Fails when descriptor 0 is not a terminal, and then nothing is put back later. When it
    // succeeds, the settings are restored on the submit failure path and again after the pids are
    // listed, before either outcome is handled.
    bool tty_saved = tcgetattr(0, &saved) == 0;

    mimd_argv v;
    if (use_vardorun)
        mimd_argv_add(v, vardorun.c_str());
    for (int i = 0; i < argc; ++i)
        mimd_argv_add(v, argv[i]);
    int flags = RTE_FLAG_JOIN | RTE_FLAG_PROGRAM | (use_vardorun ? 0 : RTE_FLAG_NO_VARDORUN) |
                descriptor_flags(fds) | debug_flag();

    int size = mimd_get_partition_size();
    // np is -1 because the program joins an existing job; size serves only for the "Starting" line
    // and the comparison below.
    long job = submit("run_debugee", bsub, -1, v, fds, rte_task, flags, size);
    if (job <= 0) {
        if (tty_saved)
            tcsetattr(0, TCSANOW, &saved);
        mimd_jxerror(VARDO_ERR_SUBMIT);
        return 0;
    }
    int *pids;
    int count;
    bool listed = list_pids(JobById(job), pids, count);
    if (tty_saved)
        tcsetattr(0, TCSANOW, &saved);
    if (!listed) {
        mimd_jxerror(VARDO_ERR_LISTPIDS);
        return 0;
    }
    // A different count is only a warning. The loop below goes by the pids actually listed, so
    // every one of them is reported with the real count.
    if (count != size)
        uim_printf(mimd_cat("Warning: Tried to start %d processes but only got %d.\n"), size, count);
    for (int i = 0; i < count; ++i)
        mimd_set_debugee_pid(i, pids[i], count);
    free(pids);
    return job;
}

// Like rte_run_debugee, but without vardorun, terminal settings or pid reports. The pids are
// listed only to confirm that the job has processes, and the array is freed at once.
long rte_run_pgm(int argc, char **argv, int fds[3])
{
    if (!can_start(argc, argv))
        return 0;
    std::string bsub = submission_string(submission::program, argv[0]);
    mimd_argv v;
    for (int i = 0; i < argc; ++i)
        mimd_argv_add(v, argv[i]);
    int flags = RTE_FLAG_JOIN | RTE_FLAG_PROGRAM | descriptor_flags(fds) | debug_flag();
    long job = submit("run_pgm", bsub, -1, v, fds, rte_task, flags);
    if (job <= 0) {
        mimd_jxerror(VARDO_ERR_SUBMIT);
        return 0;
    }
    int *pids;
    int count;
    if (!list_pids(JobById(job), pids, count)) {
        mimd_jxerror(VARDO_ERR_LISTPIDS);
        return 0;
    }
    free(pids);
    return job;
}

// Replaces the stored arguments and takes a process count from them. Null or empty input clears
// them and leaves the partition size as it was. The old copy is freed first, so args must not be
// the pointer that rte_get_args returned.
void rte_set_args(const char *args)
{
    free(rte_bsubargs);
    rte_bsubargs = nullptr;
    if (!args || !*args)
        return;
    size_t len = strlen(args);
    // The length test keeps a lone quote character from matching as both ends. For "-n 4" with its
    // quotes len is 6, and the 4 characters between them are kept.
    if (len >= 2 && ((args[0] == '"' && args[len - 1] == '"') ||
                     (args[0] == '\'' && args[len - 1] == '\''))) {
        rte_bsubargs = strndup(args + 1, len - 2);
    } else {
        rte_bsubargs = strdup(args);
    }
    if (!rte_bsubargs)
        return;
    // The process count: the first word "-n" followed by a number, as the
    // next word or attached ("-n4").
    std::vector<std::string> words;
    std::string w;
    for (const char *p = rte_bsubargs;; ++p) {
        // The terminating null counts as a separator too, so the last word is stored before the
        // loop ends.
        if (!*p || *p == ' ' || *p == '\t' || *p == '\n') {
            if (!w.empty())
                words.push_back(w);
            w.clear();
            if (!*p)
                break;
        } else {
            w += *p;
        }
    }
    // The search ends at the first -n whose value is a number. A value that is not one gives -1
    // and the search goes on: in "-n 4,8 -n2" the word "4,8" is passed over and the size becomes
    // 2. A negative number gives -2, which ends the search with the size unchanged.
    for (size_t i = 0; i < words.size(); ++i) {
        long v = -1;
        if (words[i] == "-n" && i + 1 < words.size())
            v = count_word(words[i + 1]);
        else if (words[i].size() > 2 && words[i].compare(0, 2, "-n") == 0)
            v = count_word(words[i].substr(2));
        if (v >= 0)
            mimd_set_partition_size(static_cast<int>(v));
        if (v != -1)
            break;
    }
}

// The string stays owned by the plug-in and is valid only until the next rte_set_args.
const char *rte_get_args(void)
{
    return rte_bsubargs;
}

void rte_set_partition(const char *partition)
{
    // The name goes unquoted into the submission string, so one that is not plain is refused with
    // a message and the earlier queue stays in force. Null or empty skips this check and replaces
    // the stored queue.
    if (partition && *partition && !mimd_plain_name(partition)) {
        uim_printf(mimd_cat("The queue name \"%s\" is not used: a queue name is made of letters, "
                            "digits, '.', '_' and '-' and does not start with '-'.\n"),
                   partition);
        return;
    }
    free(rte_queue);
    rte_queue = mimd_copy_nonempty(partition);
}

// Ends the process: a host that runs this plug-in must not call it.
void rte_set_now_server(const char *)
{
    fprintf(stderr, "%s", mimd_cat("rte_set_server_now not supported in LSF\n"));
    exit(1);
}

// The processor count is asked for by job number, so both host pointers are needed; with either
// one null the result is -1 and np is untouched.
int rte_get_np(int *np)
{
    if (!RTE_get_jobid || !RTE_get_procnum)
        return -1;
    int job = 0;
    RTE_get_jobid(&job);
    return RTE_get_procnum(job, np);
}

int rte_get_rank(int *rank)
{
    int rc = RTE_get_myrank ? RTE_get_myrank(rank) : -1;
    const char *env = getenv("LSF_PM_COMM_RANK");
    // A whole decimal number in the variable overrides the rank from the runtime: "3" gives 3,
    // while "3x" or a value outside int is ignored. The return code remains the runtime's in both
    // cases. submit removes this variable, so after a submission the override no longer applies.
    if (env && *env && rank) {
        char *end = nullptr;
        errno = 0;
        long v = strtol(env, &end, 10);
        if (!*end && !errno && v >= INT_MIN && v <= INT_MAX)
            *rank = static_cast<int>(v);
    }
    return rc;
}

int rte_get_processors(void)
{
    return mpi_nprocs;
}

int rte_signal_task(int task, int signal)
{
    // With no valid job number or no bound function nothing is sent and the result is 0.
    if (task <= 0 || !LSF_signaljob)
        return 0;
    return LSF_signaljob(task, signal);
}

void rte_set_wrapping(int wrapping)
{
    rte_wrapping = wrapping != 0;
}

} // extern "C"

namespace {

rte_job_id JobById(long n)
{
    rte_job_id id;
    id.kind = RTE_JOB_BY_NUMBER;
    // The job number field is an int, so a long outside its range is clamped instead of wrapping:
    // where long has 64 bits, 3000000000 becomes 2147483647.
    id.u.number = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
    return id;
}

int debug_flag()
{
    return vardo_debug() ? RTE_FLAG_DEBUG : RTE_FLAG_NODEBUG;
}

// The submission string: the queue part, the job name, the count part of
// a new job of any size, and the stored arguments.
std::string submission_string(submission kind, const char *program)
{
    // With queue night, stored arguments -x and any count allowed, the result is " -q night -J
    // vardo.pe  -n 1,1024 -x". For new_job the count is not in this string but goes to the module
    // as np.
    std::string s;
    if (rte_queue && *rte_queue)
        s += std::string(" -q ") + rte_queue;
    if (kind == submission::program) {
        // The job name is the program's base name with every character
        // other than letters, digits, '.', '_' and '-' made '_'.
        const char *slash = program ? strrchr(program, '/') : nullptr;
        // For /opt/run/a b.x the base name is "a b.x" and the job name a_b.x; a blank left in it
        // would split the words of the string.
        std::string name = slash ? slash + 1 : program ? program : "";
        for (char &c : name) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
            if (!ok)
                c = '_';
        }
        s += " -J " + name + " ";
    } else {
        s += " -J vardo.pe ";
    }
    bool args = rte_bsubargs && *rte_bsubargs;
    if (kind == submission::new_job_any_count) {
        s += " -n 1,1024";
        if (args)
            s += " ";
    }
    // No separator is needed here: the job name part ends in a blank, and the count part has added
    // its own.
    if (args)
        s += rte_bsubargs;
    return s;
}

// Everything every submission does around the launch module's call: the
// variables of an enclosing job removed, standard input on /dev/null, the
// debug lines. A debuggee start says how many processes it starts
// (starting, when not INT_MIN) once standard input is on /dev/null.
long submit(const char *operation, const std::string &bsub, int np, mimd_argv &v, int *fds,
            rte_job_id job, int flags, int starting)
{
    // The variables are removed from this process's own environment and are not put back after the
    // call.
    vardo_unsetenv("ZIDUVE_NUMPROC");
    vardo_unsetenv("ZIDUVE_FLAGS");
    vardo_unsetenv("LSF_PM_COMM_RANK");
    char **argv = mimd_argv_finish(v);
    int argc = mimd_argv_count(v);
    mimd_stdin_guard guard;
    mimd_stdin_to_devnull(guard);
    if (starting != INT_MIN)
        uim_printf(mimd_cat("Starting %d processes\n"), starting);
    if (vardo_debug()) {
        fprintf(stderr, "%s: about to call rte_submit: \n", operation);
        fprintf(stderr, "np is %d, bsub args are: %s\n", np, bsub.c_str());
        mimd_print_words(argc, argv);
        fprintf(stderr, "\n");
    }
    // The module runs while standard input is still on /dev/null, so the restore must come after
    // it. An unbound function gives -1, which the callers report as a failed submission.
    long result = LSF_submit ? LSF_submit(bsub.c_str(), np, argc, argv, fds, job, flags) : -1;
    mimd_stdin_restore(guard);
    return result;
}

// Lists a job's pids; false (with the array freed) when the module fails or
// gives no array or a count of 0.
bool list_pids(rte_job_id job, int *&pids, int &count)
{
    // Set before the call so that a module that fails without writing them leaves a null pointer,
    // which free accepts. On success the caller owns the array and must free it.
    pids = nullptr;
    count = 0;
    int rc = LSF_list_pids ? LSF_list_pids(job, &pids, &count) : -1;
    if (rc < 0 || !pids || count == 0) {
        free(pids);
        pids = nullptr;
        return false;
    }
    return true;
}

void node_vector(mimd_argv &v, const char *node_program)
{
    mimd_argv_add(v, node_program);
    mimd_argv_add(v, "-lsf");
    mimd_node_options(v);
}

// Starts a new job of node debuggers. The host's partition size n selects the form: -1 becomes 1
// process, 0 lets the launch system choose, and a positive n is requested as it is. A failed
// submission or pid listing ends the process here, whereas the join returns false.
bool node_startup(const char *node_program)
{
    int n = mimd_get_partition_size();
    int np = n;
    bool wrapping = rte_wrapping;
    if (n == -1) {
        uim_printf(mimd_cat("Number of processes not specified, defaulting to 1.\n"));
        np = 1;
        mimd_set_partition_size(1);
    } else if (n == 0) {
        // The count range is in the submission string in this case, so np carries no number, and
        // wrapping is switched off.
        np = -1;
        wrapping = false;
    }
    std::string bsub = submission_string(n == 0 ? submission::new_job_any_count : submission::new_job,
                                         nullptr);
    mimd_argv v;
    node_vector(v, node_program);
    int flags = (wrapping ? RTE_FLAG_WRAP : 0) | debug_flag();

    bool debug = vardo_debug();
    timed("rte_submit start");
    if (debug)
        uim_printf("rte_submit start  \n");
    // No RTE_FLAG_JOIN is set, so job number 0 is only a filler here.
    long job = submit("node_startup", bsub, np, v, nullptr, JobById(0), flags);
    if (debug)
        uim_printf("rte_submit end \n");
    timed("rte_submit end");
    // 0 is no job to the host: a module that gives it has failed.
    if (job <= 0) {
        mimd_jxerror(VARDO_ERR_SUBMIT);
        exit(1);
    }
    if (debug)
        uim_printf("Task id of node vardo is %ld\n", job);
    rte_task = JobById(job);
    rte_task_set = true;

    timed("rte_list_pids start");
    if (debug)
        uim_printf("rte_list_pids  start \n");
    int *pids;
    int count;
    if (!list_pids(rte_task, pids, count)) {
        mimd_jxerror(VARDO_ERR_LISTPIDS);
        exit(1);
    }
    // These are the node debuggers' own processes, so only their count is used and no pid is
    // reported as a debuggee's.
    free(pids);
    if (debug)
        uim_printf("rte_list_pids  end \n");
    timed("rte_list_pids end");

    mimd_set_nvardos_started(true);
    // The host's size becomes the count obtained, and rte_run_debugee later compares against it.
    // If 8 were asked for and 6 came, the size is 6 and the message below reports 6.
    mimd_set_partition_size(count);
    if (n > 0 && n != count)
        uim_print_err(VARDO_ERR_NPROCS, count);
    if (n == 0 && count <= 0) {
        uim_print_err(VARDO_ERR_NOPROCS, 0);
        mimd_set_nvardos_started(false);
        return false;
    }
    mimd_accept("lsf_rtestart", accept_line_new, timed);
    return true;
}

// Submits node debuggers into the running job tid and reports that job's pids as the debuggee's.
// Host state and rte_task change only after both the submission and the listing have succeeded, so
// a false return leaves them as they were.
bool node_startup_attach(const char *node_program, int tid)
{
    std::string bsub = submission_string(submission::join, nullptr);
    mimd_argv v;
    node_vector(v, node_program);
    int flags = RTE_FLAG_JOIN | debug_flag();
    long job = submit("node_startup_attach", bsub, -1, v, nullptr, JobById(tid), flags);
    if (job <= 0) {
        mimd_jxerror(VARDO_ERR_SUBMIT);
        return false;
    }
    int *pids;
    int count;
    // Lists tid, the job being joined, and not the number the submission returned; that number is
    // kept in rte_task for later program starts.
    if (!list_pids(JobById(tid), pids, count)) {
        mimd_jxerror(VARDO_ERR_LISTPIDS);
        return false;
    }
    mimd_set_nvardos_started(true);
    isde_set_attached(true);
    rte_task = JobById(job);
    rte_task_set = true;
    mimd_set_partition_size(count);
    // The position in the array is taken as the rank.
    for (int i = 0; i < count; ++i)
        mimd_set_debugee_pid(i, pids[i], count);
    free(pids);
    mimd_accept("lsf_rtestart", accept_line_join, timed);
    return true;
}

int descriptor_flags(const int *fds)
{
    if (!fds)
        return 0;
    // A flag is set for each descriptor that differs from its standard number: {0, 5, 5} gives
    // RTE_FLAG_FD1 and RTE_FLAG_FD2. Null means the program keeps the standard ones.
    return (fds[0] != 0 ? RTE_FLAG_FD0 : 0) | (fds[1] != 1 ? RTE_FLAG_FD1 : 0) |
           (fds[2] != 2 ? RTE_FLAG_FD2 : 0);
}

// A program start needs the node debuggers' job and something to run.
bool can_start(int argc, char **argv)
{
    // Only a start or join that obtained a job sets this, and nothing here clears it, so
    // rte_startup must come first.
    if (!rte_task_set) {
        uim_printf(mimd_cat("No node debuggers have been started: the program cannot be started.\n"));
        return false;
    }
    if (argc < 1 || !argv || !argv[0]) {
        uim_printf(mimd_cat("No program to start.\n"));
        return false;
    }
    return true;
}

// A word of the stored arguments as a number of processes: optional sign
// and digits, nothing else; -1 when it is none or outside 0..INT_MAX.
long count_word(const std::string &w)
{
    if (w.empty())
        return -1;
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(w.c_str(), &end, 10);
    // Text left after the digits, a value too large for long long, or a first character that is
    // neither sign nor digit gives -1, and the caller looks further.
    if (*end || errno || (w[0] != '-' && w[0] != '+' && (w[0] < '0' || w[0] > '9')))
        return -1;
    // A well-formed number that is negative or above INT_MAX gives -2, distinct from -1, so that
    // rte_set_args stops searching without setting a size.
    return v < 0 || v > INT_MAX ? -2 : static_cast<long>(v);
}

} // namespace
